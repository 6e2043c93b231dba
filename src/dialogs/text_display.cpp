/*
 * Implements the text display dialog: a title row, a scrolled read-only text view and a button row
 * that stays hidden until a caller shows it. Button clicks run a click action, or else end a modal
 * run with the button's modal result. Keys in the memo go first to the find dialog, then to Ctrl+P
 * printing and Esc. Printing builds Pango markup from the window title, the title line and the
 * text (or selection) when the print dialog begins. PrintJob lays that markup out once, splits it
 * into pages at line boundaries and draws each page on request.
 */
#include "dialogs/text_display.h"

#include <glibmm/markup.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/image.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "dialogs/find_dialog.h"
#include "dialogs/edit_controls.h"
#include "util/paths.h"
#include "util/text.h"

namespace dialogs {
namespace {

// Builds one Pango markup span. The font description string and the text, converted from the
// legacy encoding to UTF-8, are both escaped, so markup characters in them print literally.
std::string Span(const FontSpec& font, const std::string& text) {
  std::string span = "<span font_desc=\"" +
                     Glib::Markup::escape_text(font.Description().to_string()) + "\"";
  if (font.underline) span += " underline=\"single\"";
  return span + ">" + Glib::Markup::escape_text(util::ToUtf8FromLegacy(text)) + "</span>";
}

// The pages of one print job: the text laid out once, then cut into pages at line boundaries.
struct PrintJob {
  std::string markup;
  bool word_wrap = false;
  Glib::RefPtr<Pango::Layout> layout;
  // Holds at least one entry after Begin, so even empty text makes one page.
  std::vector<int> page_starts;  // index of the first line of every page
  // The margin offsets and the usable page height, in the print context's units.
  double left = 0, top = 0, height = 0;

  // Runs once per job, before any Draw. It lays out the whole markup and records where each page
  // starts.
  void Begin(const Glib::RefPtr<Gtk::PrintContext>& context) {
    // Half an inch from each physical edge of the paper.
    left = context->get_dpi_x() / 2;
    top = context->get_dpi_y() / 2;
    // One inch narrower and shorter than the page: half an inch is taken off each side.
    const double width = context->get_width() - context->get_dpi_x();
    height = context->get_height() - context->get_dpi_y();
    layout = context->create_pango_layout();
    // The layout width is set only when wrapping; otherwise long lines are not wrapped.
    if (word_wrap) {
      layout->set_width(static_cast<int>(width * Pango::SCALE));
      layout->set_wrap(Pango::WRAP_WORD_CHAR);
    }
    layout->set_markup(markup);
    page_starts.assign(1, 0);
    double page_top = 0;
    const int count = layout->get_line_count();
    auto iter = layout->get_iter();
    for (int line = 0; line < count; ++line) {
      int y0 = 0, y1 = 0;
      iter.get_line_yrange(y0, y1);
      const double bottom = static_cast<double>(y1) / Pango::SCALE;
      if (bottom - page_top > height && line > page_starts.back()) {
        page_starts.push_back(line);
        // The next page is measured from the top of the line that starts it.
        page_top = static_cast<double>(y0) / Pango::SCALE;
      }
      iter.next_line();
    }
  }

  void Draw(const Glib::RefPtr<Gtk::PrintContext>& context, int page) {
    // Page numbers outside the computed range draw nothing.
    if (page < 0 || page >= static_cast<int>(page_starts.size())) return;
    const int first = page_starts[page];
    const int end = page + 1 < static_cast<int>(page_starts.size()) ? page_starts[page + 1]
                                                                     : layout->get_line_count();
    auto cairo = context->get_cairo_context();
    cairo->set_source_rgb(0, 0, 0);
    auto iter = layout->get_iter();
    // A layout iterator only moves forward, so it is stepped past the lines of earlier pages.
    for (int line = 0; line < first; ++line) iter.next_line();
    double page_top = -1;
    for (int line = first; line < end; ++line) {
      Pango::Rectangle logical = iter.get_line_logical_extents();
      const int baseline = iter.get_baseline();
      // The first line's top is subtracted from every line, so the page's first line sits at the
      // top margin.
      if (page_top < 0) page_top = static_cast<double>(logical.get_y()) / Pango::SCALE;
      // The current point is placed on the line's baseline, which is where a layout line is drawn
      // from.
      cairo->move_to(left + static_cast<double>(logical.get_x()) / Pango::SCALE,
                     top + static_cast<double>(baseline) / Pango::SCALE - page_top);
      iter.get_line()->show_in_cairo_context(cairo);
      iter.next_line();
    }
  }
};

}  // namespace

// Sorts on collation keys of the case-folded text. std::sort is not stable, so lines with equal
// keys may come out in any order.
std::string SortLinesNoCase(const std::string& text) {
  struct Entry {
    std::string key;
    std::string line;
  };
  std::vector<Entry> entries;
  for (std::string& line : util::SplitLines(text)) {
    // The UTF-8 conversion is used only to build the key; the entry keeps the original line bytes.
    const std::string valid = util::ToUtf8FromLegacy(line);
    gchar* folded = g_utf8_casefold(valid.c_str(), static_cast<gssize>(valid.size()));
    gchar* key = g_utf8_collate_key(folded, -1);
    entries.push_back({key, std::move(line)});
    g_free(key);
    g_free(folded);
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.key < b.key; });
  std::string result;
  std::size_t size = 0;
  // The extra 2 bytes per line are for the CR LF appended below.
  for (const Entry& entry : entries) size += entry.line.size() + 2;
  result.reserve(size);
  for (const Entry& entry : entries) result.append(entry.line).append("\r\n");
  return result;
}

TextDisplayWindow::TextDisplayWindow(FindDialog& find, Gtk::Window* owner) : find_(find) {
  set_name("kxdsply");
  if (owner) set_transient_for(*owner);
  set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  // The default size is 742 by 441.
  set_default_size(742, 391 + 50);

  TitleRow.set_size_request(-1, 25);
  title_caption_.set_halign(Gtk::ALIGN_START);
  title_caption_.set_margin_start(4);
  title_caption_.set_ellipsize(Pango::ELLIPSIZE_END);
  TitleRow.pack_start(title_caption_, Gtk::PACK_EXPAND_WIDGET);
  SetWidgetStyle(KeysHint, "font-family: Tahoma; font-size: 7pt;");
  KeysHint.set_margin_end(4);
  TitleRow.pack_end(KeysHint, Gtk::PACK_SHRINK);

  TextArea.set_editable(false);
  TextArea.set_wrap_mode(Gtk::WRAP_NONE);
  TextAreaScroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  TextAreaScroller.set_shadow_type(Gtk::SHADOW_IN);
  TextAreaScroller.add(TextArea);

  ButtonRow.set_size_request(-1, 25);
  ButtonRow.set_spacing(2);
  for (int n = 1; n <= 8; ++n) {
    Buttons[n].set_label("Button" + std::to_string(n));
    Buttons[n].set_use_underline(true);
    Buttons[n].set_size_request(67, 17);
    ButtonRow.pack_start(Buttons[n], Gtk::PACK_SHRINK);
    // n is captured by value, so each button reports its own number.
    Buttons[n].signal_clicked().connect([this, n] { ButtonClicked(n); });
  }
  // Button 6 prints by default. ClearButtonHandlers clears only buttons 1 to 3, so this action
  // stays.
  ButtonActions[6] = [this] { PrintText(); };
  ButtonRow.pack_end(WordWrap, Gtk::PACK_SHRINK, 4);
  auto* copy_image = Gtk::make_managed<Gtk::Image>();
  copy_image->set_from_icon_name("edit-copy", Gtk::ICON_SIZE_MENU);
  CopyButton.set_image(*copy_image);
  CopyButton.set_tooltip_text("Copy to Clipboard");
  CopyButton.set_relief(Gtk::RELIEF_NONE);
  ButtonRow.pack_end(CopyButton, Gtk::PACK_SHRINK);

  layout_.pack_start(TitleRow, Gtk::PACK_SHRINK);
  layout_.pack_start(TextAreaScroller, Gtk::PACK_EXPAND_WIDGET);
  layout_.pack_start(ButtonRow, Gtk::PACK_SHRINK);
  get_content_area()->pack_start(layout_, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();
  // show_all_children showed everything; the hint, the button row and all buttons are hidden again
  // so that callers show only what they need.
  KeysHint.hide();
  ButtonRow.hide();
  for (int n = 1; n <= 8; ++n) Buttons[n].hide();
  // Applies the initial fonts so the CSS providers are set from the start.
  SetTitleFont(title_font_);
  SetMemoFont(memo_font_);

  // The handler is connected before the default handler (false), so find keys, Ctrl+P and Esc
  // reach OnMemoKey before the text view's own key bindings.
  TextArea.signal_key_press_event().connect([this](GdkEventKey* event) { return OnMemoKey(event); },
                                         false);
  WordWrap.signal_toggled().connect([this] { dialogs::LoadMemoText(TextArea, WordWrap.get_active()); });
  CopyButton.signal_clicked().connect([this] { CopyText(); });
  CopyButton.signal_button_press_event().connect(
      [this](GdkEventButton* event) {
        // Acts only on a single press of the right button; other buttons and double-click events
        // pass on.
        if (event->type != GDK_BUTTON_PRESS || event->button != 3) return false;
        SortSelectedLines();
        return true;  // the click is always consumed
      },
      false);
  // Esc and the window's close button: Cancel when modal, otherwise the window just closes.
  signal_response().connect([this](int) {
    // When modal, the response ends run() in ShowModal, which hides the window itself.
    if (!modal_) hide();
  });

  // By default the print operation runs with the print dialog shown over this window.
  RunPrint = [this](const Glib::RefPtr<Gtk::PrintOperation>& operation) {
    return operation->run(Gtk::PRINT_OPERATION_ACTION_PRINT_DIALOG, *this);
  };
}

ModalResult TextDisplayWindow::ShowModal() {
  set_modal(true);
  // Set before run(), so that ButtonClicked and EndWindow answer with responses instead of hiding
  // the window.
  modal_ = true;
  show();
  const int answer = run();
  modal_ = false;
  set_modal(false);
  hide();
  // Any other response, such as the window being closed or mrNone, counts as mrCancel.
  if (answer == mrOK || answer == mrCancel) return static_cast<ModalResult>(answer);
  return mrCancel;
}

void TextDisplayWindow::ClearButtonHandlers() {
  for (int n = 1; n <= 3; ++n) ButtonActions[n] = nullptr;
}

// A click action takes precedence. A modal result is used only during ShowModal and only when it
// is not mrNone; otherwise a click does nothing.
void TextDisplayWindow::ButtonClicked(int n) {
  if (ButtonActions[n]) {
    ButtonActions[n]();
  } else if (ButtonResults[n] != mrNone && modal_) {
    response(ButtonResults[n]);
  }
}

void TextDisplayWindow::EndWindow() {
  if (modal_) {
    response(mrCancel);
  } else {
    hide();
  }
}

bool TextDisplayWindow::OnMemoKey(GdkEventKey* event) {
  const auto state = static_cast<Gdk::ModifierType>(event->state);
  // The find dialog gets the first chance at every key.
  if (find_.HandleFindKey(TextArea, event->keyval, state)) return true;
  const bool ctrl = (event->state & GDK_CONTROL_MASK) != 0;
  const bool alt = (event->state & GDK_MOD1_MASK) != 0;
  const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
  // Both keyvals are accepted so that Caps Lock does not block Ctrl+P; Ctrl+P with Alt or Shift is
  // left to the text view.
  if (ctrl && !alt && !shift && (event->keyval == GDK_KEY_p || event->keyval == GDK_KEY_P)) {
    PrintText();
    return true;
  }
  if (event->keyval == GDK_KEY_Escape) {
    EndWindow();
    return true;
  }
  // Returning false lets the text view handle every other key.
  return false;
}

void TextDisplayWindow::SetTitleText(const std::string& text) {
  title_caption_.set_text(util::ToUtf8FromLegacy(text));
}

void TextDisplayWindow::SetTitleFont(const FontSpec& font) {
  title_font_ = font;
  SetWidgetFont(title_caption_, font);
}

void TextDisplayWindow::SetMemoFont(const FontSpec& font) {
  memo_font_ = font;
  // The selector also targets the text node inside the view, so the shown text itself gets the
  // font.
  SetWidgetFont(TextArea, font, "textview, textview text");
}

void TextDisplayWindow::CopyText() {
  TextArea.grab_focus();
  const std::string selected = dialogs::SelectedText(TextArea);
  // An empty selection copies the whole text.
  Gtk::Clipboard::get()->set_text(selected.empty() ? dialogs::EditText(TextArea) : selected);
}

void TextDisplayWindow::SortSelectedLines() {
  if (!TextArea.get_editable() || dialogs::SelLength(TextArea) == 0) return;
  // Start and length are read before the buffer changes, so the same range can be selected again
  // afterwards.
  const int start = dialogs::SelStart(TextArea);
  const int length = dialogs::SelLength(TextArea);
  const std::string sorted = SortLinesNoCase(dialogs::SelectedText(TextArea));
  auto buffer = TextArea.get_buffer();
  // The erase and the insert are grouped into one user action.
  buffer->begin_user_action();
  buffer->erase_selection();
  buffer->insert_at_cursor(sorted);
  buffer->end_user_action();
  dialogs::SetSelection(TextArea, start, length);
}

void TextDisplayWindow::PrintText() {
  TextArea.grab_focus();
  auto operation = Gtk::PrintOperation::create();
  const std::string program = util::ExtractFileName(util::ProgramPath());
  operation->set_job_name("Output from " + util::ChangeFileExt(program, ""));
  // Full-page coordinates are measured from the paper's edge, which the half-inch margins in
  // PrintJob::Begin rely on.
  operation->set_use_full_page(true);
  operation->set_support_selection(true);
  // The Selection choice in the dialog is offered only when text is selected.
  operation->set_has_selection(dialogs::SelLength(TextArea) > 0);
  operation->set_embed_page_setup(true);

  // The job is shared by both signal handlers, which keep it alive for the whole operation.
  auto job = std::make_shared<PrintJob>();
  operation->signal_begin_print().connect(
      [this, job, operation = operation.get()](const Glib::RefPtr<Gtk::PrintContext>& context) {
        auto settings = operation->get_print_settings();
        // Prints only the selection when the user chose Selection and text is still selected.
        const bool selection_only = settings &&
                                    settings->get_print_pages() == Gtk::PRINT_PAGES_SELECTION &&
                                    dialogs::SelLength(TextArea) > 0;
        const std::string text = selection_only ? dialogs::SelectedText(TextArea) : dialogs::EditText(TextArea);
        const FontSpec caption_font{"Times New Roman", 12, true, false, true, ""};
        // Three spans: the window title in the caption font, the title line, then the text, each
        // of the first two followed by a blank line.
        job->markup = Span(caption_font, get_title() + "\r\n\r\n") +
                      Span(title_font_, TitleText() + "\r\n\r\n") + Span(memo_font_, text);
        job->word_wrap = TextArea.get_wrap_mode() != Gtk::WRAP_NONE;
        job->Begin(context);
        // The page count is known only after Begin has laid the text out.
        operation->set_n_pages(static_cast<int>(job->page_starts.size()));
      });
  operation->signal_draw_page().connect(
      [job](const Glib::RefPtr<Gtk::PrintContext>& context, int page) { job->Draw(context, page); });
  // With no RunPrint set, nothing is printed.
  if (RunPrint) RunPrint(operation);
}

}  // namespace dialogs
