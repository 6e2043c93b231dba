// The real program on local pages.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/engine_fixture.h"
#include "support/program_run.h"

namespace {

using testsupport::WaitUntil;

bool SomeWindowTitled(const std::string& title) {
  const auto titles = testsupport::TopLevelWindowTitles();
  return std::find(titles.begin(), titles.end(), title) != titles.end();
}

TEST(Program, ShowsThePageGivenOnTheCommandLineWithItsTitleInTheCaption) {
  utiltest::TempDir dir;
  utiltest::WriteBytes(dir / "page.html",
                       "<html><head><title>Engine Start Page</title></head><body>hi</body></html>");
  testsupport::ProgramRun program(dir.path(), {dir / "page.html"});
  EXPECT_TRUE(WaitUntil([] { return SomeWindowTitled("KX Browser - Engine Start Page"); }, 60000))
      << utiltest::ReadBytes(program.stderr_path());
  EXPECT_TRUE(program.Running());
}

TEST(Program, ASecondStartHandsItsAddressToTheRunningProgramAndEnds) {
  utiltest::TempDir dir;
  utiltest::WriteBytes(dir / "one.html", "<html><head><title>First Start</title></head></html>");
  utiltest::WriteBytes(dir / "two.html", "<html><head><title>Second Start</title></head></html>");
  testsupport::ProgramRun first(dir.path(), {dir / "one.html"});
  ASSERT_TRUE(WaitUntil([] { return SomeWindowTitled("KX Browser - First Start"); }, 60000));

  testsupport::ProgramRun second(dir.path(), {dir / "two.html"});
  EXPECT_EQ(second.WaitForExit(30000), 0);
  EXPECT_TRUE(WaitUntil([] { return SomeWindowTitled("KX Browser - Second Start"); }, 60000));
  EXPECT_TRUE(first.Running());
}

TEST(Program, HelpAndVersionPrintAndEnd) {
  utiltest::TempDir dir;
  for (const char* option : {"--help", "--version"}) {
    testsupport::ProgramRun run(dir.path(), {option});
    EXPECT_EQ(run.WaitForExit(30000), 0) << option;
  }
}

using testsupport::EngineWindowTest;

TEST_F(EngineWindowTest, AnAddressThatCannotLoadShowsTheEngineErrorPageAndNothingBreaks) {
  Page("good.html", "Good Page", "ok");
  app::MainWindow& form = Start({dir / "missing.html"});
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Url().find("missing.html") != std::string::npos; }));
  EXPECT_TRUE(presenter.messages.empty());

  form.Ui().AddressBox.get_entry()->set_text(dir / "good.html");
  form.GoToTypedAddress();
  EXPECT_TRUE(WaitUntil([&] { return form.get_title() == "KX Browser - Good Page"; }));
  EXPECT_EQ(form.TabAt(1).Caption(), " Good Page ");
  EXPECT_EQ(form.TabAt(1).Url(), "file://" + dir / "good.html");
}

}  // namespace
