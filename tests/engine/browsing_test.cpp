// Browsing with the real engine: history entries, pages that open windows, the busy indicator.
#include "support/engine_fixture.h"
#include "support/http_server.h"
#include "support/page_click.h"
#include "app/find_bar.h"
#include "util/files.h"
#include "util/text.h"

namespace {

using testsupport::EngineWindowTest;
using testsupport::WaitUntil;

// Overlapping hits are counted too, since each search starts one past the previous hit: "aaa"
// holds "aa" twice.
int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(EngineWindowTest, ARealTitleRecordsOneHistoryEntry) {
  app::MainWindow& form = Start({Page("visit.html", "Visited & <Seen>")});
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Visited & <Seen>"; }));
  form.Ui().AddressBox.get_entry()->set_text(Page("other.html", "Other Page"));
  form.GoToTypedAddress();
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Other Page"; }));

  // Only one history entry names visit.html. Its title is stored with &, < and > escaped, so the
  // raw "<Seen>" must not appear anywhere.
  const std::string history = util::ReadTextFile(form.HistoryFile());
  EXPECT_EQ(Count(history, "visit.html\">"), 1) << history;
  EXPECT_NE(history.find("Visited &amp; &lt;Seen&gt;</A>"), std::string::npos) << history;
  EXPECT_EQ(history.find("<Seen>"), std::string::npos);
}

TEST_F(EngineWindowTest, AWindowOpenedByAPageGetsANewTabThatReachesItsOpener) {
  // The child page's script sets its title to report whether window.opener is set in the tab it
  // loads into.
  Page("child.html", "Child", "<script>document.title = window.opener ? 'Has Opener' : 'Alone';</script>");
  app::MainWindow& form = Start({Page("parent.html", "Parent")});
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Parent"; }));
  form.TabAt(1).Browser().RunScript("window.open('child.html'); 1");
  EXPECT_TRUE(WaitUntil([&] { return form.TabAt(2).Title() == "Has Opener"; }));
  // The opened window's tab becomes active in slot 2, while the opener's slot 1 stays shown.
  EXPECT_EQ(form.ActiveSlot(), 2);
  EXPECT_TRUE(form.SlotShown(1));
}

TEST_F(EngineWindowTest, AnExceptionInAnEngineEventHandlerBecomesAMessageAndBrowsingGoesOn) {
  app::MainWindow& form = Start({Page("first.html", "First")});
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "First"; }));
  // A second listener beside the window's; the window's handler runs first.
  form.TabAt(1).Browser().signal_title().connect([](host::BrowserControl&, const std::string& title) {
    if (title == "Second") throw std::runtime_error("The title handler failed");
  });
  form.TabAt(1).Browser().Navigate(Page("second.html", "Second"));
  ASSERT_TRUE(WaitUntil([&] { return !presenter.messages.empty(); }));
  EXPECT_EQ(presenter.messages[0].text, "The title handler failed");
  EXPECT_EQ(form.TabAt(1).Title(), "Second");
  form.TabAt(1).Browser().Navigate(Page("third.html", "Third"));
  EXPECT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Third"; }));
  // Exactly one message is expected: the third title does not throw, so a second message would
  // mean the failure repeated.
  EXPECT_EQ(presenter.messages.size(), 1u);
}

TEST_F(EngineWindowTest, WithAllHundredTabsShownALinkToANewWindowInSlotOneOpensInSlotOne) {
  // A session of 100 shown tabs; slot 1 is current and holds a link that opens a new window.
  Page("child.html", "Child");
  const std::string dot = "\xC2\xB7";
  const std::string first = Page("links.html", "Links",
                                 "<a id='link' href='child.html' target='_blank'>child</a>");
  // The first line pairs the first page with four numbers. Each later line gives one slot's page,
  // title and a 0, with fields joined by the dot and lines by CR LF.
  std::string session = first + dot + "10,10,800,600";
  for (int n = 1; n <= tools::kSlotCount; ++n) {
    // Slots from 2 onward name pages the test never writes. Slot 2's title given here is expected
    // back after the click.
    const std::string page = n == 1 ? first : dir / ("tab" + std::to_string(n) + ".html");
    session += "\r\n" + page + dot + "Tab " + std::to_string(n) + dot + "0";
  }
  utiltest::WriteBytes(dir / "kxbrowser.url", session);
  app::MainWindow& form = Start({});
  ASSERT_EQ(form.ActiveSlot(), 1);
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Links" && !form.TabAt(1).Browser().Busy(); }));

  ASSERT_TRUE(testsupport::ClickElement(form.TabAt(1).Browser(), "link"));
  // No hidden slot is left: the new window takes slot 1, which stays current.
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Child"; }));
  EXPECT_EQ(form.ActiveSlot(), 1);
  // Every slot is still shown and slot 2 keeps its session title, so the new window replaced slot
  // 1's page rather than hiding another tab.
  for (int n = 1; n <= tools::kSlotCount; ++n) EXPECT_TRUE(form.SlotShown(n)) << n;
  EXPECT_EQ(form.TabAt(2).Title(), "Tab 2");
  // The tab goes on working.
  form.TabAt(1).Browser().Navigate(Page("after.html", "After"));
  EXPECT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "After"; }));
  EXPECT_TRUE(presenter.messages.empty());
}

