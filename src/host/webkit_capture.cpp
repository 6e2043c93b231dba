// WebKitBrowser: laying the page out at a snapshot's size and drawing it into pixels.
//
// While a snapshot is taken, the tab's page moves into an offscreen window of the requested size,
// so that it can be wider or taller than the main window without changing it. The engine draws
// the whole document in one piece when it can; image surfaces stop near 32767 pixels, so a
// taller (or wider) document is drawn from visible-area pictures taken after scrolling the page,
// stitched together.
#include <cairo.h>
#include <gtk/gtk.h>
#include <gtkmm/offscreenwindow.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "host/webkit_browser.h"
#include "host/webkit_wait.h"

namespace host {

struct WebKitBrowser::SnapshotLayout {
  Gtk::OffscreenWindow window;
  GtkWidget* page = nullptr;    // the tab's container, moved into window
  GtkWidget* parent = nullptr;  // weak: where it sat
  gboolean expand = TRUE, fill = TRUE;
  guint padding = 0;
  GtkPackType pack_type = GTK_PACK_START;
  int position = -1;

  ~SnapshotLayout() {
    if (parent) g_object_remove_weak_pointer(G_OBJECT(parent), reinterpret_cast<gpointer*>(&parent));
    // The page leaves the offscreen window before it goes, so that it is never destroyed here.
    if (page && gtk_widget_get_parent(page) == GTK_WIDGET(window.gobj())) {
      gtk_container_remove(GTK_CONTAINER(window.gobj()), page);
    }
  }
};

namespace {

// A view's size is kept within these bounds; the document itself may be any size.
constexpr int kMaxLayoutWidth = 16384;
constexpr int kMaxLayoutHeight = 4096;
constexpr int kLayoutWaitMs = 3000;
constexpr int kSnapshotWaitMs = 60000;
constexpr int kMaxSurfaceSide = 32767;
constexpr int kBandHeight = 8192;

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface Snapshot(WebKitWebView* view, WebKitSnapshotRegion region) {
  struct Answer {
    bool done = false;
    cairo_surface_t* surface = nullptr;
  };
  // The answer outlives this call when it comes too late, so it is shared with the callback.
  const auto answer = std::make_shared<Answer>();
  webkit_web_view_get_snapshot(
      view, region, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const std::shared_ptr<Answer> owner = FromCallback<Answer>(data);
        GError* error = nullptr;
        cairo_surface_t* surface =
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (error) g_error_free(error);
        if (owner->done) {  // given up on: nobody takes it
          if (surface) cairo_surface_destroy(surface);
          return;
        }
        owner->surface = surface;
        owner->done = true;
      },
      ShareWithCallback(answer));
  RunUntil([&] { return answer->done; }, kSnapshotWaitMs);
  answer->done = true;
  Surface surface(answer->surface, &cairo_surface_destroy);
  answer->surface = nullptr;
  return surface;
}

// The surface's size in page pixels (its pixels divided by its device scale).
void LogicalSize(cairo_surface_t* surface, double& width, double& height) {
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(surface, &sx, &sy);
  width = cairo_image_surface_get_width(surface) / sx;
  height = cairo_image_surface_get_height(surface) / sy;
}

// The caller's pixels, drawn on in bands: cairo's image surfaces stop at 32767 pixels a side.
struct Target {
  std::uint32_t* pixels;
  int stride;
  int width;
  int height;

  // Copies source with its top-left corner at (x, y), only inside the clip rectangle.
  void Paint(cairo_surface_t* source, double x, double y, double clip_x, double clip_y,
             double clip_width, double clip_height) const {
    double source_width = 0, source_height = 0;
    LogicalSize(source, source_width, source_height);
    for (int band = 0; band < height; band += kBandHeight) {
      if (y + source_height <= band || y >= band + kBandHeight) continue;
      const int rows = std::min(kBandHeight, height - band);
      Surface surface(cairo_image_surface_create_for_data(
                          reinterpret_cast<unsigned char*>(pixels) +
                              static_cast<std::ptrdiff_t>(band) * stride,
                          CAIRO_FORMAT_ARGB32, width, rows, stride),
                      &cairo_surface_destroy);
      if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) continue;
      cairo_t* cr = cairo_create(surface.get());
      cairo_rectangle(cr, clip_x, clip_y - band, clip_width, clip_height);
      cairo_clip(cr);
      cairo_rectangle(cr, x, y - band, source_width, source_height);
      cairo_clip(cr);
      cairo_set_source_surface(cr, source, x, y - band);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
      cairo_destroy(cr);
      cairo_surface_flush(surface.get());
    }
  }
};

// Numbers the page answers, separated by ",".
std::vector<long> Numbers(WebKitBrowser& browser, const std::string& script) {
  std::vector<long> numbers;
  const auto answer = browser.RunScript(script);
  if (!answer) return numbers;
  std::istringstream in(*answer);
  std::string item;
  while (std::getline(in, item, ',')) {
    try {
      numbers.push_back(std::lround(std::stod(item)));
    } catch (...) {
      return {};
    }
  }
  return numbers;
}

