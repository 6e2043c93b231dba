// What the main window hands to other programs: the page source to the text viewer (or its own
// text display window when there is none) and the default-browser script. Nothing real starts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dialogs/find_dialog.h"
#include "dialogs/prompt_dialog.h"
#include "dialogs/text_display.h"
#include "support/gui_fixture.h"
#include "support/recording_launcher.h"
#include "dialogs/edit_controls.h"

namespace {

class OutsideProgramsTest : public testsupport::MainWindowTest {
 protected:
  app::MainWindow& StartWithDialogs() {
    app::MainWindow& window = Start();
    window.SetDialogs(&prompt, &display, &find);
    return window;
  }
  testsupport::FakeBrowser& Current() {
    return *static_cast<testsupport::FakeBrowser*>(form->CurrentBrowser());
  }

  testsupport::RecordingLauncher launcher;
  dialogs::PromptDialog prompt;
  dialogs::FindDialog find;
  dialogs::TextDisplayWindow display{find};
};

TEST_F(OutsideProgramsTest, ThePageSourceGoesToTheTextViewerAsOneFileOrElseToTheOwnWindow) {
  app::MainWindow& window = StartWithDialogs();
  Current().page_source = "<p>the page as sent</p>";
  window.Ui().AddressBox.get_entry()->set_text("http://start.test/");

  window.ShowPageSource();
  EXPECT_EQ(launcher.actions, std::vector<std::string>{"text:" + (dir / "kxqbrows.htm")});
  EXPECT_EQ(utiltest::ReadBytes(dir / "kxqbrows.htm"), "<p>the page as sent</p>");
  EXPECT_FALSE(display.get_visible());

  // No program can show a text file: the program's own window shows the source.
  launcher.actions.clear();
  launcher.text_viewer_available = false;
  window.ShowPageSource();
  EXPECT_EQ(launcher.actions.size(), 1u);
  EXPECT_TRUE(display.get_visible());
  EXPECT_EQ(dialogs::EditText(display.TextArea), "<p>the page as sent</p>");
  EXPECT_TRUE(presenter.messages.empty());
  display.hide();

  // A local page is shown from its own file, its path decoded.
  utiltest::WriteBytes(dir / "my page.html", "<p>local</p>");
  window.Ui().AddressBox.get_entry()->set_text("file://" + (dir / "my%20page.html") + "#part");
  launcher.actions.clear();
  window.ShowPageSource();
  EXPECT_EQ(launcher.actions, std::vector<std::string>{"text:" + (dir / "my page.html")});
  EXPECT_EQ(dialogs::EditText(display.TextArea), "<p>local</p>");
}

TEST_F(OutsideProgramsTest, TheDefaultBrowserScriptIsRunFromBesideTheProgramOrItsAbsenceIsTold) {
  app::MainWindow& window = Start();
  window.MakeDefaultBrowser();
  EXPECT_TRUE(launcher.actions.empty());
  ASSERT_EQ(presenter.messages.size(), 1u);
  EXPECT_EQ(presenter.messages[0].text, "Could not make KX Browser the default browser\r\n" +
                                            (dir / "kxnewbro.reg") + " is missing");

  utiltest::WriteBytes(dir / "kxnewbro.reg", "#!/bin/sh\n");
  ::chmod((dir / "kxnewbro.reg").c_str(), 0700);
  window.MakeDefaultBrowser();
  EXPECT_EQ(launcher.actions, std::vector<std::string>{"run:" + (dir / "kxnewbro.reg")});
  EXPECT_EQ(presenter.messages.size(), 1u);
}

}  // namespace
