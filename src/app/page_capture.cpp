// Pictures of a page: measuring, styling and sizing it, and drawing it band by band into a file.
#include "app/page_capture.h"

#include "tools/image_files.h"
#include "util/phase_trace.h"

namespace app {
namespace {

// Pictures larger than this many pixels (2 GiB of memory) are refused rather than attempted.
constexpr long long kMaxSnapshotPixels = 512LL * 1024 * 1024;
// The engine draws at most this many pixels across (the side limit of an image surface).
constexpr int kMaxDrawnWidth = 32767;

std::string AreaText(const tools::SnapshotArea& area) {
  return "The image area " + std::to_string(area.width) + " x " + std::to_string(area.height);
}

}  // namespace

tools::SnapshotArea PageScrollSize(host::BrowserControl& browser) {
  tools::SnapshotArea size;
  const auto answer = browser.RunScript(tools::PageScrollSizeScript());
  int width = 0, height = 0;
  if (answer && tools::ParseScrollSize(*answer, width, height)) {
    size.width = width;
    size.height = height;
  }
  return size;
}

bool CapturePage(host::BrowserControl& browser, const tools::SnapshotArea& area,
                 const std::string& file, std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  if (file.empty()) return fail("No file was given for the image");
  if (area.width <= 0 || area.height <= 0) return fail(AreaText(area) + " is empty");
  if (static_cast<long long>(area.width) * area.height > kMaxSnapshotPixels) {
    return fail(AreaText(area) + " is too large");
  }
  const std::string problem =
      tools::ImageSizeProblem(tools::ImageFileKindForName(file), area.width, area.height);
  if (!problem.empty()) return fail(problem);
  if (area.width > kMaxDrawnWidth) {
    return fail(AreaText(area) + " is wider than the " + std::to_string(kMaxDrawnWidth) +
                " pixels a page can be drawn at");
  }
  // The page is laid out at the snapshot's width; pixels beyond the page stay white. The picture
  // goes into the file band by band as it is drawn, never whole in memory. It is opaque: the
  // engine draws the page over the view's opaque background.
  browser.SetLayoutSize(area.width, area.height);
  util::TracePhase("capture: laid out");
  browser.RunScript(tools::BodyStyleScript(false));
  util::TracePhase("capture: body styled");
  tools::ImageFileWriter writer;
  std::string why;
  const bool opened = writer.Open(file, area.width, area.height, true, &why);
  bool written = true;
  const bool drawn =
      opened && browser.DrawPageInBands(area.left, area.top, area.width, area.height,
                                        [&](const std::uint32_t* pixels, int stride, int rows) {
                                          written = writer.WriteRows(
                                              pixels, static_cast<std::size_t>(stride), rows,
                                              tools::PixelFormat::ARGB32, &why);
                                          return written;
                                        });
  util::TracePhase("drawn and encoded");
  const bool saved = drawn && writer.Finish(&why);
  browser.RestoreLayout();
  // The page takes its border back in its own time: nothing here waits for it.
  browser.RunScriptLater(tools::BodyStyleScript(true), [](const std::optional<std::string>&) {});
  if (opened && written && !drawn) return fail("The page could not be drawn");
  if (!saved) return fail("Could not save " + file + "\r\n" + why);
  return true;
}

}  // namespace app
