// The strings tool over a real page: F9 shows the pick list, Enter types the first string (with
// non-ASCII characters) into the page's focused input, and Esc types nothing but still clicks.
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/container.h>

#include "app/main_window.h"
#include "app/synthetic_input.h"
#include "dialogs/find_dialog.h"
#include "dialogs/prompt_dialog.h"
#include "dialogs/text_display.h"
#include "host/webkit_browser.h"
#include "support/recording_presenter.h"
#include "support/wait_until.h"
#include "tools/strings_tool.h"
#include "unit/util_test_helpers.h"
#include "util/paths.h"
#include "util/text.h"

namespace {

using testsupport::WaitUntil;

constexpr const char* kPage =
    "<html><head><title>Form Page</title></head><body style='margin:0'>"
    "<input id='field' style='position:absolute;left:0;top:0;width:100%;height:100%'>"
    "<script>var clicks = 0; document.addEventListener('click', function () { clicks++; });"
    "</script></body></html>";

class StringsTypingTest : public ::testing::Test {
 protected:
  StringsTypingTest() {
    // Points the program's own path into the temporary folder, where the test writes form.html and
    // kxbrowser.txt beside it.
    util::SetExecutablePathForTesting(dir / "kxbrowser");
    util::LibraryStartup();
  }
  // Clears the path again so a later test does not see this test's folder, which is removed with
  // dir.
  ~StringsTypingTest() override { util::SetExecutablePathForTesting(""); }

  std::string Script(app::MainWindow& form, const std::string& script) {
    return form.CurrentBrowser()->RunScript(script).value_or("<none>");
  }

  // The pointer over the middle of the page, and the keyboard focus in the web view.
  static void PointAtPage(app::MainWindow& form) {
    Gtk::Widget& page = form.CurrentBrowser()->Widget();
    Gtk::Widget* view = &page;
    // Follows the first child down to the innermost widget, which is the one given focus and
    // pointed at.
    while (auto* container = dynamic_cast<Gtk::Container*>(view)) {
      auto children = container->get_children();
      if (children.empty()) break;
      view = children.front();
    }
    view->grab_focus();
    int x = 0, y = 0;
    view->get_window()->get_origin(x, y);
    Gtk::Allocation area = view->get_allocation();
    // A widget without its own GdkWindow has an allocation relative to its parent's window, so its
    // offset is added to that window's origin.
    if (!view->get_has_window()) {
      x += area.get_x();
      y += area.get_y();
    }
    GdkDisplay* display = gdk_window_get_display(view->get_window()->gobj());
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    // Warps the pointer to the view's centre, over the full-page input, so a click from the
    // strings tool lands on it.
    gdk_device_warp(pointer, gdk_window_get_screen(view->get_window()->gobj()),
                    x + area.get_width() / 2, y + area.get_height() / 2);
  }

  // F9 as the keyboard would send it to the window: true when it started the strings tool.
  static bool PressF9(app::MainWindow& form) {
    bool wanted = false;
    // The flag can only be set while the event is dispatched, so the watch is connected before
    // sending F9 and dropped right after.
    sigc::connection watch = form.Keys().signal_strings_wanted().connect([&] { wanted = true; });
    gtk_main_do_event(app::MakeKeyEvent(form.get_window()->gobj(), GDK_KEY_PRESS, GDK_KEY_F9).get());
    watch.disconnect();
    return wanted;
  }

  static void PressWhenListShows(app::MainWindow& form, unsigned keyval) {
    // Polls every 10 ms: returning true keeps waiting while the pick list is hidden; after one key
    // is sent, false stops the timer.
    Glib::signal_timeout().connect(
        [&form, keyval] {
          if (!form.Ui().PickListFrame.get_visible()) return true;
          GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
          // The window gets its own reference because gdk_event_free releases the event's window.
          event->key.window = GDK_WINDOW(g_object_ref(form.get_window()->gobj()));
          event->key.keyval = keyval;
          gtk_widget_event(GTK_WIDGET(form.gobj()), event);
          gdk_event_free(event);
          return false;
        },
        10);
  }

  utiltest::TempDir dir;
  testsupport::RecordingPresenter presenter;
};

TEST_F(StringsTypingTest, EnterTypesTheFirstStringIntoTheFocusedInputAndEscOnlyClicks) {
  // Holds multi-byte UTF-8 sequences, so the typed text must carry non-ASCII characters through to
  // the input.
  const std::string first = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC" "1";
  utiltest::WriteBytes(dir / "form.html", kPage);
  // Two strings split by CRLF; Enter picks the first.
  utiltest::WriteBytes(dir / "kxbrowser.txt", tools::StringsFileContent(first + "\r\nsecond"));
  app::MainWindow form(host::MakeWebKitBrowser, {dir / "form.html"});
  dialogs::PromptDialog prompt(&form);
  dialogs::FindDialog find(&form);
  dialogs::TextDisplayWindow display(find, &form);
  form.SetDialogs(&prompt, &display, &find);
  form.RunStartup();
  // The first load through the real engine can be slow, hence the 60 s limit.
  ASSERT_TRUE(WaitUntil([&] { return form.get_title() == "KX Browser - Form Page"; }, 60000));
  ASSERT_TRUE(WaitUntil([&] { return Script(form, "document.readyState") == "complete"; }));
  Script(form, "document.getElementById('field').focus(); 1");
  PointAtPage(form);

  PressWhenListShows(form, GDK_KEY_Return);
  ASSERT_TRUE(PressF9(form));
  // Enter should type the first string and click once, making clicks 1.
  EXPECT_TRUE(WaitUntil([&] {
    return Script(form, "document.getElementById('field').value") == first &&
           Script(form, "clicks") == "1";
  })) << Script(form, "document.getElementById('field').value") << " / "
      << Script(form, "clicks");
  // The tool must be idle before F9 starts it again.
  EXPECT_TRUE(WaitUntil([&] { return !form.Strings().Busy(); }));

  PointAtPage(form);
  PressWhenListShows(form, GDK_KEY_Escape);
  ASSERT_TRUE(PressF9(form));
  // Esc still clicks, taking clicks to 2, while the field keeps the first string.
  EXPECT_TRUE(WaitUntil([&] { return Script(form, "clicks") == "2"; })) << Script(form, "clicks");
  EXPECT_TRUE(WaitUntil([&] { return !form.Strings().Busy(); }));
  EXPECT_EQ(Script(form, "document.getElementById('field').value"), first);
}

}  // namespace
