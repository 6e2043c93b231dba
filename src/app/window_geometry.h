// The main window's size for a screen, before any saved session is restored.
#pragma once

namespace app {

struct WindowSize {
  int width;
  int height;
};

inline constexpr WindowSize kDesignClientSize{630, 305};

// Four fifths of the screen, capped at 1280 x 1024 before scaling and never below 640 x 480;
// a screen of 640 x 480 or less keeps the design size.
WindowSize WindowSizeForScreen(int screen_width, int screen_height);

struct WindowBounds {
  int left = 0, top = 0, width = 0, height = 0;
};

// Bounds that lie wholly inside the screen's work area: a window wider or taller than the area
// takes the area's size, and one that lies partly outside it moves in. A size below the
// smallest usable one grows to it (as far as the area allows).
WindowBounds FitToWorkArea(WindowBounds wanted, const WindowBounds& area);

}  // namespace app
