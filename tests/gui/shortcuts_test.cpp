// Keyboard shortcuts from other browsers, with fake browsers.
#include <gdk/gdkkeysyms.h>

#include <atkmm/object.h>

#include <algorithm>

#include "app/shortcuts.h"
#include "support/gui_fixture.h"

namespace {

using testsupport::MainWindowTest;

constexpr auto kNone = GdkModifierType(0);
constexpr auto kCtrl = GDK_CONTROL_MASK;
constexpr auto kAlt = GDK_MOD1_MASK;
constexpr auto kShift = GDK_SHIFT_MASK;
// GdkModifierType is a plain C enum, so OR-ing two of them gives an int; this overload casts the
// result back so a table entry such as kCtrl | kShift can fill a GdkModifierType field.
GdkModifierType operator|(GdkModifierType a, GdkModifierType b) {
  return GdkModifierType(int(a) | int(b));
}

// The two OpenInNewTab calls fill slots 2 and 3, and slot 3 is current when the table starts.
TEST_F(MainWindowTest, ShortcutsActOnTheTabsAndTheCurrentPage) {
  app::MainWindow& form = Start();
  form.OpenInNewTab("http://two.test/");
  form.OpenInNewTab("http://three.test/");
  Settle();

  struct Case {
    const char* what;
    unsigned keyval;
    GdkModifierType state;
    int active_slot;           // the current tab afterwards
    const char* current_call;  // the current browser's last call afterwards ("" = none)
  };
  // The cases run in order, each starting from the tab the one before it left current. Ctrl+Tab on
  // 3 wraps to 1, Ctrl+Shift+Tab on 1 wraps to 3, Page Up goes to 2, Page Down to 3. Ctrl+T opens
  // slot 4, Ctrl+W closes it and leaves 3 current, and Ctrl+Shift+T brings a fourth tab back.
  // Reordering the rows changes every later expected slot.
  const Case cases[] = {
      {"Ctrl+Tab wraps to the first", GDK_KEY_Tab, kCtrl, 1, ""},
      {"Ctrl+Shift+Tab wraps back", GDK_KEY_ISO_Left_Tab, kCtrl | kShift, 3, ""},
      {"Ctrl+Page Up", GDK_KEY_Page_Up, kCtrl, 2, ""},
      {"Ctrl+Page Down", GDK_KEY_Page_Down, kCtrl, 3, ""},
      {"F5", GDK_KEY_F5, kNone, 3, "Reload"},
      {"Ctrl+R", GDK_KEY_r, kCtrl, 3, "Reload"},
      {"Ctrl+F5", GDK_KEY_F5, kCtrl, 3, "Reload!"},
      {"Alt+Left", GDK_KEY_Left, kAlt, 3, "GoBack"},
      {"Alt+Right", GDK_KEY_Right, kAlt, 3, "GoForward"},
      {"Ctrl+T", GDK_KEY_t, kCtrl, 4, "GoHome"},
      {"Ctrl+W", GDK_KEY_w, kCtrl, 3, ""},
      {"Ctrl+Shift+T", GDK_KEY_T, kCtrl | kShift, 4, ""},
  };
  for (const Case& c : cases) {
    // Every slot's record is cleared so that the last call compared below can only come from this
    // one shortcut; slot 4 exists only after Ctrl+T.
    for (int n = 1; n <= 4; ++n) browsers[n].calls.clear();
    EXPECT_TRUE(form.RunShortcut(c.keyval, c.state)) << c.what;
    Settle();  // a close request arrives through the main loop
    EXPECT_EQ(form.ActiveSlot(), c.active_slot) << c.what;
    auto& calls = browsers[form.ActiveSlot()].calls;
    // An empty call list is compared as "", which is how the table spells "no call".
    EXPECT_EQ(calls.empty() ? "" : calls.back(), c.current_call) << c.what;
  }
}

// The zoom steps multiply and divide by 1.1 rather than adding 0.1. Plus gives 1.1, and two
// minuses give 1.0 and then 1/1.1, about 0.909, where steps of 0.1 would give 0.9. Ctrl+0 then
// sets exactly 1.0.
TEST_F(MainWindowTest, ZoomShortcutsChangeThePageZoom) {
  app::MainWindow& form = Start();
  form.RunShortcut(GDK_KEY_plus, kCtrl);
  EXPECT_NEAR(browsers[1].zoom, 1.1, 1e-9);
  form.RunShortcut(GDK_KEY_minus, kCtrl);
  form.RunShortcut(GDK_KEY_minus, kCtrl);
  EXPECT_NEAR(browsers[1].zoom, 1 / 1.1, 1e-9);
  form.RunShortcut(GDK_KEY_0, kCtrl);
  EXPECT_EQ(browsers[1].zoom, 1.0);
}

TEST_F(MainWindowTest, AddressShortcutsFocusAndSelectTheAddress) {
  app::MainWindow& form = Start();
  for (auto [keyval, state] : {std::pair{GDK_KEY_l, kCtrl}, std::pair{GDK_KEY_d, kAlt},
                               std::pair{GDK_KEY_F6, kNone}}) {
    // The focus is first put on the Go button, so a focused address box can only come from the
    // shortcut.
    form.Ui().GoButton.grab_focus();
    form.Ui().AddressBox.get_entry()->set_text("http://start.test/");
    ASSERT_TRUE(form.RunShortcut(keyval, state));
    EXPECT_TRUE(form.Ui().AddressBox.get_entry()->has_focus());
    int start = 0, end = 0;
    EXPECT_TRUE(form.Ui().AddressBox.get_entry()->get_selection_bounds(start, end));
    EXPECT_EQ(end - start, 18);
  }
}

TEST_F(MainWindowTest, EscStopsOnlyALoadingPageThatHasTheFocus) {
  app::MainWindow& form = Start();
  Settle();
  browsers[1].busy = true;
  form.Ui().AddressBox.get_entry()->grab_focus();
  // Returning false lets the key go on to the entry itself, even though the page is still busy.
  EXPECT_FALSE(form.RunShortcut(GDK_KEY_Escape, kNone));  // Esc in the address box restores it
  browsers[1].Widget().grab_focus();
  browsers[1].calls.clear();
  EXPECT_TRUE(form.RunShortcut(GDK_KEY_Escape, kNone));
  EXPECT_EQ(browsers[1].calls, std::vector<std::string>{"Stop"});
  // The fake page is no longer loading after Stop, so this Esc is not taken.
  EXPECT_FALSE(form.RunShortcut(GDK_KEY_Escape, kNone));  // no longer loading
}

TEST_F(MainWindowTest, TheWindowsOwnKeysAreNoShortcuts) {
  EXPECT_EQ(app::ShortcutFor(GDK_KEY_Return, kCtrl), app::Shortcut::None);
  EXPECT_EQ(app::ShortcutFor(GDK_KEY_F9, kNone), app::Shortcut::None);
  EXPECT_EQ(app::ShortcutFor(GDK_KEY_a, kCtrl), app::Shortcut::None);
  // The uppercase keyval with Shift held does not match Ctrl+L, so Ctrl+Shift+L stays with the
  // window.
  EXPECT_EQ(app::ShortcutFor(GDK_KEY_L, kCtrl | kShift), app::Shortcut::None);
}

TEST_F(MainWindowTest, LoadProgressOfTheCurrentPageShowsInTheStatusBar) {
  app::MainWindow& form = Start();
  auto status = [&] {
    // The status text is read from the first child of the status bar's message area, which is a
    // Gtk::Label.
    auto* area = dynamic_cast<Gtk::Container*>(form.Ui().StatusBar.get_message_area());
    return dynamic_cast<Gtk::Label*>(area->get_children().at(0))->get_text();
  };
  // A progress fraction of 0.42 shows as "Loading 42 %", the fraction times 100. Only the current
  // tab's progress is shown.
  browsers[1].signal_progress().emit(browsers[1], 0.42);
  EXPECT_EQ(status(), "Loading 42 %");
  browsers[2].signal_progress().emit(browsers[2], 0.9);  // a background tab
  EXPECT_EQ(status(), "Loading 42 %");
  // Link text raised by the page replaces the progress text, and a progress of 1.0 then clears the
  // bar.
  browsers[1].RaiseStatus("http://link.test/");
  EXPECT_EQ(status(), "http://link.test/");
  browsers[1].signal_progress().emit(browsers[1], 1.0);
  EXPECT_EQ(status(), "");
}

// A key press as the display delivers it to the window.
bool PressKey(app::MainWindow& form, unsigned keyval, GdkModifierType state) {
  // Unlike RunShortcut, this event goes through the window's own key handling, including the
  // focused widget. The window is referenced because gdk_event_free drops a reference to it.
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(form.get_window()->gobj()));
  event->key.keyval = keyval;
  event->key.state = state;
  event->key.time = GDK_CURRENT_TIME;
  // The default seat's keyboard is attached as the event's device.
  gdk_event_set_device(event, gdk_seat_get_keyboard(
                                  gdk_display_get_default_seat(gdk_display_get_default())));
  const bool handled = gtk_widget_event(GTK_WIDGET(form.gobj()), event);
  gdk_event_free(event);
  return handled;
}