TEST_F(EngineWindowTest, AScriptClosingItsWindowClosesOnlyItsOwnTab) {
  Page("closer.html", "Closer", "");
  app::MainWindow& form = Start({Page("opener.html", "Opener")});
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Opener"; }));
  form.TabAt(1).Browser().RunScript("window.child = window.open('closer.html'); 1");
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(2).Title() == "Closer"; }));
  form.TabAt(2).Browser().RunScript("window.close(); 1");
  // Only slot 2 goes away: slot 1 stays shown and the main window stays visible, so a script close
  // ends one tab, not the program.
  EXPECT_TRUE(WaitUntil([&] { return !form.SlotShown(2); }));
  EXPECT_TRUE(form.SlotShown(1));
  EXPECT_TRUE(form.get_visible());
}

TEST_F(EngineWindowTest, StopIsEnabledOnlyWhileASlowPageLoads) {
  testsupport::HttpServer server;
  server.Route("/slow", {200, "text/html", "<title>Slow</title>done", 2500, {}});
  app::MainWindow& form = Start({server.Url("/slow")});
  EXPECT_TRUE(WaitUntil([&] { return form.Ui().StopButton.get_sensitive(); }));
  // While the page loads, the busy animation plays "blink"; once it is done it shows "unsure" and
  // stops moving.
  EXPECT_EQ(form.Ui().BusyAnimation.Clip(), "blink");
  EXPECT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Slow"; }));
  EXPECT_TRUE(WaitUntil([&] { return !form.Ui().StopButton.get_sensitive(); }));
  EXPECT_EQ(form.Ui().BusyAnimation.Clip(), "unsure");
  EXPECT_FALSE(form.Ui().BusyAnimation.Moving());
}

TEST_F(EngineWindowTest, OwnPagesShowWithoutRunningTheirScripts) {
  app::MainWindow& form = Start({Page("first.html", "First")});
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "First"; }));
  // The history file is overwritten with a script that would change the title, so the title shows
  // whether scripts ran when the program displays its own page.
  utiltest::WriteBytes(form.HistoryFile(),
                       "<html><head><title>History Page</title></head><body>"
                       "<script>document.title = 'Script Ran';</script></body></html>");
  form.ShowHistory();
  ASSERT_TRUE(WaitUntil([&] {
    return form.TabAt(1).Url().find("kxbrowser.html") != std::string::npos && !form.TabAt(1).Browser().Busy();
  }));
  // The page's own script did not run; the program itself can still read the page.
  EXPECT_EQ(form.TabAt(1).Browser().RunScript("document.title"), "History Page");
}

}  // namespace

namespace {

TEST_F(EngineWindowTest, FindAsYouTypeOnALongPageShowsTheFirstMatchAndTheCountOfTheNewestText) {
  std::string body;
  // Of the 3000 paragraphs, only paragraph 2900 holds "needle", so reaching it takes a long
  // scroll.
  for (int n = 1; n <= 3000; ++n) {
    body += "<p>filler line " + std::to_string(n) + (n == 2900 ? " needle" : "") + "</p>";
  }
  app::MainWindow& form = Start({Page("long.html", "Long", body)});
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Long"; }));
  form.LookUp().OpenFindBar();
  app::FindBar& bar = *form.LookUp().PageFindBar();
  const auto scrolled = [&] {
    return util::StrToIntDef(form.CurrentBrowser()->RunScript("String(scrollY)").value_or(""), 0);
  };

  bar.Text.set_text("filler");
  // A count above 1000 is shown as this capped text instead of an exact number.
  EXPECT_TRUE(WaitUntil([&] { return bar.Matches.get_text() == "More than 1000 matches"; }));
  // Typed one letter at a time: the page goes to the first match, and the count shown is the
  // newest text's, never one left over from a text typed before it.
  for (const std::string typed : {"n", "ne", "nee", "need", "needl", "needle"}) bar.Text.set_text(typed);
  // A scrollY above 20000 shows the page moved down to the match rather than staying near the top.
  EXPECT_TRUE(WaitUntil([&] { return scrolled() > 20000; })) << scrolled();
  EXPECT_TRUE(WaitUntil([&] { return bar.Matches.get_text() == "1 match"; })) << bar.Matches.get_text();
  // This wait is expected to time out: for the whole 1000 limit the count stays "1 match", so no
  // late result from an earlier text overwrites it.
  EXPECT_FALSE(WaitUntil([&] { return bar.Matches.get_text() != "1 match"; }, 1000))
      << bar.Matches.get_text();

  // One more letter leaves no match on the page.
  bar.Text.set_text("needles");
  EXPECT_TRUE(WaitUntil([&] { return bar.Matches.get_text() == "No matches"; }));
}

}  // namespace
