// A restored window always fits the screen's work area.
#include <gtest/gtest.h>

#include <array>

#include "app/window_geometry.h"

namespace {

TEST(WindowBounds, ARestoredWindowLiesInsideTheWorkArea) {
  const app::WindowBounds area{0, 27, 800, 573};  // an 800x600 screen below a top panel
  const struct {
    app::WindowBounds saved, fitted;
  } cases[] = {
      {{100, 100, 640, 400}, {100, 100, 640, 400}},   // fits: kept
      {{-679, -112, 755, 144}, {0, 27, 755, 240}},    // off the top left, too short to use
      {{0, 0, 32767, 32767}, {0, 27, 800, 573}},      // larger than any screen
      {{700, 500, 640, 400}, {160, 200, 640, 400}},   // partly off the bottom right
      {{50, 50, 1, 1}, {50, 50, 320, 240}},
  };
  for (const auto& c : cases) {
    const app::WindowBounds got = app::FitToWorkArea(c.saved, area);
    EXPECT_EQ((std::array{got.left, got.top, got.width, got.height}),
              (std::array{c.fitted.left, c.fitted.top, c.fitted.width, c.fitted.height}))
        << c.saved.left << "," << c.saved.top << " " << c.saved.width << "x" << c.saved.height;
  }
}

}  // namespace
