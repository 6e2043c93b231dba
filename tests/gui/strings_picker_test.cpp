// The strings tool in the main window: the editor on the text display window, and the F9 run
// typing the picked string into the widget under the pointer and clicking there.
#include <glibmm/main.h>
#include <gtest/gtest.h>

#include "dialogs/find_dialog.h"
#include "dialogs/prompt_dialog.h"
#include "dialogs/text_display.h"
#include "support/gui_fixture.h"
#include "support/wait_until.h"
#include "tools/strings_tool.h"
#include "dialogs/edit_controls.h"
#include "util/file_checks.h"

namespace {

class StringsToolTest : public testsupport::MainWindowTest {
 protected:
  app::MainWindow& StartWithDialogs() {
    app::MainWindow& window = Start();
    window.SetDialogs(&prompt, &display, &find);
    return window;
  }

  // Moves the pointer over the middle of the current page; returns the page widget.
  Gtk::Widget& PointAtPage(app::MainWindow& window) {
    // get_origin gives the screen position of the widget's GdkWindow. A widget without its own
    // window sits at its allocation inside that window, so the offset is added before aiming at
    // the centre.
    Gtk::Widget& page = window.CurrentBrowser()->Widget();
    int x = 0, y = 0;
    page.get_window()->get_origin(x, y);
    Gtk::Allocation area = page.get_allocation();
    if (!page.get_has_window()) {
      x += area.get_x();
      y += area.get_y();
    }
    GdkDisplay* gdk_display = gdk_window_get_display(page.get_window()->gobj());
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display));
    gdk_device_warp(pointer, gdk_window_get_screen(page.get_window()->gobj()),
                    x + area.get_width() / 2, y + area.get_height() / 2);
    // Settle lets the pointer move be processed before the test goes on.
    Settle();
    return page;
  }

  // While the pick list shows, this key goes to the window (after the optional action).
  void PressWhenListShows(app::MainWindow& window, unsigned keyval, std::function<void()> before = {}) {
    // The check polls every 10 ms and returns true to keep waiting until the pick list shows; it
    // then runs the action, sends the key, and returns false to stop. The window is captured by
    // reference, so it must outlive the poll.
    Glib::signal_timeout().connect(
        [&window, keyval, before] {
          if (!window.Ui().PickListFrame.get_visible()) return true;
          if (before) before();
          GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
          event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
          event->key.keyval = keyval;
          gtk_widget_event(GTK_WIDGET(window.gobj()), event);
          gdk_event_free(event);
          return false;
        },
        10);
  }

  // A pick-and-type run started as the strings timer starts it, until it has clicked.
  static void RunPickList(app::MainWindow& window) {
    // Run returns with the list still up; the key queued by PressWhenListShows makes the choice,
    // and WaitUntil then spins the loop until the run has typed and clicked.
    window.Strings().Run();
    // No wait inside: the list is up, and its choice goes on with the run.
    EXPECT_TRUE(window.Ui().PickListFrame.get_visible());
    EXPECT_TRUE(window.Strings().Busy());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !window.Strings().Busy(); }));
  }

  dialogs::PromptDialog prompt;
  dialogs::FindDialog find;
  dialogs::TextDisplayWindow display{find};
};

TEST_F(StringsToolTest, EditorShowsThePlainFileAndSaveWritesTheTrimmedTextScrambled) {
  app::MainWindow& window = StartWithDialogs();
  utiltest::WriteBytes(ProgramFile(".txt"), "Jane Doe\r\nAcme\r\n");
  std::string caption, shown, details, expected_details;
  bool editable = false, accepts_tab = false;
  // StringsButton.clicked() returns only once the editor has closed, so this idle handler runs
  // inside it to read the window's state and then press Save.
  Glib::signal_idle().connect_once([&] {
    caption = display.get_title();
    shown = dialogs::EditText(display.TextArea);
    details = display.TitleText();
    expected_details = util::FileDetails(ProgramFile(".txt"));
    editable = display.TextArea.get_editable();
    accepts_tab = display.TextArea.get_accepts_tab();
    // Leading spaces and blank lines, and trailing empty lines, are trimmed away on save, leaving
    // "new one\r\nGrüße".
    dialogs::ReplaceEditText(display.TextArea, "\r\n  new one\r\nGr\xC3\xBC\xC3\x9F" "e\r\n\r\n");
    display.Buttons[1].clicked();
  });
  window.Ui().StringsButton.clicked();

  EXPECT_EQ(caption, "KXBrowser - Strings Editor");
  EXPECT_EQ(shown, "Jane Doe\r\nAcme\r\n");
  EXPECT_EQ(details, expected_details);
  EXPECT_TRUE(editable);
  EXPECT_TRUE(accepts_tab);
  const std::string saved = "new one\r\nGr\xC3\xBC\xC3\x9F" "e";
  EXPECT_EQ(utiltest::ReadBytes(ProgramFile(".txt")), tools::StringsFileContent(saved));
  // Each of the 16 saved bytes takes three bytes in the file, plus one more: 1 + 3 * 16 = 49.
  EXPECT_EQ(utiltest::ReadBytes(ProgramFile(".txt")).size(), 1 + 3 * saved.size());
  EXPECT_EQ(tools::LoadStrings(ProgramFile(".txt")), saved);
  // Restored for the next user of the window.
  EXPECT_FALSE(display.TextArea.get_editable());
  EXPECT_FALSE(display.TextArea.get_accepts_tab());
  EXPECT_FALSE(display.ButtonRow.get_visible());
  EXPECT_FALSE(display.KeysHint.get_visible());
  EXPECT_FALSE(display.MemoFont().bold);
}

