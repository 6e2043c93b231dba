/*
 * Computes the main window's starting size from the screen and moves and resizes bounds so they
 * fit inside a work area.
 */
#include "app/window_geometry.h"

#include <algorithm>

namespace app {

WindowSize WindowSizeForScreen(int screen_width, int screen_height) {
  WindowSize size = kDesignClientSize;
  // Example: a 1920 x 1080 screen is capped at 1280 x 1024 and gives 1024 x 819.
  if (screen_height > 480) size.height = std::max(std::min(screen_height, 1024) * 4 / 5, 480);
  if (screen_width > 640) size.width = std::max(std::min(screen_width, 1280) * 4 / 5, 640);
  return size;
}

WindowBounds FitToWorkArea(WindowBounds wanted, const WindowBounds& area) {
  constexpr int kSmallestWidth = 320, kSmallestHeight = 240;
  WindowBounds fitted;
  fitted.width = std::min(std::max(wanted.width, kSmallestWidth), area.width);
  fitted.height = std::min(std::max(wanted.height, kSmallestHeight), area.height);
  // Example: in an area with left 0 and width 1000, a window 300 wide wanted at left 900 moves to
  // left 700.
  fitted.left = std::clamp(wanted.left, area.left, area.left + area.width - fitted.width);
  fitted.top = std::clamp(wanted.top, area.top, area.top + area.height - fitted.height);
  return fitted;
}

}  // namespace app
