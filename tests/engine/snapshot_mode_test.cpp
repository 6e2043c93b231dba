// The program's unattended snapshot mode on local pages: it saves the picture and ends by itself.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/program_run.h"
#include "unit/util_test_helpers.h"

namespace {

// A decoded picture: 4 bytes per pixel in RGBA order, rows from the top.
struct Png {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::uint32_t At(int x, int y) const {
    // E.g. At(2, 1) in a 640-wide picture reads from byte (640 + 2) * 4 = 2568; the result is
    // 0xRRGGBB with alpha dropped.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2];
  }
};

// Uses libpng's simplified read API. On any failure the Png comes back 0 by 0, which the size
// checks in the tests then catch.
Png ReadPng(const std::string& file) {
  Png out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return out;
  // Set after begin_read so that finish_read converts the file to 8-bit RGBA; PNG_IMAGE_SIZE has
  // to be taken after this, so the buffer fits that format.
  image.format = PNG_FORMAT_RGBA;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return {};
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

// Colours are compared loosely: the engine may blend edges.
bool Near(std::uint32_t a, std::uint32_t b) {
  // Red, green and blue may each differ by at most 6; e.g. 0xFA0106 is near 0xFF0000.
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 6) return false;
  }
  return true;
}

class SnapshotMode : public ::testing::Test {
 protected:
  // Runs the program with the request and waits for it to end; its exit status.
  int Run(const std::string& request) {
    // The whole request is one command-line argument. Stderr is kept in errors so failures can
    // print it.
    testsupport::ProgramRun program(dir.path(), {request});
    const int status = program.WaitForExit(180000);
    errors = utiltest::ReadBytes(program.stderr_path());
    return status;
  }
  std::string Page(const std::string& name, const std::string& html) {
    utiltest::WriteBytes(dir / name, "<!DOCTYPE html>" + html);
    return "file://" + (dir / name);
  }
  utiltest::TempDir dir;
  std::string errors;
};

TEST_F(SnapshotMode, SavesAPngOfTheRequestedSizeWithThePageInIt) {
  const std::string page = Page("blue.html",
                                "<html><body style='margin:0;background:#3366cc'>"
                                "<div style='width:100px;height:100px;background:#ff0000'></div>"
                                "</body></html>");
  // A request has seven fields: address, width, height, two offsets, the output file and a last 0.
  ASSERT_EQ(Run("{" + page + ";640;480;0;0;" + (dir / "shot.png") + ";0}"), 0) << errors;
  const Png png = ReadPng(dir / "shot.png");
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 480);
  // The red box covers the top-left 100 by 100 pixels, so (50, 50) lies inside it and (400, 300)
  // on the blue background.
  EXPECT_TRUE(Near(png.At(50, 50), 0xFF0000));
  EXPECT_TRUE(Near(png.At(400, 300), 0x3366CC));
  EXPECT_TRUE(std::filesystem::exists(dir / "kxbrowser.url"));  // closed through the usual close
}

// The page is taken as the user would see it on screen: it is visible, it draws its frames and
// it loads its lazy images.
TEST_F(SnapshotMode, ThePageIsTakenAsAVisiblePageShowsIt) {
  utiltest::WriteBytes(dir / "red.svg",
                       "<svg xmlns='http://www.w3.org/2000/svg' width='50' height='50'>"
                       "<rect width='50' height='50' fill='#ff0000'/></svg>");
  const std::string page = Page(
      "visible.html",
      "<html><body style='margin:0;background:#ffffff'>"
      "<div id='frame' style='width:50px;height:50px;background:#0000ff'></div>"
      "<div id='shown' style='width:50px;height:50px;background:#0000ff'></div>"
      "<img loading='lazy' src='red.svg' width='50' height='50' style='display:block'>"
      "<script>requestAnimationFrame(function() {"
      "  document.getElementById('frame').style.background = '#00ff00'; });"
      "if (document.visibilityState == 'visible')"
      "  document.getElementById('shown').style.background = '#00ff00';</script>"
      "</body></html>");
  ASSERT_EQ(Run("{" + page + ";200;200;0;0;" + (dir / "shot.png") + ";0}"), 0) << errors;
  const Png png = ReadPng(dir / "shot.png");
  ASSERT_EQ(png.width, 200);
  // The three 50-pixel blocks are stacked, so y 25, 75 and 125 fall in the frame div, the shown
  // div and the lazy image. Each turns green or red only if the page ran as a visible one.
  EXPECT_TRUE(Near(png.At(25, 25), 0x00FF00)) << "no frame was drawn";
  EXPECT_TRUE(Near(png.At(25, 75), 0x00FF00)) << "the page was not visible";
  EXPECT_TRUE(Near(png.At(25, 125), 0xFF0000)) << "the lazy image was not loaded";
}

