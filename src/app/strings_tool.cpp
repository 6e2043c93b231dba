/*
 * Implements the pick-and-type tool. Run saves the pointer's screen position, fills the list from
 * the strings file and shows its frame. Enter, activation, Escape or focus leaving the list hides
 * the frame, and every hide reaches OnListHidden. When a run is waiting, it types chosen_ as
 * synthetic key events into the widget under the saved point on the next idle, then clicks that
 * point 50 ms later and emits run_finished_. busy_ blocks a new Run until that click, and
 * waiting_for_choice_ lets a single hide continue each run. Edit shows the strings in the shared
 * text display window.
 */
#include "app/strings_tool.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/listboxrow.h>
#include <sigc++/adaptors/track_obj.h>

#include "app/synthetic_input.h"
#include "dialogs/style.h"
#include "dialogs/text_display.h"
#include "tools/strings_tool.h"
#include "dialogs/edit_controls.h"
#include "util/file_checks.h"
#include "util/files.h"
#include "util/paths.h"
#include "util/text.h"

namespace app {
namespace {

// The deepest visible widget under a point given in root's coordinates; the point in that
// widget's coordinates comes back in x and y.
Gtk::Widget* DeepestWidgetAt(Gtk::Widget& root, int& x, int& y) {
  // A widget that is not a container is the deepest one, which ends the recursion.
  auto* container = dynamic_cast<Gtk::Container*>(&root);
  if (!container) return &root;
  std::vector<Gtk::Widget*> children = container->get_children();
  // Overlays and later children are drawn on top: look at them first.
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    // Hidden or unmapped children are skipped, so they cannot catch the point.
    if (!(*child)->get_visible() || !(*child)->get_mapped()) continue;
    int cx = 0, cy = 0;
    if (!root.translate_coordinates(**child, x, y, cx, cy)) continue;
    // The bounds are half-open: a child 100 pixels wide takes cx from 0 to 99.
    if (cx >= 0 && cy >= 0 && cx < (*child)->get_allocated_width() &&
        cy < (*child)->get_allocated_height()) {
      x = cx;
      y = cy;
      // x and y are switched to the child's coordinates before descending. When no child holds the
      // point, root itself is returned.
      return DeepestWidgetAt(**child, x, y);
    }
  }
  return &root;
}

GdkDevice* SeatDevice(GdkDisplay* display, bool keyboard) {
  GdkSeat* seat = gdk_display_get_default_seat(display);
  if (!seat) return nullptr;
  // Returns nullptr when the display has no default seat.
  return keyboard ? gdk_seat_get_keyboard(seat) : gdk_seat_get_pointer(seat);
}

// The widget of this window under a screen point, or nullptr when the point is elsewhere.
Gtk::Widget* WidgetUnderScreenPoint(Gtk::Window& window, int screen_x, int screen_y) {
  Glib::RefPtr<Gdk::Window> gdk_window = window.get_window();
  if (!gdk_window) return nullptr;
  int origin_x = 0, origin_y = 0;
  gdk_window->get_origin(origin_x, origin_y);
  // For example, an origin of (200,100) and a screen point of (250,130) give (50,30) in the
  // window.
  int x = screen_x - origin_x, y = screen_y - origin_y;
  if (x < 0 || y < 0 || x >= window.get_allocated_width() || y >= window.get_allocated_height()) {
    return nullptr;
  }
  return DeepestWidgetAt(window, x, y);
}

// Tab, CR and LF, backspace (8) and escape (27) get named keys; CR and LF each give Return, so a
// CRLF pair presses Return twice.
unsigned KeyvalOf(gunichar character) {
  switch (character) {
    case '\t':
      return GDK_KEY_Tab;
    case '\r':
    case '\n':
      return GDK_KEY_Return;
    case 8:
      return GDK_KEY_BackSpace;
    case 27:
      return GDK_KEY_Escape;
    default:
      return gdk_unicode_to_keyval(character);
  }
}

// One typed character: a key press and release with the character's key value, delivered to the
// widget, which gets the keyboard focus first (as the window under the pointer would have it).
void TypeCharacter(Gtk::Widget& target, unsigned keyval) {
  Glib::RefPtr<Gdk::Window> window = target.get_window();
  if (!window) return;
  // The focus is moved only when the widget can take it.
  if (target.get_can_focus() && !target.has_focus()) target.grab_focus();
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    // Each event is built fresh and handed straight to the widget, not through the event queue.
    gtk_widget_event(target.gobj(), MakeKeyEvent(window->gobj(), type, keyval).get());
  }
}

