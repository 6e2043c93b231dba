// The main window's snapshot steps: measuring, styling and sizing the current page and taking
// its picture.
#include "app/main_window.h"
#include "tools/image_files.h"
#include "tools/snapshot.h"

namespace app {
namespace {

// Pictures larger than this many pixels (2 GiB of memory) are refused rather than attempted.
constexpr long long kMaxSnapshotPixels = 512LL * 1024 * 1024;
// The engine draws at most this many pixels across (the side limit of an image surface).
constexpr int kMaxDrawnWidth = 32767;

}  // namespace

void MainWindow::ReadPageScrollSize() {
  const auto answer = CurrentBrowser()->RunScript(tools::PageScrollSizeScript());
  int width = 0, height = 0;
  if (answer && tools::ParseScrollSize(*answer, width, height)) {
    page_scroll_width_ = width;
    page_scroll_height_ = height;
  } else {
    page_scroll_width_ = 0;  // no page, or a document without a body
    page_scroll_height_ = 0;
  }
}

void MainWindow::StyleBodyForSnapshot(bool after) {
  CurrentBrowser()->RunScript(tools::BodyStyleScript(after));
}

void MainWindow::SizeBrowserForSnapshot() {
  CurrentBrowser()->SetLayoutSize(snapshot_width_, snapshot_height_);
}

bool MainWindow::TakeSnapshot(std::string* error) {
  if (print_mode_) return true;
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  if (snapshot_file_.empty()) return fail("No file was given for the image");
  if (snapshot_width_ <= 0 || snapshot_height_ <= 0) {
    return fail("The image area " + std::to_string(snapshot_width_) + " x " +
                std::to_string(snapshot_height_) + " is empty");
  }
  if (static_cast<long long>(snapshot_width_) * snapshot_height_ > kMaxSnapshotPixels) {
    return fail("The image area " + std::to_string(snapshot_width_) + " x " +
                std::to_string(snapshot_height_) + " is too large");
  }
  const std::string problem = tools::ImageSizeProblem(tools::ImageFileKindForName(snapshot_file_),
                                                      snapshot_width_, snapshot_height_);
  if (!problem.empty()) return fail(problem);
  if (snapshot_width_ > kMaxDrawnWidth) {
    return fail("The image area " + std::to_string(snapshot_width_) + " x " +
                std::to_string(snapshot_height_) + " is wider than the " +
                std::to_string(kMaxDrawnWidth) + " pixels a page can be drawn at");
  }
  // The page is laid out at the snapshot's width; pixels beyond the page stay white. The picture
  // goes into the file band by band as it is drawn, never whole in memory. It is opaque: the
  // engine draws the page over the view's opaque background.
  SizeBrowserForSnapshot();
  StyleBodyForSnapshot(false);
  tools::ImageFileWriter writer;
  std::string why;
  const bool opened = writer.Open(snapshot_file_, snapshot_width_, snapshot_height_, true, &why);
  bool written = true;
  const bool drawn =
      opened && CurrentBrowser()->DrawPageInBands(
                    snapshot_left_, snapshot_top_, snapshot_width_, snapshot_height_,
                    [&](const std::uint32_t* pixels, int stride, int rows) {
                      written = writer.WriteRows(pixels, static_cast<std::size_t>(stride), rows,
                                                 tools::PixelFormat::ARGB32, &why);
                      return written;
                    });
  const bool saved = drawn && writer.Finish(&why);
  CurrentBrowser()->RestoreLayout();
  StyleBodyForSnapshot(true);
  if (opened && written && !drawn) return fail("The page could not be drawn");
  if (!saved) return fail("Could not save " + snapshot_file_ + "\r\n" + why);
  return true;
}

}  // namespace app
