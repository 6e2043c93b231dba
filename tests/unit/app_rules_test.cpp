// Rules of the main window that need no widgets: typed addresses, key routing, window size,
// tab captions and the session file reader.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "app/key_filter.h"
#include "app/session.h"
#include "app/window_geometry.h"
#include "host/typed_address.h"
#include "tools/tab_slots.h"

namespace {

TEST(TypedAddress, BecomesAnAddressToLoad) {
  const std::string search = "http://search.test/search?q=";
  const struct {
    const char* typed;
    const char* address;
  } cases[] = {
      {"http://example.com/a b", "http://example.com/a b"},
      {"about:blank", "about:blank"},
      {"www.example.com", "http://www.example.com"},
      {"  example.org/path?x=1 ", "http://example.org/path?x=1"},
      {"localhost:8080/x", "http://localhost:8080/x"},
      {"127.0.0.1", "http://127.0.0.1"},
      {"/tmp/a page.html", "file:///tmp/a%20page.html"},
      {"two words", "http://search.test/search?q=two%20words"},
      {"plainword", "http://search.test/search?q=plainword"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::AddressFromTypedText(c.typed, search), c.address) << c.typed;
  }
}

TEST(KeyRouting, FollowsTheFocusAndTheKey) {
  using app::KeyRoute;
  struct Case {
    const char* what;
    app::KeyEventInfo event;
    KeyRoute route;
  };
  auto key = [](unsigned keyval) {
    app::KeyEventInfo e;
    e.key_down = true;
    e.keyval = keyval;
    return e;
  };
  auto with = [](app::KeyEventInfo e, auto change) {
    change(e);
    return e;
  };
  const auto on_button = [](app::KeyEventInfo& e) { e.button_focused = true; };
  const auto in_text = [](app::KeyEventInfo& e) { e.text_field_focused = true; };
  app::KeyEventInfo wheel;
  wheel.wheel = true;
  const Case cases[] = {
      {"arrow on a button", with(key(GDK_KEY_Down), on_button), KeyRoute::ForwardToPage},
      {"wheel on a button", with(wheel, on_button), KeyRoute::ForwardToPage},
      {"wheel elsewhere", wheel, KeyRoute::Leave},
      {"arrow in the page", key(GDK_KEY_Down), KeyRoute::Leave},
      {"tab on a button", with(key(GDK_KEY_Tab), on_button), KeyRoute::Leave},
      {"esc on a button", with(key(GDK_KEY_Escape), on_button), KeyRoute::Leave},
      {"space on a button", with(key(GDK_KEY_space), on_button), KeyRoute::Leave},
      {"enter on a button", with(key(GDK_KEY_Return), on_button), KeyRoute::ForwardAsCharacter},
      {"space in the address box", with(key(GDK_KEY_space), in_text), KeyRoute::ForwardAsCharacter},
      {"enter in the address box", with(key(GDK_KEY_Return), in_text), KeyRoute::Leave},
      {"enter in the page", key(GDK_KEY_Return), KeyRoute::ForwardAsCharacter},
      {"enter on the exempt site",
       with(key(GDK_KEY_Return), [](auto& e) { e.address_text = "https://www.FaceBook.com/x"; }),
       KeyRoute::Leave},
      {"F9 in the page", key(GDK_KEY_F9), KeyRoute::StartStrings},
      {"F9 in the address box", with(key(GDK_KEY_F9), in_text), KeyRoute::StartStrings},
      {"F9 on a button", with(key(GDK_KEY_F9), on_button), KeyRoute::ForwardToPage},
      {"prompt open", with(key(GDK_KEY_F9), [](auto& e) { e.prompt_visible = true; }),
       KeyRoute::Leave},
      {"text display open",
       with(with(key(GDK_KEY_Down), on_button), [](auto& e) { e.text_display_visible = true; }),
       KeyRoute::Leave},
  };
  for (const Case& c : cases) EXPECT_EQ(app::RouteKey(c.event), c.route) << c.what;
}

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

TEST(SessionFile, ReadsAddressGeometryAndTabLines) {
  const std::string dot = "\xC2\xB7";
  std::string text = " last.test " + dot + "5,20,800,600\r\n" + "http://a.test/" + dot + "A" + dot +
                     "120\r\n" + "http://b.test/" + dot + "B & co" + dot + "x\r\n\r\n" +
                     "http://d.test/" + dot + "D" + dot + "0";
  const app::Session session = app::ParseSession(text);
  EXPECT_EQ(session.address, "last.test");
  EXPECT_EQ(session.geometry.top, 5);
  EXPECT_EQ(session.geometry.left, 20);
  EXPECT_EQ(session.geometry.width, 800);
  EXPECT_EQ(session.geometry.height, 600);
  ASSERT_EQ(session.tabs.size(), 3u);
  EXPECT_EQ(session.tabs[0].slot, 1);
  EXPECT_EQ(session.tabs[0].scroll, 120);
  EXPECT_EQ(session.tabs[1].title, "B & co");
  EXPECT_EQ(session.tabs[1].scroll, -1);  // not an integer
  EXPECT_EQ(session.tabs[2].slot, 4);
  EXPECT_EQ(session.tabs[2].scroll, 0);
}

TEST(SessionFile, ToleratesOldEncodingAndBadGeometryAndReadsAtMost100Tabs) {
  std::string text = "home\xB7" "1,x,,300";  // Windows-1252: the dot is the byte B7
  for (int n = 1; n <= 120; ++n) text += "\r\nhttp://t" + std::to_string(n) + ".test/\xB7T\xE9\xB7" "1";
  const app::Session session = app::ParseSession(text);
  EXPECT_EQ(session.address, "home");
  EXPECT_EQ(session.geometry.top, 1);
  EXPECT_FALSE(session.geometry.left.has_value());
  EXPECT_FALSE(session.geometry.width.has_value());
  EXPECT_EQ(session.geometry.height, 300);
  ASSERT_EQ(session.tabs.size(), 100u);
  EXPECT_EQ(session.tabs[99].url, "http://t100.test/");
  EXPECT_EQ(session.tabs[0].title, "T\xC3\xA9");
}

TEST(SessionFile, OneStrayByteChangesOnlyItsOwnLine) {
  const std::string dot = "\xC2\xB7";
  const std::string text = "home" + dot + "1,2,3,4\r\nhttp://a.test/p1" + dot + "A" + dot +
                           "5\r\nhttp://b.test/" + dot + "B\xFF" + dot + "6\r\nhttp://c.test/p3" +
                           dot + "C\xC3\xA9" + dot + "7";
  const app::Session session = app::ParseSession(text);
  ASSERT_EQ(session.tabs.size(), 3u);
  EXPECT_EQ(session.address, "home");
  EXPECT_EQ(session.tabs[0].url, "http://a.test/p1");
  EXPECT_EQ(session.tabs[0].title, "A");
  EXPECT_EQ(session.tabs[0].scroll, 5);
  EXPECT_EQ(session.tabs[1].url, "http://b.test/");
  EXPECT_EQ(session.tabs[1].title, "B\xC3\xBF");  // the stray byte read as Windows-1252
  EXPECT_EQ(session.tabs[2].url, "http://c.test/p3");
  EXPECT_EQ(session.tabs[2].title, "C\xC3\xA9");
  EXPECT_EQ(session.tabs[2].scroll, 7);
}

TEST(SessionFile, AnyBytesGiveASessionWithoutCrashing) {
  for (const std::string& text : {std::string("\xB7\xB7\xB7"), std::string("\0\r\n\xB7", 4),
                                 std::string("\xC2"), std::string("\r\n\r\n"), std::string()}) {
    const app::Session session = app::ParseSession(text);
    EXPECT_LE(session.tabs.size(), 100u);
  }
}

}  // namespace