// A left-button press and release at a screen point, after the pointer was moved there.
void ClickAt(Gtk::Window& main_window, int screen_x, int screen_y) {
  Glib::RefPtr<Gdk::Window> own_window = main_window.get_window();
  if (!own_window) return;
  GdkDisplay* display = gdk_window_get_display(own_window->gobj());
  GdkDevice* pointer = SeatDevice(display, false);
  if (pointer) {
    // The real pointer is warped to the point as well; this is skipped without a pointer device.
    gdk_device_warp(pointer, gdk_window_get_screen(own_window->gobj()), screen_x, screen_y);
  }
  // The target is looked up after the warp; nothing is clicked when the point lies outside the
  // window.
  Gtk::Widget* target = WidgetUnderScreenPoint(main_window, screen_x, screen_y);
  if (!target) return;
  Glib::RefPtr<Gdk::Window> window = target->get_window();
  if (!window) return;
  int origin_x = 0, origin_y = 0;
  window->get_origin(origin_x, origin_y);
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // The event holds its own reference to the window, and gdk_event_free drops it.
    event->button.window = GDK_WINDOW(g_object_ref(window->gobj()));
    event->button.send_event = FALSE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = screen_x - origin_x;
    event->button.y = screen_y - origin_y;
    event->button.x_root = screen_x;
    event->button.y_root = screen_y;
    event->button.button = 1;
    // Only the release carries the button-1 mask, since the button is down at that moment.
    event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
    if (pointer) gdk_event_set_device(event, pointer);
    gtk_widget_event(target->gobj(), event);
    gdk_event_free(event);
  }
}

}  // namespace

StringsTool::StringsTool(Controls controls)
    : window_(controls.window), frame_(controls.frame), list_(controls.list) {
  controls.edit_button.signal_clicked().connect(sigc::mem_fun(*this, &StringsTool::Edit));
  // BROWSE keeps one row selected. Rows activate only by double click or keyboard, not by a single
  // click.
  list_.set_selection_mode(Gtk::SELECTION_BROWSE);
  list_.set_activate_on_single_click(false);
  // Connected before the default handler, so Enter and Escape are handled before the list acts on
  // them. track_obj cuts the connection when the tool is destroyed.
  list_.signal_key_press_event().connect(
      sigc::track_obj([this](GdkEventKey* event) { return OnPickListKey(event->keyval); }, *this),
      false);
  list_.signal_row_activated().connect(
      sigc::track_obj([this](Gtk::ListBoxRow*) { TakePickedString(); }, *this));
  frame_.signal_hide().connect(sigc::mem_fun(*this, &StringsTool::OnListHidden));
  // The list loses the focus when any widget outside it takes it.
  window_.signal_set_focus().connect(sigc::track_obj(
      [this](Gtk::Widget* focus) {
        // Focus moving to the list or a row keeps it open; a null focus closes it.
        if (!frame_.get_visible()) return;
        if (focus && (focus == &list_ || focus->is_ancestor(list_))) return;
        ClosePickList();
      },
      *this));
  dialogs::SetWidgetStyle(frame_, "background-color: maroon;");
  if (Gtk::Widget* caption = frame_.get_label_widget()) {
    dialogs::SetWidgetStyle(*caption, "font-family: Tahoma; font-size: 10pt; color: aqua;");
  }
}

void StringsTool::CreateFile(const std::string& start) {
  // The owner's full name from the password database ("Unknown" when it has none).
  const std::string real_name = g_get_real_name();
  // The name "Unknown" counts as no name.
  const std::string owner = real_name == "Unknown" ? "" : real_name;
  const std::string organisation = util::GetEnvValue("ORGANIZATION");
  // With both empty the file holds the start address. Otherwise it holds two CRLF-separated lines,
  // one of which may be empty.
  util::WriteTextFile(file_, owner.empty() && organisation.empty()
                                 ? start
                                 : owner + "\r\n" + organisation);
}

std::string StringsTool::Load() const { return tools::LoadStrings(file_); }

bool StringsTool::OnPickListKey(unsigned keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      TakePickedString();
      return true;
    case GDK_KEY_Escape:
      ClosePickList();
      return true;
    default:
      return false;
  }
}

void StringsTool::TakePickedString() {
  // With an empty list there is nothing to take; the list closes all the same.
  if (Gtk::ListBoxRow* row = list_.get_selected_row()) {
    // Only a label child gives a string; its text is already UTF-8 from Run.
    if (auto* label = dynamic_cast<Gtk::Label*>(row->get_child())) chosen_ = label->get_text();
  }
  // Hiding the frame is what continues the run, through OnListHidden.
  frame_.hide();
}

void StringsTool::ClosePickList() { frame_.hide(); }

