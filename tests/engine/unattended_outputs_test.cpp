// An unattended snapshot run writes exactly what the program has always written (the image's
// pixels, the session and history files byte for byte), and never maps a window on the screen.
// The expected files in data/unattended were written by the program before unattended runs
// stopped waiting for a window nobody watches; the folder and the visit's time are placeholders.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "unit/util_test_helpers.h"

// Last: Xlib defines names such as None and Status as macros.
#include <X11/Xlib.h>

namespace {

const std::string kData = std::string(KX_TEST_DATA_DIR) + "/unattended/";

// Straight RGBA pixels of a PNG file with its size, or nothing.
std::vector<std::uint8_t> PngPixels(const std::string& file, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

// The file with the run's folder and the visit's date and time made placeholders.
std::string Normalised(const std::string& file, const std::string& folder) {
  std::string text = utiltest::ReadBytes(file);
  for (std::size_t at; (at = text.find(folder)) != std::string::npos;) {
    text.replace(at, folder.size(), "@FOLDER@");
  }
  static const std::regex when(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)");
  return std::regex_replace(text, when, "@WHEN@");
}

// Counts the top-level windows mapped on the screen from construction on. The engine maps a
// 1 x 1 window of its own outside the screen for composited drawing: that one is on no screen.
class MapWatch {
 public:
  MapWatch() : display_(XOpenDisplay(nullptr), &XCloseDisplay) {
    if (!display_) return;
    XSelectInput(display_.get(), DefaultRootWindow(display_.get()), SubstructureNotifyMask);
    XSync(display_.get(), False);
  }
  bool Watching() const { return display_ != nullptr; }
  int MapsOnScreen() {
    XSync(display_.get(), False);
    const int screen_width = DisplayWidth(display_.get(), DefaultScreen(display_.get()));
    const int screen_height = DisplayHeight(display_.get(), DefaultScreen(display_.get()));
    int maps = 0;
    while (XPending(display_.get()) > 0) {
      XEvent event;
      XNextEvent(display_.get(), &event);
      if (event.type == CreateNotify) {
        const XCreateWindowEvent& e = event.xcreatewindow;
        places_[e.window] = {e.x, e.y, e.width, e.height};
      } else if (event.type == ConfigureNotify) {
        const XConfigureEvent& e = event.xconfigure;
        places_[e.window] = {e.x, e.y, e.width, e.height};
      } else if (event.type == MapNotify) {
        const Place at = places_[event.xmap.window];
        if (at.x < screen_width && at.y < screen_height && at.x + at.width > 0 &&
            at.y + at.height > 0) {
          ++maps;
        }
      }
    }
    return maps;
  }

 private:
  struct Place {
    int x = 0, y = 0, width = 1, height = 1;  // unknown: counted as on screen
  };
  std::unique_ptr<Display, decltype(&XCloseDisplay)> display_;
  std::map<Window, Place> places_;
};

TEST(UnattendedOutputs, SameImageSessionAndHistoryAsAlwaysAndNoWindowOnScreen) {
  const char* const area = "{file://@F@/page.html;320;200;0;0;@F@/shot.png;0}";
  const struct {
    const char* name;
    const char* request;  // @F@: the run's folder
    const char* image;    // the expected picture: <image_of>.<image>
    const char* image_of;
    bool session_before;  // <name>.before.kxbrowser.url is the session at start
  } cases[] = {
      {"area", area, "shot.png", "area", false},
      {"whole", "{file://@F@/page.html;0;0;0;0;@F@/shot.png;0}", "shot.png", "whole", false},
      {"offset", "{file://@F@/page.html ; 200 ; 100 ; 30 ; 40 ; @F@/shot.bmp ; 100}", "shot.bmp",
       "offset", false},
      // A restored tab (slot 2) is at the page's address: the page opens there.
      {"restored", area, "shot.png", "area", true},
      // Slots 1 and 3 restored elsewhere: the page opens as a new tab in slot 2.
      {"beside", area, "shot.png", "area", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    utiltest::TempDir dir;
    const std::string folder = dir.path().substr(0, dir.path().size() - 1);
    std::filesystem::copy_file(kData + "page.html", dir / "page.html");
    if (c.session_before) {
      const std::string before =
          utiltest::ReadBytes(kData + c.name + ".before.kxbrowser.url");
      utiltest::WriteBytes(dir / "kxbrowser.url",
                           std::regex_replace(before, std::regex("@FOLDER@"), folder));
    }
    const std::string request = std::regex_replace(c.request, std::regex("@F@"), folder);

    MapWatch watch;
    ASSERT_TRUE(watch.Watching());
    testsupport::ProgramRun program(folder, {request});
    ASSERT_EQ(program.WaitForExit(120000), 0) << utiltest::ReadBytes(program.stderr_path());
    EXPECT_EQ(watch.MapsOnScreen(), 0) << "a window was mapped on screen";

    const std::string expected_image = kData + c.image_of + "." + c.image;
    if (std::string(c.image).ends_with(".png")) {
      int width = 0, height = 0, expected_width = 0, expected_height = 0;
      const auto pixels = PngPixels(dir / c.image, width, height);
      const auto expected = PngPixels(expected_image, expected_width, expected_height);
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(width, expected_width);
      EXPECT_EQ(height, expected_height);
      EXPECT_TRUE(pixels == expected) << "the pixels differ";
    } else {
      EXPECT_TRUE(utiltest::ReadBytes(dir / c.image) == utiltest::ReadBytes(expected_image))
          << "the bitmap differs";
    }
    for (const char* file : {"kxbrowser.url", "kxbrowser.html"}) {
      EXPECT_EQ(Normalised(dir / file, folder),
                utiltest::ReadBytes(kData + c.name + "." + file))
          << file;
    }
  }
}

}  // namespace