std::vector<long> ScrollTo(WebKitBrowser& browser, long x, long y) {
  return Numbers(browser, "window.scrollTo(" + std::to_string(x) + "," + std::to_string(y) +
                              ");scrollX+','+scrollY");
}

}  // namespace

void WebKitBrowser::SetLayoutSize(int width, int height) {
  width = std::clamp(width, 1, kMaxLayoutWidth);
  height = std::clamp(height, 1, kMaxLayoutHeight);
  View();  // the page exists before it moves
  if (!snapshot_layout_) {
    auto* layout = new SnapshotLayout;
    snapshot_layout_ = {layout, [](SnapshotLayout* gone) { delete gone; }};
    layout->page = GTK_WIDGET(container_.gobj());
    layout->parent = gtk_widget_get_parent(layout->page);
    if (layout->parent) {
      g_object_add_weak_pointer(G_OBJECT(layout->parent),
                                reinterpret_cast<gpointer*>(&layout->parent));
      if (GTK_IS_BOX(layout->parent)) {
        gtk_box_query_child_packing(GTK_BOX(layout->parent), layout->page, &layout->expand,
                                    &layout->fill, &layout->padding, &layout->pack_type);
        gtk_container_child_get(GTK_CONTAINER(layout->parent), layout->page, "position",
                                &layout->position, nullptr);
      }
      g_object_ref(layout->page);
      gtk_container_remove(GTK_CONTAINER(layout->parent), layout->page);
      gtk_container_add(GTK_CONTAINER(layout->window.gobj()), layout->page);
      g_object_unref(layout->page);
    } else {
      gtk_container_add(GTK_CONTAINER(layout->window.gobj()), layout->page);
    }
  }
  container_.set_size_request(width, height);
  container_.show();
  snapshot_layout_->window.show();
  if (LocationURL().empty()) return;
  // The page takes its new size in its own process; wait until it reports it.
  const std::string wanted = std::to_string(width) + "," + std::to_string(height);
  RunUntil([&] { return RunScript("innerWidth+','+innerHeight").value_or(wanted) == wanted; },
           kLayoutWaitMs);
}

void WebKitBrowser::RestoreLayout() {
  if (!snapshot_layout_) return;
  SnapshotLayout& layout = *snapshot_layout_;
  GtkWidget* page = layout.page;
  container_.set_size_request(-1, -1);
  g_object_ref(page);
  gtk_container_remove(GTK_CONTAINER(layout.window.gobj()), page);
  if (layout.parent) {
    gtk_container_add(GTK_CONTAINER(layout.parent), page);
    if (GTK_IS_BOX(layout.parent)) {
      gtk_box_set_child_packing(GTK_BOX(layout.parent), page, layout.expand, layout.fill,
                                layout.padding, layout.pack_type);
      if (layout.position >= 0) gtk_box_reorder_child(GTK_BOX(layout.parent), page, layout.position);
    }
  }
  g_object_unref(page);
  snapshot_layout_.reset();
}

bool WebKitBrowser::DrawPage(int left, int top, int width, int height, std::uint32_t* pixels,
                             int stride) {
  if (!view_ || width <= 0 || height <= 0 || width > kMaxSurfaceSide) return false;
  Target target{pixels, stride, width, height};

  if (Surface whole = Snapshot(view_, WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT)) {
    target.Paint(whole.get(), -left, -top, 0, 0, width, height);
    return true;
  }

  // Too large for one picture: visible areas, scrolled into place one after another.
  const std::vector<long> page = Numbers(
      *this,
      "(function(){var e=document.documentElement;if(!e)return null;"
      "return [e.scrollWidth,e.scrollHeight,innerWidth,innerHeight,scrollX,scrollY].join();})()");
  if (page.size() != 6 || page[2] <= 0 || page[3] <= 0) return false;
  const long doc_width = page[0], doc_height = page[1];
  const long right = std::min<long>(left + long{width}, doc_width);
  const long bottom = std::min<long>(top + long{height}, doc_height);
  bool drawn = false;
  for (long y = std::max<long>(top, 0); y < bottom;) {
    long next_y = bottom;
    for (long x = std::max<long>(left, 0); x < right;) {
      const std::vector<long> at = ScrollTo(*this, x, y);
      Surface visible = Snapshot(view_, WEBKIT_SNAPSHOT_REGION_VISIBLE);
      if (at.size() != 2 || !visible) {
        ScrollTo(*this, page[4], page[5]);
        return false;
      }
      double shown_width = 0, shown_height = 0;
      LogicalSize(visible.get(), shown_width, shown_height);
      // Only the document's own pixels, never the area beyond its end.
      target.Paint(visible.get(), at[0] - left, at[1] - top, -left, -top, doc_width, doc_height);
      drawn = true;
      next_y = std::min<long>(next_y, at[1] + std::lround(shown_height));
      const long next_x = at[0] + std::lround(shown_width);
      if (next_x <= x) break;
      x = next_x;
    }
    if (next_y <= y) break;
    y = next_y;
  }
  ScrollTo(*this, page[4], page[5]);
  return drawn;
}

}  // namespace host
