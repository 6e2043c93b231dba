// Closing the program saves the session; the next start restores scroll positions once.
#include "tools/session.h"
#include "support/close_window.h"
#include "support/engine_fixture.h"
#include "support/http_server.h"

namespace {

using testsupport::CloseWindow;
using testsupport::EngineWindowTest;
using testsupport::WaitUntil;

using utiltest::SplitCrLf;

// Separator between the fields of each session line, as the lines built below show.
const std::string kDot = "\xC2\xB7";

// Gives -99 when the script returns nothing, a value no real scroll position takes.
int ScrollTop(app::MainWindow& form) {
  return util::StrToIntDef(
      form.CurrentBrowser()->RunScript("String(document.scrollingElement.scrollTop)").value_or(""), -99);
}

TEST_F(EngineWindowTest, ThreeShownTabsGiveOneHundredAndOneLinesWithTheirLinesInPlace) {
  const std::string one = Page("one.html", "One");
  // The file holds a header line with an address and window geometry, then tab lines of address,
  // title and scroll; slots 3 and 4 are blank.
  utiltest::WriteBytes(dir / "kxbrowser.url", "x" + kDot + "10,10,800,600\r\nfile://" + one + kDot +
                                                  "One" + kDot + "0\r\nhttp://two.test/" + kDot +
                                                  "Two" + kDot + "0\r\n\r\n\r\nhttp://five.test/" +
                                                  kDot + "Five" + kDot + "7");
  app::MainWindow& form = Start({"file://" + one});
  ASSERT_TRUE(WaitUntil([&] { return form.get_title() == "KX Browser - One"; }));
  ASSERT_TRUE(CloseWindow(form));

  const std::string text = utiltest::ReadBytes(dir / "kxbrowser.url");
  const auto lines = SplitCrLf(text);
  ASSERT_EQ(lines.size(), 101u);
  EXPECT_EQ(lines[0].substr(0, lines[0].find(kDot)), "file://" + one);
  EXPECT_EQ(lines[1], "file://" + one + kDot + "One" + kDot + "0");
  EXPECT_EQ(lines[2], "http://two.test/" + kDot + "Two" + kDot + "0");  // never loaded: 0
  // Five's stored scroll of 7 is written back as 0 as well.
  EXPECT_EQ(lines[5], "http://five.test/" + kDot + "Five" + kDot + "0");
  for (int n : {3, 4, 6, 100}) EXPECT_EQ(lines[n], "") << n;
}

TEST_F(EngineWindowTest, ATitleHoldingTheSeparatorComesBackCutWithNoScrollPosition) {
  const std::string page = dir / "dot.html";
  utiltest::WriteBytes(page, "<html><head><meta charset='utf-8'><title>Before" + kDot +
                                 "After</title></head><body>dot</body></html>");
  app::MainWindow& form = Start({page});
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Before" + kDot + "After"; }));
  ASSERT_TRUE(CloseWindow(form));
  // The separator inside the title splits the saved line, so the title comes back as "Before" and
  // the scroll as -1, the value for none.
  const tools::Session session = tools::ParseSession(utiltest::ReadBytes(dir / "kxbrowser.url"));
  ASSERT_EQ(session.tabs.size(), 1u);
  EXPECT_EQ(session.tabs[0].title, "Before");
  EXPECT_EQ(session.tabs[0].scroll, -1);
}

TEST_F(EngineWindowTest, ARestoredTabScrolledTo1200IsShownThereOnceAfterLoading) {
  const std::string page =
      Page("long.html", "Long", "<div style='height:6000px;background:linear-gradient(red,blue)'></div>");
  utiltest::WriteBytes(dir / "kxbrowser.url", "file://" + page + kDot + "0,0,800,600\r\nfile://" +
                                                  page + kDot + "Long" + kDot + "1200");
  app::MainWindow& form = Start({"file://" + page});
  // SavedScroll holds the 1200 read from the file until the page has loaded and been scrolled
  // there.
  ASSERT_EQ(form.TabAt(1).SavedScroll(), 1200);
  EXPECT_TRUE(WaitUntil([&] { return form.TabAt(1).SavedScroll() == -1; }));  // restored and forgotten
  EXPECT_EQ(ScrollTop(form), 1200);

  form.CurrentBrowser()->RunScript("window.scrollTo(0, 300)");
  // The user scrolls to 300 and the restore timer is then started by hand; it must not scroll
  // back, since the saved value was used once and cleared.
  form.Clock().ScrollRestoreTimer.Start();
  ASSERT_TRUE(WaitUntil([&] { return !form.Clock().ScrollRestoreTimer.Enabled(); }));
  EXPECT_EQ(ScrollTop(form), 300);  // not restored a second time

  ASSERT_TRUE(CloseWindow(form));
  const tools::Session session = tools::ParseSession(utiltest::ReadBytes(dir / "kxbrowser.url"));
  ASSERT_EQ(session.tabs.size(), 1u);
  // Closing saves the live position, 300, not the 1200 read at start.
  EXPECT_EQ(session.tabs[0].scroll, 300);
}

}  // namespace

namespace {

TEST_F(EngineWindowTest, ATabClosedWithThePageStillLoadingKeepsItsAddressInTheSession) {
  testsupport::HttpServer server;
  // The /slow route is set up so its page is still loading when the window closes; the second tab
  // must still be saved with the address it was asked to load.
  server.Route("/slow", {200, "text/html", "<title>Slow</title>at last", 20000, {}});
  app::MainWindow& form = Start({Page("first.html", "First")});
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "First"; }));
  form.OpenInNewTab(server.Url("/slow"));
  ASSERT_TRUE(CloseWindow(form));
  const tools::Session session = tools::ParseSession(utiltest::ReadBytes(dir / "kxbrowser.url"));
  ASSERT_EQ(session.tabs.size(), 2u);
  EXPECT_EQ(session.tabs[1].url, server.Url("/slow"));
}

}  // namespace