TEST_F(SnapshotMode, TheExtensionChoosesTheFileKindInAnyLetterCase) {
  const std::string page = Page("p.html", "<html><body>Some text</body></html>");
  // The upper-case .JPG name must still give a JPEG, checked by its first three bytes; a .gif name
  // gets a file starting with "BM".
  ASSERT_EQ(Run("{" + page + ";200;100;0;0;" + (dir / "SHOT.JPG") + ";0}"), 0) << errors;
  EXPECT_EQ(utiltest::ReadBytes(dir / "SHOT.JPG").substr(0, 3), "\xFF\xD8\xFF");
  ASSERT_EQ(Run("{" + page + ";200;100;0;0;" + (dir / "shot.gif") + ";0}"), 0) << errors;
  const std::string bitmap = utiltest::ReadBytes(dir / "shot.gif");
  ASSERT_GE(bitmap.size(), 54u);
  EXPECT_EQ(bitmap.substr(0, 2), "BM");
  EXPECT_EQ(bitmap[28], 24);  // bits per pixel
}

TEST_F(SnapshotMode, ZeroWidthAndHeightTakeThePagesScrollSize) {
  const std::string page = Page("sized.html",
                                "<html><body style='margin:0;width:700px;height:1500px;"
                                "background:#00aa00'></body></html>");
  // Width and height 0 take the body's 700 by 1500 size; (350, 1490) is near the bottom, so the
  // whole height was drawn.
  ASSERT_EQ(Run("{" + page + ";0;0;0;0;" + (dir / "whole.png") + ";0}"), 0) << errors;
  const Png png = ReadPng(dir / "whole.png");
  EXPECT_EQ(png.width, 700);
  EXPECT_EQ(png.height, 1500);
  EXPECT_TRUE(Near(png.At(350, 1490), 0x00AA00));
}

TEST_F(SnapshotMode, OffsetsShiftThePictureAndWhatLiesBeyondThePageIsWhite) {
  const std::string page = Page("red.html",
                                "<html style='background:#cc0000'><body style='margin:0'>"
                                "<div style='width:50px;height:50px;background:#0000cc'></div>"
                                "</body></html>");
  // Offsets of 40 and 40 move the picture's origin to page (40, 40), so picture x or y 280 is page
  // 320; those two points are compared exactly with white, not with Near.
  ASSERT_EQ(Run("{" + page + ";300;300;40;40;" + (dir / "off.png") + ";0}"), 0) << errors;
  const Png png = ReadPng(dir / "off.png");
  ASSERT_EQ(png.width, 300);
  EXPECT_TRUE(Near(png.At(5, 5), 0x0000CC));      // page (45, 45): the blue box
  EXPECT_TRUE(Near(png.At(100, 100), 0xCC0000));  // page (140, 140)
  EXPECT_EQ(png.At(280, 100), 0xFFFFFFu);         // beyond the page's right end
  EXPECT_EQ(png.At(100, 280), 0xFFFFFFu);         // beyond its bottom
}

