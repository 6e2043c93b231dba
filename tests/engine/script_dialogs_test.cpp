// A page's own script dialogs with Silent unticked: keys typed at the window reach the dialog as
// typed (Space included), and Enter answers alert, confirm and prompt.
#include <gdk/gdkkeysyms.h>

#include "app/synthetic_input.h"
#include "support/engine_fixture.h"

namespace {

using testsupport::EngineWindowTest;
using testsupport::WaitUntil;

class ScriptDialogTest : public EngineWindowTest {
 protected:
  // A page loaded with Silent unticked, so that its script dialogs show.
  app::MainWindow& StartPage() {
    app::MainWindow& window = Start({Page("dialogs.html", "Dialogs", "<p>Script dialogs</p>")});
    window.Ui().SilentCheck.set_active(false);
    EXPECT_TRUE(WaitUntil([&] { return window.TabAt(1).Title() == "Dialogs"; }, 60000));
    EXPECT_TRUE(WaitUntil([&] { return Script(window, "document.readyState") == "complete"; }));
    return window;
  }

  static std::string Script(app::MainWindow& window, const std::string& script) {
    return window.CurrentBrowser()->RunScript(script).value_or("<none>");
  }

  // Runs a script that opens a dialog, once the script call itself has returned.
  static bool OpenDialog(app::MainWindow& window, const std::string& script) {
    window.CurrentBrowser()->RunScript("setTimeout(function () { " + script + " }, 0); 1");
    return WaitUntil([&] { return window.CurrentBrowser()->ScriptDialogOpen(); });
  }

  // A key press and release delivered to the window as the user's keyboard would.
  static void Press(app::MainWindow& window, unsigned keyval) {
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
      gtk_main_do_event(app::MakeKeyEvent(window.get_window()->gobj(), type, keyval).get());
    }
  }

  static void Type(app::MainWindow& window, const std::string& text) {
    for (char character : text) Press(window, gdk_unicode_to_keyval(static_cast<unsigned char>(character)));
  }
};

TEST_F(ScriptDialogTest, TextTypedIntoAPromptKeepsItsSpacesAndEnterAcceptsIt) {
  app::MainWindow& window = StartPage();
  ASSERT_TRUE(OpenDialog(window, "window.answer = prompt('Your name?', '');"));
  Type(window, "Alice Smith");
  Press(window, GDK_KEY_Return);
  ASSERT_TRUE(WaitUntil([&] { return !window.CurrentBrowser()->ScriptDialogOpen(); }, 10000))
      << "Enter left the prompt open";
  EXPECT_EQ(Script(window, "window.answer"), "Alice Smith");
}

TEST_F(ScriptDialogTest, EnterClosesAnAlertAndAcceptsAConfirm) {
  app::MainWindow& window = StartPage();
  ASSERT_TRUE(OpenDialog(window, "alert('Note'); window.after_alert = 'closed';"));
  Press(window, GDK_KEY_Return);
  ASSERT_TRUE(WaitUntil([&] { return !window.CurrentBrowser()->ScriptDialogOpen(); }, 10000))
      << "Enter left the alert open";
  EXPECT_EQ(Script(window, "window.after_alert"), "closed");

  ASSERT_TRUE(OpenDialog(window, "window.confirmed = String(confirm('Sure?'));"));
  Press(window, GDK_KEY_Return);
  ASSERT_TRUE(WaitUntil([&] { return !window.CurrentBrowser()->ScriptDialogOpen(); }, 10000))
      << "Enter left the confirm open";
  EXPECT_EQ(Script(window, "window.confirmed"), "true");
}

}  // namespace
