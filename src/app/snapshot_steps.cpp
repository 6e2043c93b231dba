// The main window's snapshot steps: measuring, styling and sizing the current page and taking
// its picture.
#include "app/main_window.h"
#include "tools/image_files.h"
#include "tools/snapshot.h"

namespace app {
namespace {

// Pictures larger than this many pixels (2 GiB of memory) are refused rather than attempted.
constexpr long long kMaxSnapshotPixels = 512LL * 1024 * 1024;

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
  // The page is laid out at the snapshot's width; pixels beyond the page stay white.
  SizeBrowserForSnapshot();
  tools::Image image(snapshot_width_, snapshot_height_, tools::PixelFormat::ARGB32);
  StyleBodyForSnapshot(false);
  const bool drawn = CurrentBrowser()->DrawPage(snapshot_left_, snapshot_top_, snapshot_width_,
                                              snapshot_height_, image.Row(0), image.Stride());
  std::string why;
  const bool saved = drawn && tools::SaveImageByName(image, snapshot_file_, &why);
  CurrentBrowser()->RestoreLayout();
  StyleBodyForSnapshot(true);
  if (!drawn) return fail("The page could not be drawn");
  if (!saved) return fail("Could not save " + snapshot_file_ + "\r\n" + why);
  return true;
}

}  // namespace app
