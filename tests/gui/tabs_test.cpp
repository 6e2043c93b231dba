// Tab slots with fake browsers: captions, events of background tabs, new windows, closing and
// re-opening, and the session restored at start-up.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tools/session.h"
#include "support/close_window.h"
#include "support/gui_fixture.h"
#include "support/wait_until.h"
#include "support/widget_click.h"
#include "util/files.h"

namespace {

using testsupport::CloseWindow;
using testsupport::MainWindowTest;

TEST_F(MainWindowTest, TitleOfABackgroundTabChangesOnlyItsOwnCaption) {
  app::MainWindow& form = Start();
  form.OpenInNewTab("http://second.test/");
  ASSERT_EQ(form.ActiveSlot(), 2);
  // Slot 2 is active, so its completed load and title drive the window title and address box; slot
  // 1 then changes its title while in the background.
  browsers[2].RaiseComplete("http://second.test/");
  browsers[2].RaiseTitle("Second");
  browsers[1].location = "http://start.test/";
  browsers[1].RaiseTitle("First & Foremost");

  // Caption doubles the ampersand and adds padding, the label shows one ampersand, and Title keeps
  // the raw text.
  EXPECT_EQ(form.TabAt(1).Caption(), " First && Foremost ");
  EXPECT_EQ(form.TabAt(1).LabelText(), " First & Foremost ");
  EXPECT_EQ(form.TabAt(1).Title(), "First & Foremost");
  // The background title must not reach the window title or the address box, which still show slot
  // 2.
  EXPECT_EQ(form.get_title(), "KX Browser - Second");
  EXPECT_EQ(form.Ui().AddressBox.get_entry()->get_text(), "http://second.test/");
}

TEST_F(MainWindowTest, StatusTextOfAnyTabShowsInTheStatusBar) {
  app::MainWindow& form = Start();
  form.OpenInNewTab("http://second.test/");
  // Slot 2 is active, yet the status of background slot 1 still reaches the bar.
  browsers[1].RaiseStatus("http://link.test/");
  // A GTK status bar keeps its text in a label that is the first child of its message area.
  auto* area = dynamic_cast<Gtk::Container*>(form.Ui().StatusBar.get_message_area());
  ASSERT_NE(area, nullptr);
  auto* label = dynamic_cast<Gtk::Label*>(area->get_children().at(0));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->get_text(), "http://link.test/");
}

TEST_F(MainWindowTest, NewWindowOpensInTheLowestHiddenSlotOrSlotOneWhenAllAreShown) {
  app::MainWindow& form = Start();
  // Only slot 1 is shown, so the new window takes slot 2, the lowest hidden slot, and makes it
  // active.
  EXPECT_EQ(browsers[1].RaiseNewWindow(), &browsers[2]);
  EXPECT_EQ(form.ActiveSlot(), 2);
  // Fills every remaining slot; the next check expects 100 shown.
  for (int n = 3; n <= tools::kSlotCount; ++n) form.NewTab();
  ASSERT_EQ(ShownSlots(form).size(), 100u);
  // With no slot hidden, the new window reuses slot 1 whichever slot asked (57 here) and activates
  // it.
  EXPECT_EQ(browsers[57].RaiseNewWindow(), &browsers[1]);
  EXPECT_EQ(form.ActiveSlot(), 1);
  EXPECT_EQ(form.CurrentBrowser(), &browsers[1]);
}

TEST_F(MainWindowTest, ClosingMovesToTheNextTabAndReopeningBringsTheLowestBack) {
  app::MainWindow& form = Start();
  form.OpenInNewTab("http://two.test/");
  form.OpenInNewTab("http://three.test/");
  browsers[2].RaiseComplete("http://two.test/");
  browsers[2].RaiseTitle("Two");
  form.NewTab();  // slot 4
  ASSERT_EQ(ShownSlots(form), (std::vector<int>{1, 2, 3, 4}));

  // Page index is slot minus one.
  form.Ui().Pages.set_current_page(1);  // slot 2, as if picked
  ASSERT_EQ(form.ActiveSlot(), 2);
  ASSERT_TRUE(form.CloseCurrentTab());
  // Closing slot 2 moves to the next shown slot on its right, 3.
  EXPECT_EQ(form.ActiveSlot(), 3);
  EXPECT_EQ(ShownSlots(form), (std::vector<int>{1, 3, 4}));

  // Index 3 is still slot 4 with slot 2 hidden, so hidden slots keep their pages.
  form.Ui().Pages.set_current_page(3);  // slot 4, the last
  ASSERT_TRUE(form.CloseCurrentTab());
  // Slot 4 has no shown slot to its right, so closing it moves back to 3.
  EXPECT_EQ(form.ActiveSlot(), 3);

  // Cleared so that the check below can show the reopen caused no browser call.
  browsers[2].calls.clear();
  // Slots 2 and 4 are closed; the lowest, 2, returns with its title and address as they were.
  form.ReopenLowestClosedTab();
  EXPECT_EQ(form.ActiveSlot(), 2);
  EXPECT_EQ(form.TabAt(2).Title(), "Two");
  EXPECT_EQ(form.Ui().AddressBox.get_entry()->get_text(), "http://two.test/");
  EXPECT_TRUE(browsers[2].calls.empty());  // its page was kept, nothing reloads
  // With 2 shown again, the lowest closed slot is 4.
  form.ReopenLowestClosedTab();
  EXPECT_EQ(form.ActiveSlot(), 4);
}

TEST_F(MainWindowTest, TheOnlyTabCannotBeClosedAndAPageCloseNeverEndsTheProgram) {
  app::MainWindow& form = Start();
  // False means the close was refused.
  EXPECT_FALSE(form.CloseCurrentTab());
  // The page asking to close the only tab leaves it shown.
  browsers[1].signal_close_request().emit(browsers[1]);
  EXPECT_EQ(ShownSlots(form), std::vector<int>{1});

  form.OpenInNewTab("http://popup.test/");
  form.OpenInNewTab("http://third.test/");
  // Slot 3 is active, so closing background slot 2 leaves 3 active.
  browsers[2].signal_close_request().emit(browsers[2]);  // a background page closes only its own tab
  EXPECT_EQ(ShownSlots(form), (std::vector<int>{1, 3}));
  EXPECT_EQ(form.ActiveSlot(), 3);
}

// Runs the main loop until the strip has placed the tab of a slot and nothing else is pending.
void SettleStrip(app::MainWindow& form, int slot) {
  Gtk::Widget& tab = form.Ui().Tabs.TabWidget(slot);
  // Unlike the strip test's wait, this one does not require the tab's x position.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return tab.get_mapped() && !g_main_context_pending(nullptr); }, 10000));
}

TEST_F(MainWindowTest, TheStripBelowThePagesShowsTheShownTabsAndClicksSwitchBetweenThem) {
  app::MainWindow& form = Start();
  form.OpenInNewTab("http://second.test/");
  // With no title, the caption falls back to the address, as checked below.
  browsers[2].RaiseComplete("http://second.test/");  // a page without a title
  form.OpenInNewTab("http://third.test/");
  browsers[3].RaiseComplete("http://third.test/");
  browsers[3].RaiseTitle(std::string(90, 'T'));
  app::TabStrip& strip = form.Ui().Tabs;
  SettleStrip(form, 3);

  EXPECT_FALSE(strip.Shown(4));
  EXPECT_EQ(strip.Caption(2), " http://second.test/ ");
  // The 90-character title is cut to 80 characters followed by " ... ".
  EXPECT_EQ(strip.Caption(3), " " + std::string(80, 'T') + " ... ");
  int pages_bottom = 0, strip_top = 0, unused = 0;
  // The point at the pages' full height is their bottom edge, translated into window coordinates.
  form.Ui().Pages.translate_coordinates(form, 0, form.Ui().Pages.get_allocated_height(), unused,
                                        pages_bottom);
  strip.translate_coordinates(form, 0, 0, unused, strip_top);
  EXPECT_LE(pages_bottom, strip_top) << "the tabs are below the pages";
  // The hint is the strip's own, never the page's.
  EXPECT_EQ(strip.get_tooltip_text(), "Right-Click for New Tab");
  // Neither page container carries a tooltip.
  EXPECT_FALSE(form.Ui().Pages.get_has_tooltip());
  EXPECT_FALSE(form.Ui().PageArea.get_has_tooltip());

  testsupport::ClickAt(strip.TabWidget(1), strip, 1);
  EXPECT_EQ(form.ActiveSlot(), 1);
  EXPECT_EQ(form.CurrentBrowser(), &browsers[1]);
  EXPECT_EQ(form.Ui().AddressBox.get_entry()->get_text(), form.TabAt(1).Url());
  EXPECT_TRUE(form.TabAt(1).Highlighted());
  EXPECT_FALSE(form.TabAt(3).Highlighted());
  // Clicking tab 1 also marks its widget selected.
  EXPECT_TRUE(strip.TabWidget(1).get_state_flags() & Gtk::STATE_FLAG_SELECTED);

  // A right-click on any tab, here slot 2, opens the lowest hidden slot, 4, on the home page
  // rather than slot 2's page.
  testsupport::ClickAt(strip.TabWidget(2), strip, 3);  // right-click: a new tab on the home page
  EXPECT_EQ(form.ActiveSlot(), 4);
  EXPECT_EQ(browsers[4].calls, std::vector<std::string>{"GoHome"});
  EXPECT_TRUE(strip.Shown(4));

  form.CloseCurrentTab();
  // Closing slot 4 hides its tab in the strip too.
  EXPECT_FALSE(strip.Shown(4));
}

TEST_F(MainWindowTest, SessionRestoresGeometryAndTabsAndTheMatchingTabLoads) {
  // Separates the fields of each session line.
  const std::string dot = "\xC2\xB7";
  // The first line holds an address and the geometry as top, left, width, height; each later line
  // fills the next slot with address, title and a number. The blank line leaves slot 3 hidden, and
  // slot 2, the tab whose address matches the first line, becomes active.
  util::WriteTextFile(ProgramFile(".url"),
                      "http://b.test/" + dot + "40,30,900,500\r\n" +
                          "http://a.test/" + dot + "Page A" + dot + "0\r\n" +
                          "http://b.test/" + dot + "Page B" + dot + "120\r\n\r\n" +
                          "http://d.test/" + dot + "Page D" + dot + "-1");
  app::MainWindow& form = Start({});
  EXPECT_EQ(ShownSlots(form), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(form.TabAt(1).Caption(), " Page A ");
  EXPECT_EQ(form.TabAt(4).Caption(), " Page D ");
  // Slot 2's address matches the first line, so it is the active slot and the only one loaded at
  // start.
  EXPECT_EQ(form.ActiveSlot(), 2);
  EXPECT_EQ(form.CurrentBrowser(), &browsers[2]);
  EXPECT_EQ(browsers[2].Navigations(), std::vector<std::string>{"http://b.test/"});
  EXPECT_TRUE(browsers[1].Navigations().empty());  // loads when first picked
  int left = 0, top = 0, width = 0, height = 0;
  form.get_position(left, top);
  form.get_size(width, height);
  // Saved "40,30" is read as top 40 and left 30.
  EXPECT_EQ(std::vector<int>({left, top, width, height}), std::vector<int>({30, 40, 900, 500}));

  // The blank line left slot 3 hidden, so it is the lowest free slot.
  form.NewTab();  // the next new tab takes the hidden slot 3
  EXPECT_EQ(form.ActiveSlot(), 3);
  form.Ui().Pages.set_current_page(0);
  // Picking slot 1 for the first time loads its saved address.
  EXPECT_EQ(browsers[1].Navigations(), std::vector<std::string>{"http://a.test/"});
}

TEST_F(MainWindowTest, ASessionFileThatCouldNotBeReadIsNotReplacedAtClose) {
  const std::string dot = "\xC2\xB7";
  // The exact bytes of the file, compared after the close to prove it was left untouched.
  const std::string theirs = "home" + dot + "0,0,640,480\r\nhttp://theirs.test/" + dot + "T" + dot + "0";
  utiltest::WriteBytes(ProgramFile(".url"), theirs);
  // Root reads every file: for root the file is another user's; for others it is unreadable.
  if (::geteuid() == 0) {
    // Root can read any file, so the file is given to an owner other than root with owner-only
    // access; for anyone else, mode 0 makes it unreadable.
    ASSERT_EQ(::chown(ProgramFile(".url").c_str(), 4242, 4242), 0);
    ::chmod(ProgramFile(".url").c_str(), 0600);
  } else {
    ::chmod(ProgramFile(".url").c_str(), 0);
  }
  // A leftover file next to the session file; start-up is expected to delete it.
  utiltest::WriteBytes(ProgramFile(".url") + ".Ab12Cd", "a save cut short by a kill");
  app::MainWindow& form = Start({"http://mine.test/"});
  EXPECT_FALSE(std::filesystem::exists(ProgramFile(".url") + ".Ab12Cd")) << "stale file removed";
  // The session that could not be read must not be overwritten.
  EXPECT_FALSE(form.Session().MayReplace());
  ASSERT_TRUE(CloseWindow(form));
  ::chmod(ProgramFile(".url").c_str(), 0600);
  EXPECT_EQ(utiltest::ReadBytes(ProgramFile(".url")), theirs);
}

TEST_F(MainWindowTest, TheSessionIsSavedWhileRunningOnLoadsTitlesAndClosedTabsButNotAfterTheClose) {
  app::MainWindow& form = Start();
  // The addresses and titles of the shown tabs, as the session file holds them now.
  const auto saved = [this] {
    // Re-reads and parses the session file on each call, giving "slot url title;" per shown tab.
    std::string tabs;
    for (const tools::SessionTab& tab : tools::ParseSession(util::ReadTextFile(ProgramFile(".url"))).tabs) {
      tabs += std::to_string(tab.slot) + " " + tab.url + " " + tab.title + ";";
    }
    return tabs;
  };
  form.OpenInNewTab("http://second.test/");
  // Saves happen some time after a change, so the file is polled until slot 2 appears.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return saved().find("2 ") != std::string::npos; }))
      << saved();
  browsers[2].RaiseComplete("http://second.test/");
  browsers[2].RaiseTitle("Second");
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] { return saved().find("2 http://second.test/ Second;") != std::string::npos; }))
      << saved();

  // Closing slot 2 should drop its address from the next save.
  ASSERT_TRUE(form.CloseCurrentTab());
  EXPECT_TRUE(testsupport::WaitUntil([&] { return saved().find("second") == std::string::npos; }))
      << saved();

  // Once the window has agreed to close, only the close's own save writes the file.
  ASSERT_TRUE(CloseWindow(form));
  // The file as the close's save left it; any later difference would be a save after the close.
  const std::string at_close = utiltest::ReadBytes(ProgramFile(".url"));
  browsers[1].RaiseComplete("http://later.test/");
  browsers[1].RaiseTitle("Later");
  // A save would come within a second (the most it waits); none does.
  EXPECT_FALSE(testsupport::WaitUntil(
      [&] { return utiltest::ReadBytes(ProgramFile(".url")) != at_close; }, 1500));
}

