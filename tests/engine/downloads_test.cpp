// Downloads with the real engine from a loopback server: where they go, what the user sees, and
// what is left behind when they fail or are cancelled.
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/label.h>

#include <filesystem>
#include <random>

#include "support/close_window.h"
#include "support/engine_fixture.h"
#include "support/http_server.h"

namespace {

using testsupport::CloseWindow;
using testsupport::EngineWindowTest;
using testsupport::HttpServer;
using testsupport::WaitUntil;

// Takes the first child of the status bar's message area as a label and returns its text; returns
// "" when the area is not a container, has no children, or that child is not a label, so a wait
// for an exact status string simply keeps waiting.
std::string StatusText(app::MainWindow& form) {
  auto* area = dynamic_cast<Gtk::Container*>(form.Ui().StatusBar.get_message_area());
  if (!area || area->get_children().empty()) return "";
  auto* label = dynamic_cast<Gtk::Label*>(area->get_children().at(0));
  return label ? std::string(label->get_text()) : "";
}

// A Mersenne Twister with the fixed seed 9 makes each call with the same size return the same
// bytes, and each byte takes the low eight bits of one draw.
std::string BinaryBytes(std::size_t size) {
  std::mt19937 random(9);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  bytes[0] = '\0';  // a zero byte and every other value somewhere in there
  return bytes;
}

// The Content-Disposition header carries name, and that is the name the save step is asked with. A
// nonzero delay_ms, such as the 4000 in the closing test, keeps a download counted as running long
// enough to act on it.
HttpServer::Response Attachment(const std::string& body, const std::string& name,
                                int delay_ms = 0) {
  HttpServer::Response response;
  response.content_type = "text/plain";  // one the engine could show: the header decides
  response.body = body;
  response.delay_ms = delay_ms;
  response.headers = {{"Content-Disposition", "attachment; filename=\"" + name + "\""}};
  return response;
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Adds a loopback server, an empty downloads folder, and a save step that records each suggested
// name and answers target + name.
class DownloadTest : public EngineWindowTest {
 protected:
  // May be called more than once in a test: the reset first drops the window an earlier call made,
  // as the unwritable-folder loop needs.
  app::MainWindow& StartOnAPage() {
    // Every window here starts as on a first run, without the session an earlier one saved.
    form.reset();
    // Removing a file that does not exist only returns false, so the first call needs no check.
    std::filesystem::remove(dir / "kxbrowser.url");
    // This local form hides the fixture's own member of that name, which the reset above cleared.
    app::MainWindow& form = Start({Page("start.html", "Start")});
    EXPECT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Start"; }));
    // The lambda reads target each time it is asked, so a test may change target after this call.
    // The name is appended with no separator, so target has to end in one, as both folders in the
    // unwritable-folder test do.
    form.SetDownloadChooser([this](const std::string& name) {
      suggested.push_back(name);
      return target.empty() ? "" : target + name;
    });
    return form;
  }

  HttpServer server;
  utiltest::TempDir downloads;
  std::string target = downloads.path();  // the folder chosen in the save step ("" cancels)
  // The names the save step was asked with, in order. A test waits for it to become non-empty to
  // know the download reached the save step.
  std::vector<std::string> suggested;
};

TEST_F(DownloadTest, AnAttachmentIsSavedWithItsBytesIntactAndItsPathShown) {
  const std::string bytes = BinaryBytes(300 * 1024);
  server.Route("/data.bin", Attachment(bytes, "data.bin"));
  app::MainWindow& form = StartOnAPage();
  // The status text seen at each progress signal, so the last entry shows what the user saw when
  // the transfer ended.
  std::vector<std::string> progress;
  // Listens after the window, which shows the progress first.
  form.TabAt(1).Browser().signal_download_progress().connect(
      [&](host::BrowserControl&, const std::string&, std::uint64_t, std::uint64_t) {
        progress.push_back(StatusText(form));
      });

  form.TabAt(1).Browser().Navigate(server.Url("/data.bin"));
  const std::string saved = downloads / "data.bin";
  ASSERT_TRUE(WaitUntil([&] { return StatusText(form) == "Downloaded " + saved; }))
      << StatusText(form);

  EXPECT_EQ(suggested, std::vector<std::string>{"data.bin"});
  // Compares every byte, the leading zero byte included.
  EXPECT_TRUE(utiltest::ReadBytes(saved) == bytes);
  // Once the download finishes, no file remains under the chosen name with ".part" added.
  EXPECT_FALSE(Exists(saved + ".part"));
  ASSERT_FALSE(progress.empty());
  // 300 * 1024 = 307200 bytes, shown as 307200 / 1000 = 307.2 with a no-break space before kB.
  EXPECT_EQ(progress.back(), "Downloading data.bin: 100% of 307.2\u00A0kB");
  EXPECT_EQ(form.TabAt(1).Title(), "Start");  // the page stays
  EXPECT_TRUE(presenter.messages.empty());
  // The running-download count goes back to zero once the file is in place.
  EXPECT_EQ(form.TabAt(1).Browser().DownloadsInProgress(), 0);
}

// There is no Content-Disposition header here, and the file still lands as backup.kxa, the last
// segment of the address.
TEST_F(DownloadTest, AResponseTheEngineCannotShowIsDownloaded) {
  HttpServer::Response archive;
  archive.content_type = "application/x-kx-archive";
  archive.body = BinaryBytes(4096);
  server.Route("/files/backup.kxa", archive);
  app::MainWindow& form = StartOnAPage();
  form.TabAt(1).Browser().Navigate(server.Url("/files/backup.kxa"));
  ASSERT_TRUE(WaitUntil([&] { return Exists(downloads / "backup.kxa"); }));
  EXPECT_TRUE(utiltest::ReadBytes(downloads / "backup.kxa") == archive.body);
}

TEST_F(DownloadTest, CancellingTheSaveStepWritesNothing) {
  server.Route("/data.bin", Attachment("abc", "data.bin"));
  app::MainWindow& form = StartOnAPage();
  // Cleared after StartOnAPage and before the navigation, so the save step answers "" and the
  // download is cancelled.
  target.clear();
  form.TabAt(1).Browser().Navigate(server.Url("/data.bin"));
  // Waiting for the save step first matters because the count below is also zero before the
  // download starts.
  ASSERT_TRUE(WaitUntil([&] { return !suggested.empty(); }));
  EXPECT_TRUE(WaitUntil([&] { return form.TabAt(1).Browser().DownloadsInProgress() == 0; }));
  // Nothing is written, and per the check below, no error message is shown either.
  EXPECT_TRUE(std::filesystem::is_empty(downloads.path()));
  EXPECT_TRUE(presenter.messages.empty());
}

// Folders that cannot be written, even by root.
TEST_F(DownloadTest, AFolderThatCannotBeWrittenIsReportedAndGetsNoFile) {
  // One folder is a path through a regular file, so "plain-file/" cannot be opened as a folder;
  // the other is /proc/self/, which takes no new files.
  server.Route("/data.bin", Attachment(BinaryBytes(2048), "data.bin"));
  utiltest::WriteBytes(downloads / "plain-file", "not a folder");
  for (const std::string& folder : {downloads / "plain-file/", std::string("/proc/self/")}) {
    SCOPED_TRACE(folder);
    app::MainWindow& form = StartOnAPage();
    // Clears messages left by the previous round, so that the wait below only sees this folder's
    // message.
    presenter.messages.clear();
    target = folder;
    form.TabAt(1).Browser().Navigate(server.Url("/data.bin"));
    ASSERT_TRUE(WaitUntil([&] { return !presenter.messages.empty(); }));
    // rfind with position 0 is a starts-with test: the message must begin with the full path and a
    // CRLF.
    EXPECT_EQ(presenter.messages[0].text.rfind("Could not download " + folder + "data.bin\r\n", 0),
              0u)
        << presenter.messages[0].text;
    EXPECT_FALSE(Exists(folder + "data.bin"));
    EXPECT_FALSE(Exists(folder + "data.bin.part"));
  }
}

// The server announces 1 MiB but sends only 64 KiB, so the transfer ends short.
TEST_F(DownloadTest, AConnectionCutOffLeavesNoFileUnderTheChosenName) {
  HttpServer::Response cut = Attachment(BinaryBytes(64 * 1024), "cut.bin");
  cut.content_length = 1024 * 1024;  // announced, never sent
  server.Route("/cut.bin", cut);
  app::MainWindow& form = StartOnAPage();
  form.TabAt(1).Browser().Navigate(server.Url("/cut.bin"));
  ASSERT_TRUE(WaitUntil([&] { return !presenter.messages.empty(); })) << StatusText(form);
  EXPECT_EQ(presenter.messages[0].text.rfind("Could not download " + downloads / "cut.bin", 0), 0u)
      << presenter.messages[0].text;
  // The folder is empty: neither the chosen name nor a partial file is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(downloads.path()));
}

TEST_F(DownloadTest, ClosingDuringADownloadAsksAndCancelsOnlyWhenTold) {
  server.Route("/slow.bin", Attachment(BinaryBytes(1024), "slow.bin", 4000));
  app::MainWindow& form = StartOnAPage();
  form.TabAt(1).Browser().Navigate(server.Url("/slow.bin"));
  // Waiting until the download is counted makes sure the close below meets a running download.
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Browser().DownloadsInProgress() == 1; }));

  // Answering no to the question leaves the window open and the download running.
  presenter.QueueAnswers({false});
  EXPECT_FALSE(form.BeginClose());
  ASSERT_EQ(presenter.questions.size(), 1u);
  EXPECT_NE(presenter.questions[0].body.find("A download is still running."), std::string::npos)
      << presenter.questions[0].body;
  EXPECT_EQ(form.TabAt(1).Browser().DownloadsInProgress(), 1);

  // Answering yes closes the window; the download is cancelled and leaves no file and no message.
  presenter.QueueAnswers({true});
  EXPECT_TRUE(CloseWindow(form));
  EXPECT_EQ(form.TabAt(1).Browser().DownloadsInProgress(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(downloads.path()));
  EXPECT_TRUE(presenter.messages.empty());
}