TEST_F(StringsToolTest, EditorCancelWritesNothing) {
  app::MainWindow& window = StartWithDialogs();
  utiltest::WriteBytes(ProgramFile(".txt"), "plain\r\n");
  Glib::signal_idle().connect_once([&] {
    dialogs::ReplaceEditText(display.TextArea, "changed");
    display.Buttons[2].clicked();
  });
  window.Ui().StringsButton.clicked();
  EXPECT_EQ(utiltest::ReadBytes(ProgramFile(".txt")), "plain\r\n");
}

TEST_F(StringsToolTest, EnterOnTheFirstItemTypesItIntoThePageUnderThePointerThenClicksThere) {
  app::MainWindow& window = StartWithDialogs();
  utiltest::WriteBytes(ProgramFile(".txt"),
                       tools::StringsFileContent("Gr\xC3\xBC\xC3\x9F" "e 1\r\nsecond"));
  Gtk::Widget& page = PointAtPage(window);
  auto& fake = dynamic_cast<testsupport::FakeBrowser&>(*window.CurrentBrowser());
  int presses = 0, releases = 0;
  // The handlers are connected before the default ones and return true. They count left-button
  // presses and releases, so the click is seen exactly once each way.
  page.signal_button_press_event().connect([&](GdkEventButton* e) { presses += e->button == 1; return true; }, false);
  page.signal_button_release_event().connect([&](GdkEventButton* e) { releases += e->button == 1; return true; }, false);
  int rows = 0;
  bool second_run_shown_list = true;
  PressWhenListShows(window, GDK_KEY_Return, [&] {
    rows = static_cast<int>(window.Ui().PickList.get_children().size());
    // Calling Run again while the list is up must neither hide the list nor end the run.
    window.Strings().Run();  // a second F9 during the run starts nothing
    second_run_shown_list = window.Ui().PickListFrame.get_visible() && window.Strings().Busy();
  });
  RunPickList(window);

  EXPECT_EQ(rows, 2);
  EXPECT_TRUE(second_run_shown_list);
  EXPECT_EQ(window.Strings().Chosen(), "Gr\xC3\xBC\xC3\x9F" "e 1");
  // The two-byte UTF-8 letters are typed as one keyval each, their Unicode code points 0xFC and
  // 0xDF.
  const std::vector<unsigned> expected = {'G', 'r', 0xFC, 0xDF, 'e', ' ', '1'};
  EXPECT_EQ(fake.keys_received, expected);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(releases, 1);
  EXPECT_FALSE(window.Strings().Busy());
  EXPECT_FALSE(window.Ui().PickListFrame.get_visible());
}

TEST_F(StringsToolTest, EscTypesNothingButStillClicks) {
  app::MainWindow& window = StartWithDialogs();
  // This file is written plain, not scrambled, and it still loads as two items.
  utiltest::WriteBytes(ProgramFile(".txt"), "plain one\r\nplain two");
  Gtk::Widget& page = PointAtPage(window);
  auto& fake = dynamic_cast<testsupport::FakeBrowser&>(*window.CurrentBrowser());
  int presses = 0;
  page.signal_button_press_event().connect([&](GdkEventButton*) { ++presses; return true; }, false);
  PressWhenListShows(window, GDK_KEY_Escape);
  RunPickList(window);
  EXPECT_EQ(window.Strings().Chosen(), "");
  EXPECT_TRUE(fake.keys_received.empty());
  EXPECT_EQ(presses, 1);
}

TEST_F(StringsToolTest, DownThenEnterTypesTheSecondItem) {
  app::MainWindow& window = StartWithDialogs();
  utiltest::WriteBytes(ProgramFile(".txt"), "ab\r\ncd");
  PointAtPage(window);
  auto& fake = dynamic_cast<testsupport::FakeBrowser&>(*window.CurrentBrowser());
  PressWhenListShows(window, GDK_KEY_Return, [&] {
    // Selecting row 1 before Return picks "cd", the second item.
    window.Ui().PickList.select_row(*window.Ui().PickList.get_row_at_index(1));
  });
  RunPickList(window);
  EXPECT_EQ(fake.keys_received, (std::vector<unsigned>{'c', 'd'}));
}

TEST_F(StringsToolTest, WithoutAStringsFileF9ShowsNothing) {
  app::MainWindow& window = StartWithDialogs();
  std::remove(ProgramFile(".txt").c_str());
  // With no strings file, the timer stops itself without showing the list or starting a run.
  window.Clock().StringsTimer.Start();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return !window.Clock().StringsTimer.Enabled(); }));
  EXPECT_FALSE(window.Ui().PickListFrame.get_visible());
  EXPECT_FALSE(window.Strings().Busy());
}

TEST_F(StringsToolTest, AWindowClosedBetweenTheChoiceAndTheTypingTypesNothingAndDoesNotCrash) {
  app::MainWindow& window = StartWithDialogs();
  utiltest::WriteBytes(ProgramFile(".txt"), "ab\r\ncd");
  PointAtPage(window);
  window.Strings().Run();
  ASSERT_TRUE(window.Ui().PickListFrame.get_visible());
  // This takes the choice as the handler does; the typing is still waiting to run.
  window.Strings().TakePickedString();  // the typing is due once this handler is done
  EXPECT_EQ(window.Strings().Chosen(), "ab");
  // Destroying the window before the queued typing runs, then draining every pending event, must
  // not crash.
  form.reset();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace
