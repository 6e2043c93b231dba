// The main window with fake browsers: start-up, the address box, navigation and key routing.
#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "app/synthetic_input.h"
#include "support/gui_fixture.h"
#include "support/wait_until.h"
#include "tools/session.h"
#include "util/files.h"
#include "util/settings.h"

namespace {

using testsupport::MainWindowTest;

TEST_F(MainWindowTest, StartsWithEverySlotHiddenThenOpensTheStartAddressInSlotOne) {
  // The window is built directly, not through Start, so its state can be checked before the
  // start-up runs.
  form = std::make_unique<app::MainWindow>(browsers.Factory(), std::vector<std::string>{"a.test"});
  EXPECT_EQ(form->get_title(), "VE Dadad Uduzovu");
  EXPECT_TRUE(ShownSlots(*form).empty());
  // Tab captions default to "TabSheet" followed by the slot number.
  EXPECT_EQ(form->TabAt(37).Caption(), "TabSheet37");
  EXPECT_FALSE(form->Ui().StopButton.get_sensitive());
  EXPECT_TRUE(form->Ui().SilentCheck.get_active());
  // The start-up waits 200 ms on this timer. RunStartup below does the same work right away.
  EXPECT_EQ(form->Clock().StartupTimer.Interval(), 200);
  EXPECT_TRUE(form->Clock().StartupTimer.Enabled());

  // The start-up turns off its timer and shows slot 1 only. It sends slot 1 to the start address
  // in silent mode and sets the history and favourites files in the program folder.
  form->RunStartup();
  EXPECT_FALSE(form->Clock().StartupTimer.Enabled());
  EXPECT_EQ(ShownSlots(*form), std::vector<int>{1});
  EXPECT_EQ(browsers[1].Navigations(), std::vector<std::string>{"a.test"});
  EXPECT_EQ(form->CurrentBrowser(), &browsers[1]);
  EXPECT_EQ(form->FirstPage(), "a.test");
  EXPECT_TRUE(browsers[1].silent);
  EXPECT_EQ(form->HistoryFile(), dir / "kxbrowser.html");
  EXPECT_EQ(form->FavouritesFile(), dir / "KXFAVBRO.html");
}

// While the window waits for its start-up, slot 1's engine receives "Prepare" in the background,
// and no navigation happens yet. WaitUntil polls for up to 5000 ms.
TEST_F(MainWindowTest, SlotOnesEngineStartsWhileTheWindowWaitsForItsStartUp) {
  form = std::make_unique<app::MainWindow>(browsers.Factory(), std::vector<std::string>{"a.test"});
  const auto& calls = browsers[1].calls;
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return std::find(calls.begin(), calls.end(), "Prepare") != calls.end(); }, 5000));
  EXPECT_TRUE(browsers[1].Navigations().empty());
}

// An argument in braces is an unattended request. It starts once from idle instead of from the 200
// ms timer, and it never calls "Prepare". The window is never realized or mapped, yet its pages
// are still laid out at the window's size.
TEST_F(MainWindowTest, AnUnattendedRunStartsOnceWhenIdleAndIsLaidOutButNeverRealized) {
  form = std::make_unique<app::MainWindow>(
      browsers.Factory(),
      std::vector<std::string>{"{http://page.test/;0;0;;;" + (dir / "p.png") + ";5000}"});
  EXPECT_FALSE(form->Clock().StartupTimer.Enabled());  // no 200 ms wait
  // The start-up comes from an idle callback, so the test has to wait for it instead of calling
  // RunStartup.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !browsers[1].Navigations().empty(); }, 5000));
  Settle();
  EXPECT_EQ(browsers[1].Navigations(), std::vector<std::string>{"http://page.test/"});
  EXPECT_EQ(std::count(browsers[1].calls.begin(), browsers[1].calls.end(), "Prepare"), 0);
  EXPECT_FALSE(form->get_realized());
  EXPECT_FALSE(form->get_mapped());
  // Laid out at the window's size although no display allocates it.
  int width = 0, height = 0;
  form->get_size(width, height);
  EXPECT_EQ(form->Ui().Pages.get_allocated_width(), width);
  EXPECT_GT(form->TabAt(1).Page().get_allocated_height(), height / 2);
  // Stopping the deadline keeps its timer from firing after the test ends.
  form->Unattended().Deadline().Stop();
}

