// Rules of the main window that need GTK but no window: the window's size for a screen, tab
// captions and which of the routed keys a GDK key value is.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "app/key_filter.h"
#include "app/main_window.h"
#include "app/window_geometry.h"
#include "tools/tab_slots.h"

namespace {

TEST(WindowSize, IsFourFifthsOfACappedScreen) {
  const struct {
    int sw, sh, w, h;
  } cases[] = {
      {1920, 1200, 1024, 819}, {800, 600, 640, 480},  {640, 480, 630, 305},
      {1280, 1024, 1024, 819}, {3840, 2160, 1024, 819}, {700, 481, 640, 480},
  };
  for (const auto& c : cases) {
    const app::WindowSize size = app::WindowSizeForScreen(c.sw, c.sh);
    EXPECT_EQ(size.width, c.w) << c.sw << "x" << c.sh;
    EXPECT_EQ(size.height, c.h) << c.sw << "x" << c.sh;
  }
}

TEST(TabCaption, IsCutAt80CharactersAndDoublesAmpersands) {
  const std::string hundred(100, 'x');
  EXPECT_EQ(tools::TabCaptionFor(hundred), " " + std::string(80, 'x') + " ... ");
  EXPECT_EQ(tools::TabCaptionFor(std::string(80, 'y')), " " + std::string(80, 'y') + " ");
  EXPECT_EQ(tools::TabCaptionFor("Tom & Jerry"), " Tom && Jerry ");
  // 81 two-byte characters: cut after the 80th character, not inside one.
  std::string accents;
  for (int i = 0; i < 81; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(tools::TabCaptionFor(accents), " " + accents.substr(0, 160) + " ... ");
}

TEST(KeyRouting, GdkKeysBecomeTheKeysTheRoutingTellsApart) {
  using tools::Key;
  const struct {
    unsigned keyval;
    Key key;
  } cases[] = {
      {GDK_KEY_Return, Key::Enter}, {GDK_KEY_KP_Enter, Key::Enter}, {GDK_KEY_space, Key::Space},
      {GDK_KEY_Tab, Key::Tab},      {GDK_KEY_ISO_Left_Tab, Key::Tab}, {GDK_KEY_Escape, Key::Escape},
      {GDK_KEY_F9, Key::F9},        {GDK_KEY_Down, Key::Other},     {GDK_KEY_a, Key::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(app::KeyFromKeyval(c.keyval), c.key) << c.keyval;
}

}  // namespace
