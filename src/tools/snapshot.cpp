// The snapshot helpers, and TForm1's snapshot steps: measuring, styling and sizing the page and
// taking its picture.
#include "tools/snapshot.h"

#include <limits>

#include "app/main_window.h"
#include "tools/image_files.h"
#include "util/text.h"

namespace tools {
namespace {

std::string Field(const std::string& text, int n) {
  return util::Trim(util::GetDelimitedField(text, ";", n));
}

int IntegerField(const std::string& text, const std::string& delimiters, int n, int fallback) {
  return util::StrToIntDef(util::Trim(util::GetDelimitedField(text, delimiters, n)), fallback);
}

}  // namespace

std::string NormaliseSnapshotArea(const std::string& text) {
  return util::ReplaceSubstring(text, ";", ",", true);
}

SnapshotArea ParseSnapshotArea(const std::string& text, int page_width, int page_height) {
  const std::string area = NormaliseSnapshotArea(text);
  return {IntegerField(area, ",", 1, page_width), IntegerField(area, ",", 2, page_height),
          IntegerField(area, ",", 3, 0), IntegerField(area, ",", 4, 0)};
}

SnapshotRequest ParseSnapshotRequest(const std::string& fields) {
  SnapshotRequest request;
  request.address = Field(fields, 1);
  request.area.width = IntegerField(fields, ";", 2, 800);
  request.area.height = IntegerField(fields, ";", 3, 600);
  request.area.left = IntegerField(fields, ";", 4, 0);
  request.area.top = IntegerField(fields, ";", 5, 0);
  request.file = Field(fields, 6);
  request.delay_ms = IntegerField(fields, ";", 7, 5000);
  return request;
}

PrintRequest ParsePrintRequest(const std::string& fields) {
  return {Field(fields, 1), Field(fields, 2)};
}

std::string SnapshotAreaPrompt(int page_width, int page_height) {
  return "Enter Width, Height, Left , Top (Defaults W:" + std::to_string(page_width) +
         " H:" + std::to_string(page_height) + " L:0 T:0) :-";
}

std::string PageScrollSizeScript() {
  return "(function(){var b=document.body;"
         "return b?b.scrollWidth+','+b.scrollHeight:null;})()";
}

std::string BodyStyleScript(bool after) {
  return std::string("(function(){var b=document.body;if(!b)return null;") +
         (after ? "b.style.border='2px ridge darkgray';b.setAttribute('scroll','yes');"
                : "b.style.border='none';b.setAttribute('scroll','no');") +
         "return 'ok';})()";
}

bool ParseScrollSize(const std::string& answer, int& width, int& height) {
  constexpr int kNone = std::numeric_limits<int>::min();
  const int w = IntegerField(answer, ",", 1, kNone);
  const int h = IntegerField(answer, ",", 2, kNone);
  if (w == kNone || h == kNone || util::GetDelimitedField(answer, ",", 3) != util::kEndOfFields) {
    return false;
  }
  width = w;
  height = h;
  return true;
}

}  // namespace tools

namespace app {
namespace {

// Pictures larger than this many pixels (2 GiB of memory) are refused rather than attempted.
constexpr long long kMaxSnapshotPixels = 512LL * 1024 * 1024;
// The engine draws at most this many pixels across (the side limit of an image surface).
constexpr int kMaxDrawnWidth = 32767;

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
  const std::string problem = tools::ImageSizeProblem(tools::ImageFileKindForName(SnapshotFile),
                                                      SnapshotWidth, SnapshotHeight);
  if (!problem.empty()) return fail(problem);
  if (SnapshotWidth > kMaxDrawnWidth) {
    return fail("The image area " + std::to_string(SnapshotWidth) + " x " +
                std::to_string(SnapshotHeight) + " is wider than the " +
                std::to_string(kMaxDrawnWidth) + " pixels a page can be drawn at");
  }
  // The page is laid out at the snapshot's width; pixels beyond the page stay white. The picture
  // goes into the file band by band as it is drawn, never whole in memory. It is opaque: the
  // engine draws the page over the view's opaque background.
  SizeBrowserForSnapshot();
  StyleBodyForSnapshot(false);
  tools::ImageFileWriter writer;
  std::string why;
  const bool opened = writer.Open(SnapshotFile, SnapshotWidth, SnapshotHeight, true, &why);
  bool written = true;
  const bool drawn =
      opened && CurrentBrowser->DrawPageInBands(
                    SnapshotLeft, SnapshotTop, SnapshotWidth, SnapshotHeight,
                    [&](const std::uint32_t* pixels, int stride, int rows) {
                      written = writer.WriteRows(pixels, static_cast<std::size_t>(stride), rows,
                                                 tools::PixelFormat::ARGB32, &why);
                      return written;
                    });
  const bool saved = drawn && writer.Finish(&why);
  CurrentBrowser->RestoreLayout();
  StyleBodyForSnapshot(true);
  if (opened && written && !drawn) return fail("The page could not be drawn");
  if (!saved) return fail("Could not save " + SnapshotFile + "\r\n" + why);
  return true;
}

}  // namespace app