TEST_F(DownloadTest, ClosingWhileTheSaveStepIsOpenCancelsTheDownloadAndWritesNothing) {
  server.Route("/asked.bin", Attachment(BinaryBytes(64 * 1024), "asked.bin"));
  app::MainWindow& form = StartOnAPage();
  bool closed = false;
  // The save step itself starts the close, so the close question is asked while the save step is
  // still open; the path returned afterwards must not lead to a file.
  form.SetDownloadChooser([&](const std::string& name) {
    // While the save step is open, the user closes the program and lets the download go.
    presenter.QueueAnswers({true});
    closed = form.BeginClose();
    return downloads / name;
  });
  form.TabAt(1).Browser().Navigate(server.Url("/asked.bin"));
  ASSERT_TRUE(WaitUntil([&] { return closed; }));
  ASSERT_EQ(presenter.questions.size(), 1u);
  // Even though a path was returned, the close cancels the download.
  EXPECT_TRUE(WaitUntil([&] { return form.TabAt(1).Browser().DownloadsInProgress() == 0; }));
  EXPECT_TRUE(std::filesystem::is_empty(downloads.path()));
  EXPECT_TRUE(presenter.messages.empty());
}

}  // namespace

namespace {

// The program's own save dialog, once it is on screen.
Gtk::FileChooserDialog* SaveDialogOnScreen() {
  // Returns the first mapped top-level FileChooserDialog titled "Save Download", or null.
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    auto* dialog = dynamic_cast<Gtk::FileChooserDialog*>(window);
    if (dialog && dialog->get_title() == "Save Download" && dialog->get_mapped()) return dialog;
  }
  return nullptr;
}