// The address text is changed first to show that Shift+F10 on Home goes to the session's first
// page, not to what the box holds.
TEST_F(MainWindowTest, ShiftF10OrTheMenuKeyOnAFocusedButtonRunsItsRightClickAction) {
  app::MainWindow& form = Start();
  Settle();
  browsers[1].calls.clear();
  form.Ui().HomeButton.grab_focus();
  form.Ui().AddressBox.get_entry()->set_text("http://elsewhere.test/");
  EXPECT_TRUE(PressKey(form, GDK_KEY_F10, kShift));  // Home: the session's first page
  EXPECT_EQ(browsers[1].Navigations(), std::vector<std::string>{"http://start.test/"});

  form.Ui().CloseTabButton.grab_focus();
  // On the close-tab button, the menu key re-opens a tab, which becomes slot 2. The focus does not
  // move into the address box.
  EXPECT_TRUE(PressKey(form, GDK_KEY_Menu, kNone));  // close tab: re-open a tab
  EXPECT_EQ(form.ActiveSlot(), 2);
  EXPECT_FALSE(form.Ui().AddressBox.get_entry()->has_focus());
}

// A real key event is used here because the focus move into the new tab's address box only happens
// once the main loop settles.
TEST_F(MainWindowTest, CtrlTPutsTheFocusInTheNewTabsAddressBox) {
  app::MainWindow& form = Start();
  Settle();
  form.Ui().GoButton.grab_focus();
  EXPECT_TRUE(PressKey(form, GDK_KEY_t, kCtrl));
  Settle();
  EXPECT_EQ(form.ActiveSlot(), 2);
  EXPECT_TRUE(form.Ui().AddressBox.get_entry()->has_focus());
}

