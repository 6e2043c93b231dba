#include "app/window_geometry.h"

#include <algorithm>

namespace app {

WindowSize WindowSizeForScreen(int screen_width, int screen_height) {
  WindowSize size = kDesignClientSize;
  if (screen_height > 480) size.height = std::max(std::min(screen_height, 1024) * 4 / 5, 480);
  if (screen_width > 640) size.width = std::max(std::min(screen_width, 1280) * 4 / 5, 640);
  return size;
}

}  // namespace app