TEST_F(DownloadTest, WhileTheSaveDialogIsOpenTheWindowGoesOnAndTheDownloadWaitsForTheAnswer) {
  const std::string bytes = BinaryBytes(64 * 1024);
  server.Route("/kept.bin", Attachment(bytes, "kept.bin"));
  app::MainWindow& form = StartOnAPage();
  // A null chooser makes the window use its own dialog instead of the fixture's lambda.
  form.SetDownloadChooser(nullptr);  // the program's own dialog
  form.TabAt(1).Browser().Navigate(server.Url("/kept.bin"));
  Gtk::FileChooserDialog* dialog = nullptr;
  // The assignment inside the lambda keeps the dialog that was found for the steps below.
  ASSERT_TRUE(WaitUntil([&] { return (dialog = SaveDialogOnScreen()) != nullptr; }));
  EXPECT_EQ(dialog->get_current_name(), "kept.bin");

  // No loop of the dialog's own holds the window: a tab opens and loads meanwhile.
  form.OpenInNewTab(Page("meanwhile.html", "Meanwhile"));
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(2).Title() == "Meanwhile"; }));
  // While the dialog is open, nothing is written to the folder.
  EXPECT_FALSE(Exists(downloads / "kept.bin"));

  // Fills in the folder and name and presses OK as a user would; the file appears only after this.
  dialog->set_current_folder(downloads.path());
  dialog->set_current_name("kept.bin");
  dialog->response(Gtk::RESPONSE_OK);
  ASSERT_TRUE(WaitUntil([&] { return Exists(downloads / "kept.bin"); }));
  EXPECT_EQ(utiltest::ReadBytes(downloads / "kept.bin"), bytes);
  // The dialog is gone from the screen once it has been answered.
  EXPECT_TRUE(WaitUntil([] { return SaveDialogOnScreen() == nullptr; }));
  EXPECT_TRUE(presenter.messages.empty());
}

}  // namespace