TEST_F(MainWindowTest, EveryControlOfTheTopBarHasANameSayingWhatItDoes) {
  app::MainWindow& form = Start();
  auto& ui = form.Ui();
  std::vector<std::string> names;
  for (Gtk::Widget* control : std::initializer_list<Gtk::Widget*>{
           ui.AddressBox.get_entry(), &ui.GoButton, &ui.BackButton, &ui.ForwardButton,
           &ui.HomeButton, &ui.FavouritesButton, &ui.AddFavouriteButton, &ui.HistoryButton,
           &ui.StringsButton, &ui.StopButton, &ui.PrintButton, &ui.ReadAloudButton,
           &ui.OpenFileButton, &ui.DictionaryButton, &ui.SearchButton, &ui.SilentCheck,
           &ui.CloseTabButton}) {
    // Each name must be non-empty and differ from every name gathered before it. The failure
    // message for an empty name gives the control's index in the list.
    const std::string name = control->get_accessible()->get_name();
    EXPECT_FALSE(name.empty()) << names.size();
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
    names.push_back(name);
  }
  // Two of the buttons search: this one searches the web, and its name must not be "Find".
  EXPECT_EQ(ui.SearchButton.get_accessible()->get_name(), "Web Search");  // not "Find"
  EXPECT_EQ(ui.AddressBox.get_entry()->get_accessible()->get_name(), "Address");
  EXPECT_EQ(ui.SearchButton.get_tooltip_text(), "Google Search\nRight-Click to Search this Page");
}

TEST_F(MainWindowTest, TheWheelOverTheTopBarReachesTheWindowAndGoesToThePageWhileAButtonHasFocus) {
  app::MainWindow& form = Start();
  Settle();
  // The window must ask for scroll events, or a wheel over the top bar would never reach it.
  EXPECT_TRUE(gdk_window_get_events(form.get_window()->gobj()) & GDK_SCROLL_MASK);
  form.Ui().BackButton.grab_focus();
  GdkEvent* wheel = gdk_event_new(GDK_SCROLL);
  // The window is referenced because gdk_event_free drops a reference to it. The point (100, 40)
  // lies over the top bar, and the focus rests on the Back button.
  wheel->scroll.window = GDK_WINDOW(g_object_ref(form.get_window()->gobj()));
  wheel->scroll.direction = GDK_SCROLL_DOWN;
  wheel->scroll.x = 100;
  wheel->scroll.y = 40;
  gdk_event_set_device(wheel, gdk_seat_get_pointer(
                                  gdk_display_get_default_seat(gdk_display_get_default())));
  // The event goes through GTK's full dispatch, as a real wheel would, and the page must receive
  // exactly one scroll.
  gtk_main_do_event(wheel);
  EXPECT_EQ(browsers[1].scrolls_received, 1);
  gdk_event_free(wheel);
}

}  // namespace
