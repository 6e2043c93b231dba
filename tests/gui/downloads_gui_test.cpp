// Downloads as the main window shows them: the save step, progress and the end in the status bar,
// failures reported, and closing the program while downloads run.
#include <gtkmm/label.h>

#include "support/close_window.h"
#include "support/fake_browser.h"
#include "support/gui_fixture.h"

namespace {

using testsupport::CloseWindow;
using testsupport::MainWindowTest;

// Returns the text of the first child in the status bar's message area. It returns "" when that
// area is not a container, has no children, or its first child is not a label, so every check
// compares against one plain string.
std::string StatusText(app::MainWindow& form) {
  auto* area = dynamic_cast<Gtk::Container*>(form.Ui().StatusBar.get_message_area());
  if (!area || area->get_children().empty()) return "";
  auto* label = dynamic_cast<Gtk::Label*>(area->get_children().at(0));
  return label ? std::string(label->get_text()) : "";
}

// The size is shown in units of 1000 bytes with one decimal and a non-breaking space before "kB",
// so 2048 gives "2.0 kB" and 4096 gives "4.1 kB". A total of 0 means no size was announced. A
// received count above the total is treated the same way, so only the received size is shown,
// without a percentage.
TEST_F(MainWindowTest, DownloadProgressShowsPercentageAndSizeInTheStatusBar) {
  app::MainWindow& form = Start();
  const struct {
    std::uint64_t received, total;
    const char* shown;
  } cases[] = {
      {0, 2048, "Downloading a.bin: 0% of 2.0\u00A0kB"},
      {1024, 2048, "Downloading a.bin: 50% of 2.0\u00A0kB"},
      {2048, 2048, "Downloading a.bin: 100% of 2.0\u00A0kB"},
      {3000, 0, "Downloading a.bin: 3.0\u00A0kB"},     // size not announced
      {4096, 2048, "Downloading a.bin: 4.1\u00A0kB"},  // more than announced
  };
  for (const auto& c : cases) {
    // Each progress signal from slot 1's browser rewrites the status bar before emit returns, so
    // the text can be checked right after each case.
    browsers[1].signal_download_progress().emit(browsers[1], "/tmp/x/a.bin", c.received, c.total);
    EXPECT_EQ(StatusText(form), c.shown);
  }
  browsers[1].signal_download_finished().emit(browsers[1], "/tmp/x/a.bin");
  EXPECT_EQ(StatusText(form), "Downloaded /tmp/x/a.bin");
  // Progress and completion only touch the status bar; neither of them opens a message box.
  EXPECT_TRUE(presenter.messages.empty());
}

TEST_F(MainWindowTest, AFailedDownloadIsReportedWithItsReason) {
  Start();
  // A failure goes to the presenter, not to the status bar. The message puts the path and the
  // reason on separate lines, joined by "\r\n".
  browsers[2].signal_download_failed().emit(browsers[2], "/tmp/x/a.bin", "No space left on device");
  ASSERT_EQ(presenter.messages.size(), 1u);
  EXPECT_EQ(presenter.messages[0].text, "Could not download /tmp/x/a.bin\r\nNo space left on device");
}

TEST_F(MainWindowTest, ASuggestedNameNeverLeavesTheChosenFolder) {
  app::MainWindow& form = Start();
  std::vector<std::string> offered;
  // The chooser records each name it is offered. It answers "", and the test checks that this
  // answer is what reaches the browser's callback.
  form.SetDownloadChooser([&](const std::string& name) {
    offered.push_back(name);
    return "";
  });
  // The names run through a plain name, one that climbs out of its folder, an empty name and "..".
  // "answer" starts as "none" so that an untouched value shows the callback was never called.
  for (const char* name : {"report.pdf", "../../etc/passwd", "", ".."}) {
    std::string answer = "none";
    browsers[1].signal_download_started().emit(browsers[1], name,
                                               [&](const std::string& file) { answer = file; });
    EXPECT_EQ(answer, "");
  }
  // Slashes become underscores, so "../../etc/passwd" is offered as ".._.._etc_passwd". An empty
  // name and ".." are both replaced by "download".
  EXPECT_EQ(offered,
            (std::vector<std::string>{"report.pdf", ".._.._etc_passwd", "download", "download"}));
}

TEST_F(MainWindowTest, ClosingWhileDownloadsRunAsksAndKeepsThemUnlessTheUserCancels) {
  app::MainWindow& form = Start();
  browsers[3].downloads_in_progress = 2;
  // Answering no to the close question leaves the window open and leaves both downloads of slot 3
  // running.
  presenter.QueueAnswers({false});
  EXPECT_FALSE(form.BeginClose());
  ASSERT_EQ(presenter.questions.size(), 1u);
  // The question names how many downloads are still running.
  EXPECT_NE(presenter.questions[0].body.find("2 downloads are still running."), std::string::npos);
  EXPECT_EQ(browsers[3].downloads_in_progress, 2);

  presenter.QueueAnswers({true});
  // Answering yes lets the window close, and the running downloads drop to 0.
  EXPECT_TRUE(CloseWindow(form));
  EXPECT_EQ(browsers[3].downloads_in_progress, 0);

  // With nothing running, closing asks nothing.
  EXPECT_TRUE(CloseWindow(form));
  // A second question would make this 3, so a count of 2 proves the last close asked nothing.
  EXPECT_EQ(presenter.questions.size(), 2u);
}

}  // namespace
