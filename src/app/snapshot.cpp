// The window's snapshot steps: measuring, styling and sizing the page and taking its picture.
#include "app/main_window.h"
#include "tools/image_files.h"
#include "tools/snapshot.h"
#include "util/text.h"

namespace app {
namespace {

// Pictures larger than this many pixels (2 GiB of memory) are refused rather than attempted.
constexpr long long kMaxSnapshotPixels = 512LL * 1024 * 1024;

}  // namespace

void TForm1::ReadPageScrollSize() {
  const auto answer = CurrentBrowser->RunScript(tools::PageScrollSizeScript());
  int width = 0, height = 0;
  if (answer && tools::ParseScrollSize(*answer, width, height)) {
    PageScrollWidth = width;
    PageScrollHeight = height;
  } else {
    PageScrollWidth = 0;  // no page, or a document without a body
    PageScrollHeight = 0;
  }
}

void TForm1::StyleBodyForSnapshot(bool after) {
  CurrentBrowser->RunScript(tools::BodyStyleScript(after));
}

void TForm1::SizeBrowserForSnapshot() {
  CurrentBrowser->SetLayoutSize(SnapshotWidth, SnapshotHeight);
}

bool TForm1::TakeSnapshot(std::string* error) {
  if (PrintMode) return true;
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  if (SnapshotFile.empty()) return fail("No file was given for the image");
  if (SnapshotWidth <= 0 || SnapshotHeight <= 0) {
    return fail("The image area " + std::to_string(SnapshotWidth) + " x " +
                std::to_string(SnapshotHeight) + " is empty");
  }
  if (static_cast<long long>(SnapshotWidth) * SnapshotHeight > kMaxSnapshotPixels) {
    return fail("The image area " + std::to_string(SnapshotWidth) + " x " +
                std::to_string(SnapshotHeight) + " is too large");
  }
  // The page is laid out at the snapshot's width; pixels beyond the page stay white.
  SizeBrowserForSnapshot();
  tools::Image image(SnapshotWidth, SnapshotHeight, tools::PixelFormat::ARGB32);
  StyleBodyForSnapshot(false);
  const bool drawn = CurrentBrowser->DrawPage(SnapshotLeft, SnapshotTop, SnapshotWidth,
                                              SnapshotHeight, image.Row(0), image.Stride());
  std::string why;
  const bool saved = drawn && tools::SaveImageByName(image, SnapshotFile, &why);
  CurrentBrowser->RestoreLayout();
  StyleBodyForSnapshot(true);
  if (!drawn) return fail("The page could not be drawn");
  if (!saved) return fail("Could not save " + SnapshotFile + "\r\n" + why);
  return true;
}

}  // namespace app
