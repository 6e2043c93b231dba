// The toolbar's wiring: every button, clicked and right-clicked through the widget's own signals
// (a click, and a synthesized press of mouse button 3), does its job on the current tab.
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <gtkmm/clipboard.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/find_bar.h"
#include "support/gui_fixture.h"
#include "support/recording_launcher.h"
#include "util/files.h"

namespace {

using testsupport::FakeBrowser;
using testsupport::FakeBrowserFactory;

// A press of the given mouse button on the widget, as the display would deliver it.
void PressMouseButton(Gtk::Widget& widget, unsigned button) {
  // The widget must be realized; a press is addressed to its own GDK window.
  GdkWindow* window = widget.get_window() ? widget.get_window()->gobj() : nullptr;
  ASSERT_NE(window, nullptr);
  GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
  // gdk_event_free drops the event's reference to its window, so one is taken here.
  event->button.window = GDK_WINDOW(g_object_ref(window));
  event->button.time = GDK_CURRENT_TIME;
  event->button.button = button;
  // A point just inside the widget's top-left corner.
  event->button.x = 3;
  event->button.y = 3;
  // Delivers the event straight to the widget's handlers, without going through the main loop.
  gtk_widget_event(widget.gobj(), event);
  gdk_event_free(event);
}

struct World {
  app::MainWindow& window;
  FakeBrowserFactory& browsers;
  testsupport::RecordingLauncher& launcher;
  // Every browser comes from FakeBrowserFactory, so the downcast holds.
  FakeBrowser& Current() { return *static_cast<FakeBrowser*>(window.CurrentBrowser()); }
};

enum class Mouse { Click, RightClick };

struct WiringCase {
  const char* what;
  // Pointer to a member of Controls; the loop applies it to each new window's controls.
  Gtk::Button app::MainWindow::Controls::*button;
  Mouse mouse;
  std::function<void(World&)> before;        // may be empty
  std::function<std::string(World&)> effect;  // what happened, as text
  std::string expected;
};

// "" when the browser has received no call.
std::string LastCall(FakeBrowser& browser) { return browser.calls.empty() ? "" : browser.calls.back(); }

class ToolbarWiringTest : public testsupport::MainWindowTest {
 protected:
  // The search, dictionary and translation addresses expected below are built from these bases.
  utiltest::ScopedEnv search{"KXB_SEARCH_BASE", std::string("http://search.test/search?q=")};
  utiltest::ScopedEnv dictionary{"KXB_DICTIONARY_BASE", std::string("http://dict.test/")};
  utiltest::ScopedEnv translate{"KXB_TRANSLATE_BASE",
                                std::string("http://translate.test/#auto|en|")};
};

TEST_F(ToolbarWiringTest, EachButtonClickAndRightClickReachesItsAction) {
  using app::MainWindow;
  // History is expected to open this program path with ".html" added.
  const std::string program = dir / "kxbrowser";
  const WiringCase cases[] = {
      {"Go", &MainWindow::Controls::GoButton, Mouse::Click,
       [](World& w) { w.window.Ui().AddressBox.get_entry()->set_text("http://typed.test/"); },
       [](World& w) { return LastCall(w.Current()); }, "Navigate http://typed.test/"},
      {"Back", &MainWindow::Controls::BackButton, Mouse::Click, nullptr,
       [](World& w) { return LastCall(w.Current()); }, "GoBack"},
      {"Back, right: top of the page", &MainWindow::Controls::BackButton, Mouse::RightClick,
       [](World& w) { w.Current().Widget().grab_focus(); },
       [](World& w) {
         // The Home key must reach the page, which is why before gives the page focus.
         const auto& keys = w.Current().keys_received;
         return std::string(!keys.empty() && keys.back() == GDK_KEY_Home ? "Home" : "no key");
       },
       "Home"},
      {"Forward", &MainWindow::Controls::ForwardButton, Mouse::Click, nullptr,
       [](World& w) { return LastCall(w.Current()); }, "GoForward"},
      {"Forward, right: bottom of the page", &MainWindow::Controls::ForwardButton, Mouse::RightClick,
       [](World& w) { w.Current().Widget().grab_focus(); },
       [](World& w) {
         const auto& keys = w.Current().keys_received;
         return std::string(!keys.empty() && keys.back() == GDK_KEY_End ? "End" : "no key");
       },
       "End"},
      {"Home", &MainWindow::Controls::HomeButton, Mouse::Click, nullptr,
       [](World& w) { return LastCall(w.Current()); }, "GoHome"},
      {"Home, right: first page of the session", &MainWindow::Controls::HomeButton, Mouse::RightClick,
       nullptr, [](World& w) { return LastCall(w.Current()); }, "Navigate http://start.test/"},
      {"Stop while loading", &MainWindow::Controls::StopButton, Mouse::Click,
       [](World& w) {
         // Marks the page busy and refreshes the indicator before Stop is clicked.
         w.Current().busy = true;
         w.window.UpdateBusyIndicator();
       },
       [](World& w) { return LastCall(w.Current()); }, "Stop"},
      {"Close tab", &MainWindow::Controls::CloseTabButton, Mouse::Click,
       [](World& w) { w.window.OpenInNewTab("http://second.test/"); },
       [](World& w) {
         // Expected "1": closing slot 2 returns to slot 1, and slot 2 is no longer shown.
         return std::to_string(w.window.ActiveSlot()) + (w.window.SlotShown(2) ? " 2 shown" : "");
       },
       "1"},
      {"Close tab, right: re-open the lowest closed", &MainWindow::Controls::CloseTabButton,
       Mouse::RightClick,
       [](World& w) {
         // Opens then closes slot 2, so the right-click has a closed slot to bring back.
         w.window.OpenInNewTab("http://second.test/");
         w.window.CloseCurrentTab();
       },
       [](World& w) { return std::to_string(w.window.ActiveSlot()); }, "2"},
      {"History", &MainWindow::Controls::HistoryButton, Mouse::Click, nullptr,
       [](World& w) { return LastCall(w.Current()); }, "Navigate " + program + ".html"},
      {"Favourites", &MainWindow::Controls::FavouritesButton, Mouse::Click,
       [](World& w) { util::WriteTextFile(w.window.FavouritesFile(), "<html></html>"); },
       [](World& w) { return LastCall(w.Current()); },
       "Navigate " + (dir / "KXFAVBRO.html")},
      {"Add favourite", &MainWindow::Controls::AddFavouriteButton, Mouse::Click,
       [](World& w) { w.Current().location = "http://liked.test/"; },
       [](World& w) {
         return std::string(util::ReadTextFile(w.window.FavouritesFile()).find("http://liked.test/") !=
                                    std::string::npos
                                ? "recorded"
                                : "missing");
       },
       "recorded"},
      {"Add favourite, right: default browser", &MainWindow::Controls::AddFavouriteButton,
       Mouse::RightClick,
       [script = dir / "kxnewbro.reg"](World&) {
         // The script must exist and be executable for the launcher to run it.
         utiltest::WriteBytes(script, "#!/bin/sh\n");
         ::chmod(script.c_str(), 0700);
       },
       [](World& w) { return w.launcher.actions.empty() ? "" : w.launcher.actions.back(); },
       "run:" + (dir / "kxnewbro.reg")},
      {"Print preview", &MainWindow::Controls::PrintButton, Mouse::Click, nullptr,
       [](World& w) { return LastCall(w.Current()).substr(0, 10); }, "PrintToPdf"},
      {"Search", &MainWindow::Controls::SearchButton, Mouse::Click,
       [](World& w) { w.Current().selection = "two words"; },
       [](World& w) { return std::to_string(w.window.ActiveSlot()) + " " + LastCall(w.Current()); },
       "2 Navigate http://search.test/search?q=two+words&num=100"},
      {"Search, right: find bar", &MainWindow::Controls::SearchButton, Mouse::RightClick, nullptr,
       [](World& w) {
         // Right-click on Search should open the page's find bar and leave it visible.
         return std::string(w.window.LookUp().PageFindBar() && w.window.LookUp().PageFindBar()->get_visible() ? "open"
                                                                                       : "closed");
       },
       "open"},
      {"Dictionary", &MainWindow::Controls::DictionaryButton, Mouse::Click,
       [](World& w) { w.Current().selection = "word"; },
       [](World& w) { return LastCall(w.Current()); }, "Navigate http://dict.test/word"},
      {"Dictionary, right: translation", &MainWindow::Controls::DictionaryButton, Mouse::RightClick,
       [](World& w) { w.Current().selection = "chat"; },
       [](World& w) { return LastCall(w.Current()); },
       "Navigate http://translate.test/#auto|en|chat"},
      {"Open file, right: launch the selection", &MainWindow::Controls::OpenFileButton, Mouse::RightClick,
       [notes = dir / "notes.txt"](World& w) {
         utiltest::WriteBytes(notes, "text");
         // The selection is a path to an existing file, which the launcher is expected to open.
         w.Current().selection = notes;
       },
       [](World& w) { return w.launcher.actions.empty() ? "" : w.launcher.actions.back(); },
       "open:" + (dir / "notes.txt")},
  };
  for (const WiringCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each window starts as on a first run, without the session an earlier one saved.
    std::filesystem::remove(ProgramFile(".url"));
    // Each case gets its own factory, launcher and window, so no case inherits another's calls or
    // actions.
    FakeBrowserFactory browsers;
    testsupport::RecordingLauncher launcher;
    app::MainWindow window(browsers.Factory(), {"http://start.test/"});
    window.RunStartup();
    Settle();
    World world{window, browsers, launcher};
    if (c.before) c.before(world);
    // Emptied before each action so text left by an earlier case cannot feed it.
    Gtk::Clipboard::get()->set_text("");
    Gtk::Button& button = window.Ui().*(c.button);
    if (c.mouse == Mouse::Click) {
      button.clicked();
    } else {
      // clicked() only covers the primary button, so a right-click is sent as a raw press of
      // button 3.
      PressMouseButton(button, 3);
    }
    Settle();
    EXPECT_EQ(c.effect(world), c.expected);
  }
  // Across every case, no message may have been shown to the user.
  EXPECT_TRUE(presenter.messages.empty());
}

}  // namespace
