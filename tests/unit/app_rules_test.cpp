// Rules of the main window that need no widgets: typed addresses, key routing and the session
// file reader.
#include <gtest/gtest.h>

#include "tools/key_routing.h"
#include "tools/session.h"
#include "util/typed_address.h"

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
    EXPECT_EQ(util::AddressFromTypedText(c.typed, search), c.address) << c.typed;
  }
}

// Each case builds one key or wheel event from a default KeyEventInfo and sets only the flags the
// case names.
TEST(KeyRouting, FollowsTheFocusAndTheKey) {
  using tools::KeyRoute;
  struct Case {
    const char* what;
    tools::KeyEventInfo event;
    KeyRoute route;
  };
  using tools::Key;
  // A key-down event for one key, with every focus flag left at its default.
  auto key = [](Key pressed) {
    tools::KeyEventInfo e;
    e.key_down = true;
    e.key = pressed;
    return e;
  };
  // Takes a copy, applies one change and returns it, so the changes can be nested and the shared
  // wheel event stays untouched.
  auto with = [](tools::KeyEventInfo e, auto change) {
    change(e);
    return e;
  };
  const auto on_button = [](tools::KeyEventInfo& e) { e.button_focused = true; };
  const auto in_text = [](tools::KeyEventInfo& e) { e.text_field_focused = true; };
  const auto in_dialog = [](tools::KeyEventInfo& e) { e.script_dialog_open = true; };
  tools::KeyEventInfo wheel;
  wheel.wheel = true;
  // A focused button passes arrows, the wheel, Enter and F9 on to the page, but keeps Tab, Escape
  // and Space. An open prompt, text display or script dialog leaves every key alone.
  const Case cases[] = {
      {"arrow on a button", with(key(Key::Other), on_button), KeyRoute::ForwardToPage},
      {"wheel on a button", with(wheel, on_button), KeyRoute::ForwardToPage},
      {"wheel elsewhere", wheel, KeyRoute::Leave},
      {"arrow in the page", key(Key::Other), KeyRoute::Leave},
      {"tab on a button", with(key(Key::Tab), on_button), KeyRoute::Leave},
      {"esc on a button", with(key(Key::Escape), on_button), KeyRoute::Leave},
      {"space on a button", with(key(Key::Space), on_button), KeyRoute::Leave},
      {"enter on a button", with(key(Key::Enter), on_button), KeyRoute::ForwardAsCharacter},
      {"space in the address box", with(key(Key::Space), in_text), KeyRoute::ForwardAsCharacter},
      {"enter in the address box", with(key(Key::Enter), in_text), KeyRoute::Leave},
      {"enter in the page", key(Key::Enter), KeyRoute::ForwardAsCharacter},
      {"enter on the exempt site",
       with(key(Key::Enter), [](auto& e) { e.address_text = "https://www.FaceBook.com/x"; }),
       KeyRoute::Leave},
      {"F9 in the page", key(Key::F9), KeyRoute::StartStrings},
      {"F9 in the address box", with(key(Key::F9), in_text), KeyRoute::StartStrings},
      {"F9 on a button", with(key(Key::F9), on_button), KeyRoute::ForwardToPage},
      {"prompt open", with(key(Key::F9), [](auto& e) { e.prompt_visible = true; }),
       KeyRoute::Leave},
      {"text display open",
       with(with(key(Key::Other), on_button), [](auto& e) { e.text_display_visible = true; }),
       KeyRoute::Leave},
      // The page's own alert, confirm or prompt takes its keys as typed.
      {"space in a script dialog", with(key(Key::Space), in_dialog), KeyRoute::Leave},
      {"enter in a script dialog", with(key(Key::Enter), in_dialog), KeyRoute::Leave},
      {"F9 in a script dialog", with(key(Key::F9), in_dialog), KeyRoute::Leave},
      {"wheel on a button, script dialog open", with(with(wheel, on_button), in_dialog),
       KeyRoute::Leave},
  };
  // The case name is printed with each failure to show which row broke.
  for (const Case& c : cases) EXPECT_EQ(tools::RouteKey(c.event), c.route) << c.what;
}

// The first line holds the address (trimmed) and the geometry as top, left, width, height. Each
// later line holds URL, title and scroll, split by the separator held in dot.
TEST(SessionFile, ReadsAddressGeometryAndTabLines) {
  const std::string dot = "\xC2\xB7";
  std::string text = " last.test " + dot + "5,20,800,600\r\n" + "http://a.test/" + dot + "A" + dot +
                     "120\r\n" + "http://b.test/" + dot + "B & co" + dot + "x\r\n\r\n" +
                     "http://d.test/" + dot + "D" + dot + "0";
  // The blank line yields no tab, yet still counts: the tab after it gets slot 4, matching its
  // line number.
  const tools::Session session = tools::ParseSession(text);
  EXPECT_EQ(session.address, "last.test");
  EXPECT_EQ(session.geometry.top, 5);
  EXPECT_EQ(session.geometry.left, 20);
  EXPECT_EQ(session.geometry.width, 800);
  EXPECT_EQ(session.geometry.height, 600);
  ASSERT_EQ(session.tabs.size(), 3u);
  EXPECT_EQ(session.tabs[0].slot, 1);
  EXPECT_EQ(session.tabs[0].scroll, 120);
  EXPECT_EQ(session.tabs[1].title, "B & co");
  // A scroll that does not parse as an integer becomes -1, and the tab is kept.
  EXPECT_EQ(session.tabs[1].scroll, -1);  // not an integer
  EXPECT_EQ(session.tabs[2].slot, 4);
  EXPECT_EQ(session.tabs[2].scroll, 0);
}

// Geometry fields that are missing or not numbers are left empty one by one, while the others are
// still read.
TEST(SessionFile, ToleratesOldEncodingAndBadGeometryAndReadsAtMost100Tabs) {
  std::string text = "home\xB7" "1,x,,300";  // Windows-1252: the dot is the byte B7
  // 120 tab lines, so the check below shows that the cut comes at 100 and keeps the first hundred
  // in file order.
  for (int n = 1; n <= 120; ++n) text += "\r\nhttp://t" + std::to_string(n) + ".test/\xB7T\xE9\xB7" "1";
  const tools::Session session = tools::ParseSession(text);
  EXPECT_EQ(session.address, "home");
  EXPECT_EQ(session.geometry.top, 1);
  EXPECT_FALSE(session.geometry.left.has_value());
  EXPECT_FALSE(session.geometry.width.has_value());
  EXPECT_EQ(session.geometry.height, 300);
  ASSERT_EQ(session.tabs.size(), 100u);
  EXPECT_EQ(session.tabs[99].url, "http://t100.test/");
  // The title's single old-encoding byte comes back as two UTF-8 bytes.
  EXPECT_EQ(session.tabs[0].title, "T\xC3\xA9");
}

// Lone separators, an embedded NUL, a cut-off multi-byte sequence, only line breaks and empty text
// must each parse without crashing.
TEST(SessionFile, AnyBytesGiveASessionWithoutCrashing) {
  for (const std::string& text : {std::string("\xB7\xB7\xB7"), std::string("\0\r\n\xB7", 4),
                                 std::string("\xC2"), std::string("\r\n\r\n"), std::string()}) {
    const tools::Session session = tools::ParseSession(text);
    // The only property checked is the tab limit; the fields of such sessions are not tested.
    EXPECT_LE(session.tabs.size(), 100u);
  }
}

}  // namespace