void StringsTool::Run() {
  if (busy_ || frame_.get_visible() || !util::FileExistsRetrying(file_)) return;

  // The position is kept in screen coordinates, and it stays 0,0 without a window or pointer.
  pointer_x_ = pointer_y_ = 0;
  if (Glib::RefPtr<Gdk::Window> window = window_.get_window()) {
    if (GdkDevice* pointer = SeatDevice(gdk_window_get_display(window->gobj()), false)) {
      gdk_device_get_position(pointer, nullptr, &pointer_x_, &pointer_y_);
    }
  }

  for (Gtk::Widget* row : list_.get_children()) gtk_widget_destroy(row->gobj());
  for (const std::string& item : util::SplitLines(Load())) {
    // Each line is converted from the legacy encoding to UTF-8 for display.
    auto* label = Gtk::make_managed<Gtk::Label>(util::ToUtf8FromLegacy(item));
    label->set_halign(Gtk::ALIGN_START);
    label->set_size_request(-1, 16);
    dialogs::SetWidgetStyle(*label, "font-family: Tahoma; font-size: 10pt; color: navy;");
    list_.append(*label);
  }
  list_.show_all();
  Gtk::ListBoxRow* first = list_.get_row_at_index(0);
  if (first) list_.select_row(*first);
  busy_ = true;
  waiting_for_choice_ = true;
  // Cleared so that closing without a pick types nothing, though the click still follows.
  chosen_.clear();
  frame_.show();
  if (first) {
    first->grab_focus();
  } else {
    // With no rows the list takes the focus, so its key handler still sees Escape.
    list_.grab_focus();
  }
}

void StringsTool::OnListHidden() {
  // Hides when no run is waiting do nothing. The flag is cleared so the run continues once.
  if (!waiting_for_choice_) return;
  waiting_for_choice_ = false;
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &StringsTool::TypeChosen));
}

void StringsTool::TypeChosen() {
  const std::string chosen = chosen_;
  const char* next = chosen.c_str();
  const char* end = next + chosen.size();
  while (next < end) {
    // -1 marks an invalid sequence and -2 an incomplete one.
    gunichar character = g_utf8_get_char_validated(next, end - next);
    const char* after = g_utf8_find_next_char(next, end);
    if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) {
      // For example, a lone byte 0xE9 is typed as character 233.
      character = static_cast<unsigned char>(*next);  // a stray byte: its own value
      after = next + 1;
    }
    // g_utf8_find_next_char returns NULL at the end; end then stops the loop.
    next = after ? after : end;
    // The widget under the point is looked up again for every character.
    if (Gtk::Widget* target = WidgetUnderScreenPoint(window_, pointer_x_, pointer_y_)) {
      TypeCharacter(*target, KeyvalOf(character));
    }
  }
  // A short pause lets the page take the typed characters before the click.
  Glib::signal_timeout().connect_once(sigc::mem_fun(*this, &StringsTool::ClickAndFinish), 50);
}

void StringsTool::ClickAndFinish() {
  // The click happens even when nothing was chosen. busy_ clears only after it, then listeners are
  // told.
  ClickAt(window_, pointer_x_, pointer_y_);
  busy_ = false;
  run_finished_.emit();
}

void StringsTool::Edit() {
  if (!editor_) return;
  dialogs::TextDisplayWindow& display = *editor_;
  display.TextArea.set_editable(true);
  // A display already showing is hidden before it is set up and shown modally.
  if (display.get_visible()) display.hide();
  display.set_title("KXBrowser - Strings Editor");
  dialogs::FontSpec title_font = display.TitleFont();
  title_font.family = "Times New Roman";
  title_font.points = 8;
  display.SetTitleFont(title_font);
  display.SetTitleText(util::FileDetails(file_));
  display.TextArea.set_accepts_tab(true);
  dialogs::FontSpec memo_font = display.MemoFont();
  memo_font.family = "Arial";
  memo_font.points = 9;
  memo_font.colour = "navy";
  memo_font.bold = true;
  display.SetMemoFont(memo_font);
  dialogs::ReplaceEditText(display.TextArea, Load());
  display.ButtonRow.show();
  // Earlier handlers are cleared; buttons 1 and 2 become Save and Cancel, and 3 and 4 are hidden.
  display.ClearButtonHandlers();
  display.Buttons[1].set_label("_Save");
  display.ButtonResults[1] = dialogs::mrOK;
  display.Buttons[1].show();
  display.Buttons[2].set_label("_Cancel");
  display.ButtonResults[2] = dialogs::mrCancel;
  display.Buttons[2].show();
  display.Buttons[3].hide();
  display.Buttons[4].hide();
  display.KeysHint.show();

  const dialogs::ModalResult result = display.ShowModal();

  // The display is returned to its read-only, non-bold state before saving, whatever the result.
  display.Buttons[2].hide();
  display.KeysHint.hide();
  display.ButtonRow.hide();
  display.TextArea.set_editable(false);
  memo_font.bold = false;
  display.SetMemoFont(memo_font);
  display.TextArea.set_accepts_tab(false);
  // Only Save writes the file, with the edited text.
  if (result == dialogs::mrOK) tools::SaveStrings(file_, dialogs::EditText(display.TextArea));
}

}  // namespace app
