// WebKitBrowser: laying the page out at a snapshot's size and drawing it into pixels.
//
// While a snapshot is taken, the tab's page moves into an offscreen window of the requested size,
// so that it can be wider or taller than the main window without changing it. The engine draws
// the whole document in one piece when that picture is small enough; image surfaces stop at
// 32767 pixels a side, so a taller (or wider, or very large) document is drawn from visible-area
// pictures taken after scrolling the page, stitched together. The region is handed on in bands,
// so that only a band and one engine picture are in memory at a time.
#include <cairo.h>
#include <gtk/gtk.h>
#include <gtkmm/offscreenwindow.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

#include "host/webkit_browser.h"
#include "host/webkit_wait.h"
#include "util/phase_trace.h"

namespace host {

struct WebKitBrowser::SnapshotLayout {
  SnapshotLayout() {
    // Pictures come from the engine, never from this window's drawing, so it draws nothing. A
    // page drawn before its web process has started blocks the program until the engine gives
    // up waiting for it (half a second, when compositing is off).
    window.signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>&) { return true; }, false);
  }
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
// Documents of more pixels than this (256 MB) are drawn from visible areas, not in one picture.
constexpr long kMaxWholePicturePixels = 64L << 20;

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

// Whether the picture is plain 32-bit pixels, one per page pixel, that hold the whole region.
bool Covers(cairo_surface_t* surface, int left, int top, int width, int height) {
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
    return false;
  }
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(surface, &sx, &sy);
  return sx == 1 && sy == 1 && left >= 0 && top >= 0 &&
         long{left} + width <= cairo_image_surface_get_width(surface) &&
         long{top} + height <= cairo_image_surface_get_height(surface);
}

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

// Paints the region (left, top, width, height) of the document into target from visible-area
// pictures, scrolling the page to each (and leaving it scrolled). page: the document's measures (scroll width and height,
// view width and height, scroll position).
bool DrawVisibleAreas(WebKitBrowser& browser, WebKitWebView* view, int left, int top, int width,
                      int height, const std::vector<long>& page, const Target& target) {
  const long doc_width = page[0], doc_height = page[1];
  const long right = std::min<long>(long{left} + width, doc_width);
  const long bottom = std::min<long>(long{top} + height, doc_height);
  for (long y = std::max<long>(top, 0); y < bottom;) {
    long next_y = bottom;
    for (long x = std::max<long>(left, 0); x < right;) {
      const std::vector<long> at = ScrollTo(browser, x, y);
      Surface visible = Snapshot(view, WEBKIT_SNAPSHOT_REGION_VISIBLE);
      if (at.size() != 2 || !visible) return false;
      double shown_width = 0, shown_height = 0;
      LogicalSize(visible.get(), shown_width, shown_height);
      // Only the document's own pixels, never the area beyond its end.
      target.Paint(visible.get(), at[0] - left, at[1] - top, -left, -top, doc_width, doc_height);
      next_y = std::min<long>(next_y, at[1] + std::lround(shown_height));
      const long next_x = at[0] + std::lround(shown_width);
      if (next_x <= x) break;
      x = next_x;
    }
    if (next_y <= y) break;
    y = next_y;
  }
  return true;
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
  int done = 0;
  return DrawPageInBands(left, top, width, height,
                         [&](const std::uint32_t* band, int band_stride, int rows) {
                           for (int y = 0; y < rows; ++y, ++done) {
                             std::memcpy(reinterpret_cast<unsigned char*>(pixels) +
                                             static_cast<std::ptrdiff_t>(done) * stride,
                                         reinterpret_cast<const unsigned char*>(band) +
                                             static_cast<std::ptrdiff_t>(y) * band_stride,
                                         static_cast<std::size_t>(width) * 4);
                           }
                           return true;
                         });
}

bool WebKitBrowser::DrawPageInBands(int left, int top, int width, int height,
                                    const BandSink& sink) {
  if (!view_ || width <= 0 || height <= 0 || width > kMaxSurfaceSide) return false;
  // The document's size first: one that cannot be one picture goes straight to visible areas.
  const std::vector<long> page = Numbers(
      *this,
      "(function(){var e=document.documentElement;if(!e)return null;"
      "return [e.scrollWidth,e.scrollHeight,innerWidth,innerHeight,scrollX,scrollY].join();})()");
  const bool measured = page.size() == 6 && page[2] > 0 && page[3] > 0;
  Surface whole(nullptr, &cairo_surface_destroy);
  if (!measured || (page[0] <= kMaxSurfaceSide && page[1] <= kMaxSurfaceSide &&
                    page[0] * page[1] <= kMaxWholePicturePixels)) {
    whole = Snapshot(view_, WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT);
    util::TracePhase("capture: whole page taken");
  }
  if (!whole && !measured) return false;

  const int rows_per_band = BandRows(width);
  if (whole && Covers(whole.get(), left, top, width, height)) {
    // The picture holds the whole region as it is: its rows go to the sink without a copy.
    cairo_surface_flush(whole.get());
    const unsigned char* data = cairo_image_surface_get_data(whole.get());
    const int whole_stride = cairo_image_surface_get_stride(whole.get());
    bool drawn = true;
    for (int y = 0; y < height && drawn; y += rows_per_band) {
      const auto* first = reinterpret_cast<const std::uint32_t*>(
          data + static_cast<std::ptrdiff_t>(top + y) * whole_stride +
          static_cast<std::ptrdiff_t>(left) * 4);
      drawn = sink(first, whole_stride, std::min(rows_per_band, height - y));
    }
    return drawn;
  }
  const int stride = width * 4;
  std::vector<std::uint32_t> band(static_cast<std::size_t>(width) * rows_per_band);
  bool drawn = true;
  for (int y = 0; y < height && drawn; y += rows_per_band) {
    const int rows = std::min(rows_per_band, height - y);
    std::fill(band.begin(), band.end(), 0xFFFFFFFFu);
    const Target target{band.data(), stride, width, rows};
    if (whole) {
      target.Paint(whole.get(), -left, -(long{top} + y), 0, 0, width, rows);
    } else {
      drawn = DrawVisibleAreas(*this, view_, left, top + y, width, rows, page, target);
    }
    drawn = drawn && sink(band.data(), stride, rows);
  }
  if (!whole) ScrollTo(*this, page[4], page[5]);
  return drawn;
}

}  // namespace host
