// The snapshot tool's area question, the snapshot steps over a fake page, the command-line
// requests, the scroll restore timer and the page-source argument.
#include <algorithm>
#include <filesystem>

#include "app/page_capture.h"
#include "support/gui_fixture.h"
#include "support/recording_launcher.h"
#include "support/wait_until.h"
#include "tools/image_files.h"
#include "tools/page_source.h"
#include "tools/snapshot.h"

namespace {

using testsupport::MainWindowTest;

// A page of 1000 x 3000 whose body can be styled.
void AnswerAsPage(testsupport::FakeBrowser& browser) {
  // Only the scroll-size script gets a real answer, "1000,3000" (width, height); every other
  // script gets "ok".
  browser.location = "http://page.test/";
  browser.script_handler = [](const std::string& script) -> std::optional<std::string> {
    if (script == tools::PageScrollSizeScript()) return "1000,3000";
    return "ok";
  };
}

TEST_F(MainWindowTest, AnEmptyAreaTakesTheWholePageAndASemicolonIsReadAsAComma) {
  testsupport::RecordingLauncher launcher;
  app::MainWindow& form = Start();
  AnswerAsPage(browsers[1]);
  std::vector<std::string> offered;
  // The first answer is empty, so the whole page is taken. The second answer uses a semicolon and
  // padding to show that it is read as "800,600".
  std::vector<std::string> answers{"", " 800;600 "};
  form.SetAreaPrompt([&](const std::string& caption, const std::string& prompt,
                           std::string& value) {
    EXPECT_EQ(caption, "Screen Area for " + (dir / "shot.png"));
    EXPECT_EQ(prompt, "Enter Width, Height, Left , Top (Defaults W:1000 H:3000 L:0 T:0) :-");
    offered.push_back(value);
    // The answer is chosen by how many prompts have been shown so far.
    value = answers[offered.size() - 1];
    return true;
  });
  // This reads the 1000 x 3000 size from the fake page, so the defaults in the prompt and the
  // empty-answer area come from it.
  form.ReadPageScrollSize();

  form.SnapshotToFile(dir / "shot.png");
  EXPECT_EQ(form.SnapshotArea().width, 1000);
  EXPECT_EQ(form.SnapshotArea().height, 3000);
  EXPECT_EQ(form.SnapshotArea().left, 0);
  EXPECT_EQ(form.SnapshotArea().top, 0);

  form.SnapshotToFile(dir / "shot.png");
  EXPECT_EQ(form.SnapshotArea().width, 800);
  EXPECT_EQ(form.SnapshotArea().height, 600);
  // The stored answer keeps its spaces, but the semicolon is rewritten as a comma.
  EXPECT_EQ(form.LastSnapshotArea(), " 800,600 ");
  EXPECT_EQ(offered, (std::vector<std::string>{"", ""}));
  // The tool's picture is no unattended run's: a page completing afterwards takes none.
  form.Unattended().PageCompleted();
  EXPECT_FALSE(form.Unattended().SnapshotTimer().Enabled());
  // Each picture is shown with the desktop's viewer for its kind (here none is registered).
  const std::string opened = "open:" + (dir / "shot.png");
  // One open action is expected per snapshot, each for the same file.
  EXPECT_EQ(launcher.actions, (std::vector<std::string>{opened, opened}));
}

TEST_F(MainWindowTest, TheSnapshotStylesTheBodyDrawsAtTheAreaAndPutsThePageBack) {
  Start();
  AnswerAsPage(browsers[1]);
  browsers[1].calls.clear();
  std::string error;
  // The area is width 40, height 30, left 5 and top 7. The layout is sized to 40x30, and the page
  // is drawn from 5,7 at that size.
  ASSERT_TRUE(app::CapturePage(browsers[1], {40, 30, 5, 7}, dir / "area.png", &error)) << error;

  // The body style is applied before drawing and undone after the layout is restored;
  // BodyStyleScript(true) is the style that puts the page back.
  const std::vector<std::string> expected{
      "SetLayoutSize 40x30", "RunScript " + tools::BodyStyleScript(false), "DrawPage 5,7,40,30",
      "RestoreLayout", "RunScript " + tools::BodyStyleScript(true)};
  EXPECT_EQ(browsers[1].calls, expected);
  EXPECT_NE(tools::BodyStyleScript(true).find("2px ridge darkgray"), std::string::npos);
  // Bytes 1 to 3 of every PNG file spell "PNG", so this confirms that a PNG was written.
  EXPECT_EQ(utiltest::ReadBytes(dir / "area.png").substr(1, 3), "PNG");
}

TEST_F(MainWindowTest, AnEmptyAreaIsNotSavedAndSaysWhy) {
  app::MainWindow& form = Start();
  // A width of 0 leaves the area empty. CapturePage refuses it with a reason and writes no file.
  form.ApplySnapshotArea("0, 600");
  std::string error;
  EXPECT_FALSE(app::CapturePage(browsers[1], form.SnapshotArea(), dir / "none.png", &error));
  EXPECT_NE(error.find("empty"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));
}

TEST_F(MainWindowTest, TheSavedScrollPositionIsRestoredOnceWhenTheTimerFires) {
  app::MainWindow& form = Start();
  browsers[1].location = "http://page.test/";
  std::vector<std::string> scripts;
  browsers[1].script_handler = [&](const std::string& script) -> std::optional<std::string> {
    scripts.push_back(script);
    return "1200";
  };
  // The saved scroll of 1200 is used once and then reset to -1, so the second restore runs no
  // script.
  form.TabAt(1).SetSavedScroll(1200);
  form.RestoreScrollPosition();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_NE(scripts[0].find("scrollTop=1200"), std::string::npos);
  EXPECT_EQ(form.TabAt(1).SavedScroll(), -1);
  form.RestoreScrollPosition();
  EXPECT_EQ(scripts.size(), 1u);  // once only
}

TEST_F(MainWindowTest, AnUnattendedSnapshotWaitsForTheLoadWithoutBlockingAndNeverAfterTheClose) {
  const std::string picture = dir / "p.png";
  // The braced argument holds the fields address;width;height;left;top;file;delay, parsed as in
  // the SnapshotRequest test below. Here the delay is 0.
  app::MainWindow& form = Start({"{http://page.test/;0;0;;;" + picture + ";0}"});
  AnswerAsPage(browsers[1]);
  browsers[1].busy = true;
  form.Unattended().OnSnapshotDue();  // returns at once: the page still loads
  EXPECT_TRUE(form.Unattended().SnapshotTimer().Enabled());
  EXPECT_FALSE(std::filesystem::exists(picture));
  browsers[1].busy = false;
  // The run is allowed up to 5000 ms: the snapshot is taken, the file written, and the window
  // closes itself with status 0.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return form.Closed(); }, 5000));
  EXPECT_TRUE(std::filesystem::exists(picture));
  EXPECT_EQ(form.ExitStatus(), 0);

  // Once the window has closed, a late timer starts nothing.
  std::filesystem::remove(picture);
  browsers[1].calls.clear();
  // The picture is removed first so that a write after the close would show up. Neither a late
  // timer nor Finish may touch the page again.
  form.Unattended().OnSnapshotDue();
  form.Unattended().Finish();
  EXPECT_FALSE(std::filesystem::exists(picture));
  EXPECT_TRUE(browsers[1].calls.empty());
}

TEST(SnapshotRequest, FieldsAreTrimmedAndMissingOrNonIntegerFieldsTakeTheirDefaults) {
  struct Case {
    std::string fields;
    tools::SnapshotArea area;
    std::string file;
    int delay;
  } cases[] = {
      {"http://a.test/;1024;768;0;0;/tmp/a.png;8000", {1024, 768, 0, 0}, "/tmp/a.png", 8000},
      {" http://a.test/ ; 1024 ; x ;  ; 5 ; b.jpg ", {1024, 600, 0, 5}, "b.jpg", 5000},
      {"http://a.test/", {800, 600, 0, 0}, "", 5000},
      {"http://a.test/;0;0;-3;4;c.bmp;0", {0, 0, -3, 4}, "c.bmp", 0},
  };
  for (const Case& c : cases) {
    const tools::SnapshotRequest request = tools::ParseSnapshotRequest(c.fields);
    EXPECT_EQ(request.address, "http://a.test/") << c.fields;
    EXPECT_EQ(request.area.width, c.area.width) << c.fields;
    EXPECT_EQ(request.area.height, c.area.height) << c.fields;
    EXPECT_EQ(request.area.left, c.area.left) << c.fields;
    EXPECT_EQ(request.area.top, c.area.top) << c.fields;
    EXPECT_EQ(request.file, c.file) << c.fields;
    EXPECT_EQ(request.delay_ms, c.delay) << c.fields;
  }
  const tools::PrintRequest print = tools::ParsePrintRequest(" http://a.test/ ; PDF ");
  EXPECT_EQ(print.address, "http://a.test/");
  EXPECT_EQ(print.printer, "PDF");
}

TEST_F(MainWindowTest, ASnapshotRequestSizesTheFirstBrowserAndWatchesForFailedLoads) {
  // The width and height of 640 x 480 go to the first browser's layout before it navigates. The
  // request waits for the load, and a deadline timer is running.
  app::MainWindow& form = Start({"{" + (dir / "p.html") + ";640;480;;;" + (dir / "p.png") + ";0}"});
  EXPECT_EQ(form.Unattended().Area().width, 640);
  EXPECT_EQ(form.Unattended().Area().height, 480);
  EXPECT_EQ(form.Unattended().File(), dir / "p.png");
  EXPECT_TRUE(form.Unattended().WhenLoaded());
  EXPECT_TRUE(form.Unattended().Deadline().Enabled());
  const auto& calls = browsers[1].calls;
  EXPECT_NE(std::find(calls.begin(), calls.end(), "WatchLoadErrors"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetLayoutSize 640x480"), calls.end());
  EXPECT_EQ(browsers[1].Navigations(), (std::vector<std::string>{dir / "p.html"}));
  // The deadline is stopped so it cannot fire after the test ends.
  form.Unattended().Deadline().Stop();
}

TEST(PageSource, LocalAddressesBecomeOneDecodedPathArgument) {
  struct Case {
    std::string address;
    std::string argument;
  } cases[] = {
      {"file:///home/me/My%20Page.html#part", "\"/home/me/My Page.html\""},
      {"FILE:///tmp/a+b.html", "/tmp/a+b.html"},
      {"/tmp/plain.html", "/tmp/plain.html"},
      {"file:///tmp/it%27s%20%22q%22.html", "\"/tmp/it's \\\"q\\\".html\""},
      {"\"/tmp/quoted already.html\"", "\"/tmp/quoted already.html\""},
  };
  for (const Case& c : cases) {
    // An address already in quotes is not taken as local by IsLocalAddress, so its leading quote
    // is accepted instead.
    EXPECT_TRUE(tools::IsLocalAddress(c.address) || c.address[0] == '"') << c.address;
    EXPECT_EQ(tools::LocalSourceArgument(c.address), c.argument) << c.address;
  }
  EXPECT_FALSE(tools::IsLocalAddress("http://a.test/"));
  // A bare "/" is not a local address.
  EXPECT_FALSE(tools::IsLocalAddress("/"));
}

}  // namespace