// The program entry asks for an unattended run's page before it makes the window: in the slot
// the start-up opens it in, at the picture's size; the window takes that tab and the start-up
// does not ask for the page again.
TEST_F(MainWindowTest, AnUnattendedPageAskedForBeforeTheWindowIsTakenIntoItsSlot) {
  // The slot chosen is the first one the restored session leaves free. A restored tab already at
  // the page's address is reused, and "PAGE.test" matches "page.test" in this case. In this
  // request, the second and third fields become the layout size "320x200".
  const std::string request = "{http://page.test/;320;200;;;" + (dir / "p.png") + ";5000}";
  const auto other = [](int slot) {
    return tools::SessionTab{slot, "http://other.test/" + std::to_string(slot), "", -1};
  };
  const struct {
    const char* name;
    std::vector<tools::SessionTab> restored;
    int slot;
  } cases[] = {
      {"no session", {}, 1},
      {"slots 1 and 2 restored elsewhere", {other(1), other(2)}, 3},
      {"slot 2 restored at the page", {other(1), {2, "http://PAGE.test/", "Page", -1}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The session file beside the program is written before RequestPageEarly, so that
    // RequestPageEarly sees the restored tabs.
    utiltest::WriteBytes(ProgramFile(".url"), tools::BuildSessionText("", {}, c.restored));
    // A new factory for each case makes the early page the first browser made, which is fresh[1].
    testsupport::FakeBrowserFactory fresh;
    std::optional<app::EarlyPage> early = app::RequestPageEarly(fresh.Factory(), {request});
    ASSERT_TRUE(early);
    EXPECT_EQ(early->tab->Slot(), c.slot);
    testsupport::FakeBrowser& page = fresh[1];  // made first
    EXPECT_EQ(page.calls, (std::vector<std::string>{"WatchLoadErrors", "SetLayoutSize 320x200",
                                                    "Navigate http://page.test/"}));
    // The early page moves into the window. The start-up then adopts its tab and must not navigate
    // it again.
    app::MainWindow window(fresh.Factory(), {request}, std::move(early));
    window.RunStartup();
    window.Unattended().Deadline().Stop();
    EXPECT_EQ(&window.TabAt(c.slot).Browser(), &page);
    EXPECT_EQ(&window.CurrentTab(), &window.TabAt(c.slot));
    EXPECT_TRUE(window.SlotShown(c.slot));
    EXPECT_EQ(page.Navigations(), std::vector<std::string>{"http://page.test/"});  // once
    EXPECT_EQ(window.Ui().AddressBox.get_entry()->get_text(), "http://page.test/");
  }
  // Nothing early for an address that is no request, for a request that can never be done, or
  // when every slot holds a restored tab elsewhere (showing slot 1 loads its own page first).
  std::vector<tools::SessionTab> every_slot;
  // Every slot restored elsewhere leaves no slot free, so no page is asked for early.
  for (int n = 1; n <= tools::kSlotCount; ++n) every_slot.push_back(other(n));
  utiltest::WriteBytes(ProgramFile(".url"), tools::BuildSessionText("", {}, every_slot));
  // The plain address is not a request, and the last argument is the request that can never be
  // done. Both, like the full request here, ask for nothing early.
  for (const std::string& args : {std::string("http://page.test/"), request,
                                  "{http://page.test/;320;200;;;" + (dir / "p.gif") + ";x}"}) {
    EXPECT_FALSE(app::RequestPageEarly(browsers.Factory(), {args})) << args;
  }
}

// The first two arguments are joined with no separator, and any further arguments are ignored.
// With no arguments, the start address is util::StartPage().
TEST_F(MainWindowTest, CommandLineGivesTheStartAddress) {
  struct Case {
    std::vector<std::string> args;
    std::string start;
  };
  const Case cases[] = {
      {{}, util::StartPage()},
      {{"one.test"}, "one.test"},
      {{"http://x.test/a", "b?c"}, "http://x.test/ab?c"},
      {{"A", "B", "C"}, "AB"},
  };
  for (const Case& c : cases) {
    testsupport::FakeBrowserFactory fresh;
    app::MainWindow window(fresh.Factory(), c.args);
    window.RunStartup();
    EXPECT_EQ(window.FirstPage(), c.start);
    EXPECT_EQ(fresh[1].Navigations(), std::vector<std::string>{c.start});
  }
}

TEST_F(MainWindowTest, EnterAddsTheDomainSuffixOfTheHeldModifiers) {
  struct Case {
    Gdk::ModifierType state;
    std::string address;  // "" = no navigation
  };
  const auto ctrl = Gdk::CONTROL_MASK, alt = Gdk::MOD1_MASK, shift = Gdk::SHIFT_MASK;
  const Case cases[] = {
      {Gdk::ModifierType(0), "  name "},
      {ctrl, "www.name.com"},
      {ctrl | alt, "www.name.biz"},
      {alt, "www.name.co.uk"},
      {alt | shift, "www.name.net"},
      {ctrl | shift, "www.name.org"},
      {shift, "www.name.org.uk"},
      {ctrl | alt | shift, ""},
  };
  app::MainWindow& window = Start();
  for (const Case& c : cases) {
    browsers[1].calls.clear();
    window.Ui().AddressBox.get_entry()->set_text("  name ");
    const bool consumed = window.OnAddressEnter(GDK_KEY_Return, c.state);
    EXPECT_EQ(consumed, !c.address.empty()) << c.address;
    if (c.address.empty()) {
      EXPECT_TRUE(browsers[1].Navigations().empty());
      EXPECT_EQ(window.Ui().AddressBox.get_entry()->get_text(), "  name ");
    } else {
      EXPECT_EQ(browsers[1].Navigations(), std::vector<std::string>{c.address});
      EXPECT_EQ(window.Ui().AddressBox.get_entry()->get_text(), c.address);
    }
  }
}

// Names typed with any modifier are remembered trimmed, even with all three held, when nothing is
// navigated. "ZETA" matches "zeta", so it is not added again but is still navigated with its own
// letter case. Dotted addresses and empty text are not remembered. The list is kept sorted and
// saved as one name per "\r\n" line.
TEST_F(MainWindowTest, EnterRemembersBareNamesOnceInAnyLetterCaseAndSavesTheList) {
  app::MainWindow& window = Start();
  const auto press = [&](const std::string& text, Gdk::ModifierType state) {
    window.Ui().AddressBox.get_entry()->set_text(text);
    window.OnAddressEnter(GDK_KEY_Return, state);
  };
  press("zeta", Gdk::CONTROL_MASK);
  press("www.dotted.com", Gdk::ModifierType(0));
  press(" Alpha ", Gdk::CONTROL_MASK | Gdk::MOD1_MASK | Gdk::SHIFT_MASK);
  press("ZETA", Gdk::CONTROL_MASK);
  press("", Gdk::ModifierType(0));

  EXPECT_EQ(window.AddressList(), (std::vector<std::string>{"Alpha", "zeta"}));
  EXPECT_EQ(util::ReadTextFile(ProgramFile(".qwd")), "Alpha\r\nzeta\r\n");
  EXPECT_EQ(browsers[1].Navigations(),
            (std::vector<std::string>{"http://start.test/", "www.zeta.com", "www.dotted.com",
                                      "www.ZETA.com"}));
}

TEST_F(MainWindowTest, AddressListIsReadAtStartUp) {
  // Blank lines are dropped, and a last line with no line end is still read.
  util::WriteTextFile(ProgramFile(".qwd"), "beta\r\nAlpha\r\n\r\ngamma");
  app::MainWindow& window = Start();
  EXPECT_EQ(window.AddressList(), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
}

// With an empty box, Go only stops a page that is still loading and navigates nowhere.
TEST_F(MainWindowTest, GoWithAnEmptyBoxOnlyStopsABusyPage) {
  app::MainWindow& window = Start();
  browsers[1].calls.clear();
  browsers[1].busy = true;
  window.Ui().AddressBox.get_entry()->set_text("");
  window.GoToTypedAddress();
  EXPECT_EQ(browsers[1].calls, std::vector<std::string>{"Stop"});
}

TEST_F(MainWindowTest, NavigationFailureIsShownInAMessageBox) {
  app::MainWindow& window = Start();
  browsers[1].navigation_error = "Cannot open the address ::";
  window.Ui().AddressBox.get_entry()->set_text("::");
  window.GoToTypedAddress();
  ASSERT_EQ(presenter.messages.size(), 1u);
  // The browser's navigation error becomes the text of the message box.
  EXPECT_EQ(presenter.messages[0].text, "Cannot open the address ::");
}

TEST_F(MainWindowTest, EscRestoresTheAddressOfTheCurrentPage) {
  app::MainWindow& window = Start();
  browsers[1].RaiseComplete("http://start.test/page");
  window.Ui().AddressBox.get_entry()->set_text("half-typed");
  // The box is reset to the address of the page that last finished loading.
  window.RestoreCurrentAddress();
  EXPECT_EQ(window.Ui().AddressBox.get_entry()->get_text(), "http://start.test/page");
}

TEST_F(MainWindowTest, ButtonsCallTheCurrentBrowserAndHomeRightClickReturnsToTheFirstPage) {
  app::MainWindow& window = Start({"first.test"});
  browsers[1].calls.clear();
  window.GoBack();
  window.GoForward();
  window.GoHome();
  // GoToFirstPage navigates to the start address given on the command line; the other three
  // buttons map straight to browser calls.
  window.GoToFirstPage();
  EXPECT_EQ(browsers[1].calls,
            (std::vector<std::string>{"GoBack", "GoForward", "GoHome", "Navigate first.test"}));
}

// StopLoading does nothing while the Stop button is disabled. UpdateBusyIndicator takes the busy
// state from the current browser: while the page loads, Stop is enabled and the "blink" clip
// moves; otherwise Stop is disabled and the "unsure" clip stands still. Stopping also puts the
// page's location into the address box.
TEST_F(MainWindowTest, StopActsOnlyWhileEnabledAndShowsTheAddress) {
  app::MainWindow& window = Start();
  browsers[1].calls.clear();
  window.StopLoading();
  EXPECT_TRUE(browsers[1].calls.empty());

  browsers[1].busy = true;
  browsers[1].location = "http://start.test/loading";
  window.UpdateBusyIndicator();
  EXPECT_TRUE(window.Ui().StopButton.get_sensitive());
  EXPECT_EQ(window.Ui().BusyAnimation.Clip(), "blink");
  EXPECT_TRUE(window.Ui().BusyAnimation.Moving());
  window.StopLoading();
  EXPECT_EQ(browsers[1].calls, std::vector<std::string>{"Stop"});
  EXPECT_EQ(window.Ui().AddressBox.get_entry()->get_text(), "http://start.test/loading");
  window.UpdateBusyIndicator();
  EXPECT_FALSE(window.Ui().StopButton.get_sensitive());
  EXPECT_EQ(window.Ui().BusyAnimation.Clip(), "unsure");
  EXPECT_FALSE(window.Ui().BusyAnimation.Moving()) << "nothing moves while nothing loads";
}

// A key press and release delivered to the window as the keyboard would.
void Press(app::MainWindow& window, unsigned keyval) {
  // Each key is sent as a press and then a release, both built by app::MakeKeyEvent.
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    gtk_main_do_event(app::MakeKeyEvent(window.get_window()->gobj(), type, keyval).get());
  }
}

// With a toolbar button focused, keys are passed to the page. F9 is passed along too and does not
// start the strings timer.
TEST_F(MainWindowTest, KeysReachThePageWhileAToolbarButtonHasTheFocus) {
  app::MainWindow& window = Start();
  Settle();
  window.Ui().ForwardButton.grab_focus();
  Press(window, GDK_KEY_Page_Down);
  EXPECT_EQ(browsers[1].keys_received, std::vector<unsigned>{GDK_KEY_Page_Down});

  Press(window, GDK_KEY_F9);  // F9 with a button focused is an ordinary key
  EXPECT_EQ(browsers[1].keys_received, (std::vector<unsigned>{GDK_KEY_Page_Down, GDK_KEY_F9}));
  EXPECT_FALSE(window.Clock().StringsTimer.Enabled());
}

// With focus in the address box, F9 starts the strings timer and is not passed to the page.
TEST_F(MainWindowTest, F9StartsTheStringsTimerWhenNoButtonHasTheFocus) {
  app::MainWindow& window = Start();
  Settle();
  window.Ui().AddressBox.get_entry()->grab_focus();
  Press(window, GDK_KEY_F9);
  EXPECT_TRUE(window.Clock().StringsTimer.Enabled());
  EXPECT_TRUE(browsers[1].keys_received.empty());
}

// Space is passed to the page even from the address box. While the page shows a script dialog,
// none of the four keys is passed again, and F9 starts nothing.
TEST_F(MainWindowTest, WhileThePageShowsAScriptDialogSpaceAndEnterAreNotRerouted) {
  app::MainWindow& window = Start();
  Settle();
  window.Ui().AddressBox.get_entry()->grab_focus();
  Press(window, GDK_KEY_space);  // Space from the address box goes to the page
  EXPECT_EQ(browsers[1].keys_received, std::vector<unsigned>{GDK_KEY_space});

  browsers[1].script_dialog_open = true;
  window.Ui().ForwardButton.grab_focus();
  for (unsigned keyval : {GDK_KEY_space, GDK_KEY_Return, GDK_KEY_Page_Down, GDK_KEY_F9}) {
    Press(window, keyval);
  }
  EXPECT_EQ(browsers[1].keys_received, std::vector<unsigned>{GDK_KEY_space});
  EXPECT_FALSE(window.Clock().StringsTimer.Enabled());
}

// The window takes 80% of each screen side: 1280 × 0.8 = 1024, and 1024 × 0.8 = 819.2, which gives
// 819.
TEST_F(MainWindowTest, WindowIsSizedAndPlacedForTheScreen) {
  app::MainWindow& window = Start();
  int width = 0, height = 0;
  window.get_size(width, height);
  // The test display is 1280 x 1024.
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 819);
}

}  // namespace
