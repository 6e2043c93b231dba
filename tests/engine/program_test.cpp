// The real program on local pages.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "support/engine_fixture.h"
#include "support/program_run.h"

namespace {

using testsupport::WaitUntil;

// True only when some top-level window's title equals the text exactly; a title that merely
// contains it does not count.
bool SomeWindowTitled(const std::string& title) {
  const auto titles = testsupport::TopLevelWindowTitles();
  return std::find(titles.begin(), titles.end(), title) != titles.end();
}

TEST(Program, ShowsThePageGivenOnTheCommandLineWithItsTitleInTheCaption) {
  utiltest::TempDir dir;
  utiltest::WriteBytes(dir / "page.html",
                       "<html><head><title>Engine Start Page</title></head><body>hi</body></html>");
  testsupport::ProgramRun program(dir.path(), {dir / "page.html"});
  // The caption is "KX Browser - " followed by the page's title; if it never appears, the
  // program's stderr is printed with the failure.
  EXPECT_TRUE(WaitUntil([] { return SomeWindowTitled("KX Browser - Engine Start Page"); }, 60000))
      << utiltest::ReadBytes(program.stderr_path());
  // Showing a page given on the command line must not end the program.
  EXPECT_TRUE(program.Running());
}

TEST(Program, ASecondStartHandsItsAddressToTheRunningProgramAndEnds) {
  utiltest::TempDir dir;
  utiltest::WriteBytes(dir / "one.html", "<html><head><title>First Start</title></head></html>");
  utiltest::WriteBytes(dir / "two.html", "<html><head><title>Second Start</title></head></html>");
  testsupport::ProgramRun first(dir.path(), {dir / "one.html"});
  ASSERT_TRUE(WaitUntil([] { return SomeWindowTitled("KX Browser - First Start"); }, 60000));

  // Same folder as the first run, so this start finds the running program and passes its page on.
  // It must end with status 0 within 30 s, and its page then shows in the first program's window,
  // which keeps running.
  testsupport::ProgramRun second(dir.path(), {dir / "two.html"});
  EXPECT_EQ(second.WaitForExit(30000), 0);
  EXPECT_TRUE(WaitUntil([] { return SomeWindowTitled("KX Browser - Second Start"); }, 60000));
  EXPECT_TRUE(first.Running());
}

TEST(Program, ACopyInAFolderOfItsOwnKeepsItsOwnPageStorage) {
  utiltest::TempDir pages, first_folder, second_folder;
  // The page tells whether an earlier visit left something in its local storage.
  const std::string page = pages / "storage.html";
  utiltest::WriteBytes(page,
                       "<html><head><title>Loading</title><script>"
                       "var seen = localStorage.getItem('visit');"
                       "localStorage.setItem('visit', 'stored');"
                       "document.title = seen ? 'Seen ' + seen : 'Fresh';"
                       "</script></head><body>storage</body></html>");
  {
    // Each copy runs in its own folder, while the page file is shared, so only the folder decides
    // which storage is read.
    testsupport::ProgramRun first(first_folder.path(), {page});
    ASSERT_TRUE(WaitUntil([] { return SomeWindowTitled("KX Browser - Fresh"); }, 60000))
        << utiltest::ReadBytes(first.stderr_path());
    // The engine's data and cache folders are created inside the program's folder.
    EXPECT_TRUE(std::filesystem::is_directory(first_folder / "kxbrowser.webdata"));
    EXPECT_TRUE(std::filesystem::is_directory(first_folder / "kxbrowser.webcache"));
    struct stat status {};
    ASSERT_EQ(::stat((first_folder / "kxbrowser.webdata").c_str(), &status), 0);
    // Permission bits 0700: read, write and search for the owner, nothing for group or others.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // Give the engine time to write what it keeps, as a user's browsing would.
    WaitUntil([&] { return !std::filesystem::is_empty(first_folder / "kxbrowser.webdata"); },
              10000);
  }
  // The first copy has ended before this one starts in another folder; its stored visit must not
  // be found here.
  testsupport::ProgramRun second(second_folder.path(), {page});
  // Waiting for either title lets a wrong "Seen stored" end the wait at once and fail the check
  // below, instead of timing out.
  EXPECT_TRUE(WaitUntil([] {
    return SomeWindowTitled("KX Browser - Fresh") || SomeWindowTitled("KX Browser - Seen stored");
  }, 60000));
  EXPECT_TRUE(SomeWindowTitled("KX Browser - Fresh")) << "the other copy's storage was read";
}

TEST(Program, HelpAndVersionPrintAndEnd) {
  utiltest::TempDir dir;
  // Each option must end the program by itself with status 0 within 30 seconds.
  for (const char* option : {"--help", "--version"}) {
    testsupport::ProgramRun run(dir.path(), {option});
    EXPECT_EQ(run.WaitForExit(30000), 0) << option;
  }
}

using testsupport::EngineWindowTest;

TEST_F(EngineWindowTest, AnAddressThatCannotLoadShowsTheEngineErrorPageAndNothingBreaks) {
  Page("good.html", "Good Page", "ok");
  app::MainWindow& form = Start({dir / "missing.html"});
  // Tabs are numbered from 1. The failed load shows only in the tab's address, and no message must
  // have been raised for it.
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Url().find("missing.html") != std::string::npos; }));
  EXPECT_TRUE(presenter.messages.empty());

  form.Ui().AddressBox.get_entry()->set_text(dir / "good.html");
  form.GoToTypedAddress();
  EXPECT_TRUE(WaitUntil([&] { return form.get_title() == "KX Browser - Good Page"; }));
  EXPECT_EQ(form.TabAt(1).Caption(), " Good Page ");
  EXPECT_EQ(form.TabAt(1).Url(), "file://" + dir / "good.html");
}

}  // namespace