TEST_F(SnapshotMode, APage40000PixelsTallIsCapturedWhole) {
  // 400 bands of 100 pixels, each in its own colour.
  const std::string page = Page(
      "tall.html",
      "<html><body style='margin:0;width:400px'><script>"
      "for(let i=0;i<400;i++)document.write('<div style=\"height:100px;background:rgb('+"
      "(i%7*36)+','+(i%11*23)+','+(i%13*19)+')\"></div>');</script></body></html>");
  // Timed from before the program starts, so start-up is included; the time is only printed, never
  // checked.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Run("{" + page + ";0;0;0;0;" + (dir / "tall.png") + ";0}"), 0) << errors;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const Png png = ReadPng(dir / "tall.png");
  ASSERT_EQ(png.width, 400);
  ASSERT_EQ(png.height, 40000);
  for (int band : {0, 1, 163, 164, 327, 328, 360, 399}) {
    // Same formula as the page's script; e.g. band 164 gives 108, 230 and 152 and is checked at y
    // 16450.
    const std::uint32_t colour = (band % 7 * 36) << 16 | (band % 11 * 23) << 8 | (band % 13 * 19);
    EXPECT_TRUE(Near(png.At(200, band * 100 + 50), colour)) << "band " << band;
  }
  std::printf("[ info ] 400 x 40000 page captured in %.1f s from process start\n", seconds);
}

TEST_F(SnapshotMode, AMissingPageEndsTheProgramWithAReasonAndNoImage) {
  // This request lacks its last field, yet it still fails with status 1 on the load, and no file
  // is written.
  ASSERT_EQ(Run("{file://" + (dir / "missing.html") + ";640;480;0;0;" + (dir / "none.png") + "}"), 1);
  EXPECT_NE(errors.find("could not be loaded"), std::string::npos) << errors;
  EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));
}

TEST_F(SnapshotMode, AnAddressTheEngineRefusesGivesNoImage) {
  // Port 1 is one the engine never connects to: it shows an empty page and reports no failure.
  ASSERT_EQ(Run("{http://127.0.0.1:1/;640;480;0;0;" + (dir / "none.png") + ";0}"), 1);
  EXPECT_NE(errors.find("could not be loaded"), std::string::npos) << errors;
  EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));
}

TEST_F(SnapshotMode, AreasTheFileOrTheEngineCannotHoldEndWithAReasonAndNoImage) {
  const std::string page = Page("p.html", "<html><body>Some text</body></html>");
  const struct {
    std::string size, file, reason;
  } cases[] = {
      // 536870912 x 1 pixels: four bytes a pixel once overflowed a row's size.
      {"536870912;1", "wide.png", "536870912 x 1 is wider than the 32767 pixels"},
      {"536870912;1", "wide.jpg", "too large for a JPEG file"},
      {"70000;20", "wide.jpeg", "too large for a JPEG file"},
  };
  // Each case must end with status 1, give its reason on stderr and leave no file behind. The
  // first two refuse the same size for PNG and JPEG with different reasons.
  for (const auto& c : cases) {
    EXPECT_EQ(Run("{" + page + ";" + c.size + ";0;0;" + (dir / c.file) + ";0}"), 1) << c.file;
    EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(dir / c.file));
  }
}

TEST_F(SnapshotMode, RequestsThatCanNeverBeDoneEndAtOnce) {
  const struct {
    std::string request, reason;
  } cases[] = {
      {"{;640;480;0;0;" + (dir / "none.png") + "}", "No address was given"},
      {"{" + (dir / "page.html") + ";640;480}", "No file was given"},
      {"[]", "No address was given"},
      {"{javascript:alert(1);640;480;0;0;" + (dir / "none.png") + "}", "loads no page"},
      {"{ JavaScript:void(0);640;480;0;0;" + (dir / "none.png") + "}", "loads no page"},
  };
  // The cases are an empty address, a request with only an address and a size, an empty bracket
  // pair, and javascript: addresses in any letter case or after a blank. Each must end with status
  // 1 and its reason.
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.request), 1) << c.request;
    EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));
}

}  // namespace