// A saved geometry off the screen or larger than it is brought inside the work area (the whole
// screen here, 1280 x 1024), and the window's bars never ask for more than a small screen's width.
TEST_F(MainWindowTest, RestoredGeometryFitsTheWorkAreaAndTheBarsFitASmallScreen) {
  const std::string dot = "\xC2\xB7";
  struct Case {
    const char* saved;  // top, left, width, height
    std::vector<int> expected;  // left, top, width, height
  };
  // Case one, left -679 and top -112, is moved to 0,0 and its height raised from 144 to 240. Case
  // two is cut to the 1280 x 1024 screen. Case three, left 1200 and top 900, is moved up to 724
  // (1024 - 300) and gets the width sentinel 0.
  for (const Case& c : {Case{"-112,-679,755,144", {0, 0, 755, 240}},
                        Case{"0,0,32767,32767", {0, 0, 1280, 1024}},
                        Case{"900,1200,300,300", {0, 724, 0, 300}}}) {
    util::WriteTextFile(ProgramFile(".url"), "http://a.test/" + dot + c.saved + "\r\n" +
                                                 "http://a.test/" + dot + "Page A" + dot + "0");
    app::MainWindow& form = Start({});
    int left = 0, top = 0, width = 0, height = 0;
    form.get_position(left, top);
    form.get_size(width, height);
    int minimum = 0, natural = 0;
    form.get_preferred_width(minimum, natural);
    EXPECT_LE(minimum, 640) << "the window cannot shrink to a small screen";
    std::vector<int> expected = c.expected;
    // Width 0 means the window's minimum width at the right edge; a minimum of 600 would give
    // width 600 and left 680.
    if (expected[2] == 0) {  // as narrow as the window goes, at the right edge
      expected[2] = minimum;
      expected[0] = 1280 - minimum;
    }
    EXPECT_EQ(std::vector<int>({left, top, width, height}), expected) << c.saved;
    EXPECT_LE(left + width, 1280) << c.saved;
    EXPECT_LE(top + height, 1024) << c.saved;
  }
}

TEST_F(MainWindowTest, AFailedLoadTakesItsAddressAsTitleInTheTabTheCaptionAndTheSession) {
  app::MainWindow& form = Start();
  browsers[1].RaiseComplete("http://start.test/");
  browsers[1].RaiseTitle("Old Title");
  // A load error set before the load completes makes the completion a failed load.
  browsers[1].load_error = "Unknown host";
  browsers[1].RaiseComplete("http://unknown.test/");
  // The failed address replaces the old title everywhere, the window title included.
  EXPECT_EQ(form.TabAt(1).Title(), "http://unknown.test/");
  EXPECT_EQ(form.Ui().Tabs.Caption(1), " http://unknown.test/ ");
  EXPECT_EQ(form.get_title(), "KX Browser - http://unknown.test/");
  ASSERT_TRUE(CloseWindow(form));
  const std::string session = utiltest::ReadBytes(ProgramFile(".url"));
  EXPECT_NE(session.find("http://unknown.test/"), std::string::npos) << session;
  // The old title must not linger in the saved session.
  EXPECT_EQ(session.find("Old Title"), std::string::npos) << session;
}

TEST_F(MainWindowTest, GarbageSessionAndAddressFilesStartNormally) {
  // The length is passed so the embedded NUL bytes are written too.
  util::WriteTextFile(ProgramFile(".url"), std::string("\xFF\xB7\x00\r\n\xB7\xB7x\xB7\xB7", 11));
  util::WriteTextFile(ProgramFile(".qwd"), std::string("\x00\x01\xFE\r\n", 5));
  app::MainWindow& form = Start({"http://start.test/"});
  EXPECT_FALSE(ShownSlots(form).empty());
  // Unreadable files must start without any message to the user.
  EXPECT_TRUE(presenter.messages.empty());
}

}  // namespace
