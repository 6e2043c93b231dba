/*
 * Shows a PDF file page under page in a modal window, drawing each page with the poppler library
 * found at run time. Pdf() opens the library and looks up its functions once, on first use.
 * ShowDocument refuses to go on when that failed; otherwise it reads the file and packs one
 * PageView per page into the scrolled column. Each hide releases the pages and the document, so
 * each showing needs a new ShowDocument call.
 */
#include "dialogs/print_preview.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/adjustment.h>
#include <glib.h>
#include <poppler.h>

#include "util/shared_library.h"

namespace dialogs {
namespace {

// PDF sizes are in points, 72 per inch, and are drawn at 96 pixels per inch: a page 612 points
// wide becomes 816 pixels.
constexpr double kPointsToPixels = 96.0 / 72.0;
constexpr int kPageGap = 12;

// The PDF renderer's functions, from the library opened when the first preview is shown.
struct Renderer {
  decltype(&poppler_document_new_from_bytes) document_new_from_bytes = nullptr;
  decltype(&poppler_document_get_n_pages) document_get_n_pages = nullptr;
  decltype(&poppler_document_get_page) document_get_page = nullptr;
  decltype(&poppler_page_get_size) page_get_size = nullptr;
  decltype(&poppler_page_render) page_render = nullptr;
  std::string error;  // why there is no renderer
};

const Renderer& Pdf() {
  // Both statics are set up once, and the library object lives for the rest of the program, so the
  // function pointers stay valid. A failed lookup stops the rest and sets error, which
  // ShowDocument checks before any function is used.
  static const Renderer renderer = [] {
    static util::SharedLibrary library(KX_POPPLER_LIBRARY);
    Renderer found;
    if (!library.Find("poppler_document_new_from_bytes", found.document_new_from_bytes) ||
        !library.Find("poppler_document_get_n_pages", found.document_get_n_pages) ||
        !library.Find("poppler_document_get_page", found.document_get_page) ||
        !library.Find("poppler_page_get_size", found.page_get_size) ||
        !library.Find("poppler_page_render", found.page_render)) {
      found.error = "The print preview cannot show the document: " + library.Error();
    }
    return found;
  }();
  return renderer;
}

}  // namespace

// One page of the document, drawn at screen resolution on white paper.
class PrintPreviewWindow::PageView : public Gtk::DrawingArea {
 public:
  // Owns one reference to the page, dropped in the destructor. The size request turns the page's
  // points into whole pixels.
  explicit PageView(PopplerPage* page) : page_(page) {
    double width = 0, height = 0;
    Pdf().page_get_size(page_, &width, &height);
    set_size_request(static_cast<int>(width * kPointsToPixels),
                     static_cast<int>(height * kPointsToPixels));
    set_halign(Gtk::ALIGN_CENTER);
  }
  ~PageView() override { g_object_unref(page_); }

 private:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override {
    // The renderer draws only the page content, so the paper is painted white first. Scaling the
    // context lets the renderer draw in points.
    context->set_source_rgb(1, 1, 1);
    context->paint();
    context->scale(kPointsToPixels, kPointsToPixels);
    Pdf().page_render(page_, context->cobj());
    return true;
  }

  PopplerPage* page_;
};

PrintPreviewWindow::PrintPreviewWindow(Gtk::Window* owner) {
  set_title("Print Preview");
  set_default_size(900, 700);
  if (owner) set_transient_for(*owner);
  set_modal(true);
  set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);

  page_column_.set_spacing(kPageGap);
  page_column_.set_border_width(kPageGap);
  scroller_.add(page_column_);
  scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  button_row_.set_spacing(6);
  button_row_.set_border_width(6);
  button_row_.pack_end(close_, Gtk::PACK_SHRINK);
  button_row_.pack_end(print_, Gtk::PACK_SHRINK);
  layout_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  layout_.pack_start(button_row_, Gtk::PACK_SHRINK);
  add(layout_);
  layout_.show_all();

  print_.signal_clicked().connect([this] {
    hide();
    print_wanted_.emit();
  });
  close_.signal_clicked().connect([this] { hide(); });
  // Connected before the default handler, so Escape closes the window even when the focused widget
  // would take the key.
  signal_key_press_event().connect(
      [this](GdkEventKey* key) {
        if (key->keyval != GDK_KEY_Escape) return false;
        hide();
        return true;
      },
      false);
  signal_hide().connect([this] { DropDocument(); });
}

PrintPreviewWindow::~PrintPreviewWindow() { DropDocument(); }

void PrintPreviewWindow::DropDocument() {
  // Pages leave the column before they are destroyed. Clearing document_ means a second call, such
  // as the destructor's after a hide, does nothing more.
  for (auto& page : pages_) page_column_.remove(*page);
  pages_.clear();
  if (document_) g_object_unref(document_);
  document_ = nullptr;
}

bool PrintPreviewWindow::ShowDocument(const std::string& pdf_file, std::string& error) {
  DropDocument();
  const Renderer& pdf = Pdf();
  if (!pdf.error.empty()) {
    error = pdf.error;
    return false;
  }
  gchar* contents = nullptr;
  gsize length = 0;
  GError* failure = nullptr;
  if (!g_file_get_contents(pdf_file.c_str(), &contents, &length, &failure)) {
    error = failure->message;
    g_error_free(failure);
    return false;
  }
  // The GBytes takes over contents, and the document keeps its own reference, so this one is
  // dropped and the file is no longer needed.
  GBytes* bytes = g_bytes_new_take(contents, length);
  document_ = pdf.document_new_from_bytes(bytes, nullptr, &failure);
  g_bytes_unref(bytes);
  if (!document_) {
    error = failure ? failure->message : "Not a PDF document";
    if (failure) g_error_free(failure);
    return false;
  }
  const int count = pdf.document_get_n_pages(document_);
  for (int index = 0; index < count; ++index) {
    PopplerPage* page = pdf.document_get_page(document_, index);
    // A page the document cannot give is skipped, so PageCount can be lower than the document's
    // page count.
    if (!page) continue;
    pages_.push_back(std::make_unique<PageView>(page));
    page_column_.pack_start(*pages_.back(), Gtk::PACK_SHRINK);
    pages_.back()->show();
  }
  if (pages_.empty()) {
    error = "The document has no pages";
    return false;
  }
  scroller_.get_vadjustment()->set_value(0);
  print_.grab_focus();
  return true;
}

}  // namespace dialogs
