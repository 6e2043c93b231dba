/*
 * Tests util::FileExistsRetrying, util::FileDetails and util::DeleteFileRetrying in a scratch
 * folder. FakeClock records every wait and sleep, so the number and length of pauses show how
 * often a call looked again. RecordingPresenter answers the questions asked after repeated failed
 * deletions and keeps their text, kind and sound. The fixture points the executable path into the
 * scratch folder before each test and clears it afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/fake_clock.h"
#include "support/recording_presenter.h"
#include "util/file_checks.h"
#include "util/paths.h"
#include "util_test_helpers.h"

namespace {

using testsupport::FakeClock;
using testsupport::RecordingPresenter;
using utiltest::TempDir;
using utiltest::WriteBytes;

class FileChecksTest : public ::testing::Test {
 protected:
  void SetUp() override { util::SetExecutablePathForTesting(dir / "browse"); }
  void TearDown() override { util::SetExecutablePathForTesting(""); }

  TempDir dir;
  FakeClock clock;
  RecordingPresenter presenter;
};

// Matches a date such as "Sun Sep 09 01:46:40 2001": abbreviated day and month, a two-digit day, a
// 24-hour time and a four-digit year.
const char kDatePattern[] =
    "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
    "[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}";

// A path that is missing, or lies below a missing folder, is answered false without any pause.
TEST_F(FileChecksTest, ExistenceOfAbsentFileIsDecidedAtOnce) {
  EXPECT_FALSE(util::FileExistsRetrying(""));
  EXPECT_FALSE(util::FileExistsRetrying(dir / "absent"));
  EXPECT_FALSE(util::FileExistsRetrying(dir / "absent/below"));
  EXPECT_TRUE(clock.waits().empty());
}

// A directory costs one 250 ms pause before it is judged not to be a file.
TEST_F(FileChecksTest, DirectoryIsNoFileAfterTheSecondLook) {
  EXPECT_FALSE(util::FileExistsRetrying(dir.path()));
  EXPECT_EQ(clock.waits(), std::vector<int>{250});
}

TEST_F(FileChecksTest, FileExists) {
  WriteBytes(dir / "here", "x");
  EXPECT_TRUE(util::FileExistsRetrying(dir / "here"));
  EXPECT_TRUE(util::FileExistsRetrying("/dev/null"));  // not a directory, so it counts
  EXPECT_TRUE(clock.waits().empty());
}

TEST_F(FileChecksTest, DetailsOfAbsentPath) {
  EXPECT_EQ(util::FileDetails(dir / "absent"), (dir / "absent") + " - File or Directory does not Exist");
}

// The "C" numeric locale keeps the size free of thousands separators, and the caller's locale is
// restored at the end. From these cases, the five attribute letters are R for mode 0444, H for a
// leading dot, A for plain files, S for a character device and D for a folder.
TEST_F(FileChecksTest, DetailsOfFilesAndFolders) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "C");
  const std::string file = dir / "big.bin";
  WriteBytes(file, std::string(1234567, 'x'));
  ::chmod(file.c_str(), 0444);
  WriteBytes(dir / ".hidden", "");
  struct Case {
    std::string path, size, attributes;
  };
  const std::vector<Case> cases = {
      {file, "1234567", "R--A-"},
      {dir / ".hidden", "0", "-H-A-"},
      {dir / "", "[0-9]+", "----D"},
      {"/dev/null", "0", "--S--"},
  };
  for (const Case& c : cases) {
    const std::string details = util::FileDetails(c.path);
    // The path is made literal for the regex by putting a backslash before each metacharacter;
    // "$&" reinserts the matched character.
    EXPECT_TRUE(std::regex_match(
        details, std::regex(std::regex_replace(c.path, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                            " -  Size=" + c.size + "  Date=" + kDatePattern +
                            "  Attributes=" + c.attributes)))
        << details;
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// With TZ set to "UTC0" and tzset called, local time equals UTC. So 1000000000 seconds after the
// epoch must be printed as that Sunday.
TEST_F(FileChecksTest, DateIsTheModificationTimeInLocalTime) {
  const std::string file = dir / "dated";
  WriteBytes(file, "x");
  utiltest::ScopedEnv tz("TZ", "UTC0");
  tzset();
  // 2001-09-09 01:46:40 UTC, a Sunday.
  const auto when = std::filesystem::file_time_type::clock::from_sys(
      std::chrono::sys_seconds(std::chrono::seconds(1000000000)));
  std::filesystem::last_write_time(file, when);
  const std::string details = util::FileDetails(file);
  EXPECT_NE(details.find("  Date=Sun Sep 09 01:46:40 2001  Attributes="), std::string::npos)
      << details;
}

// A 0444 mode or a leading dot does not stop the deletion, and no sleep or question happens. A
// file that was never there counts as deleted.
TEST_F(FileChecksTest, ReadOnlyAndHiddenFilesAreDeletedAtOnce) {
  for (const char* name : {"readonly", ".hidden"}) {
    const std::string file = dir / name;
    WriteBytes(file, "x");
    ::chmod(file.c_str(), 0444);
    EXPECT_TRUE(util::DeleteFileRetrying(file));
    EXPECT_FALSE(std::filesystem::exists(file)) << name;
  }
  EXPECT_TRUE(util::DeleteFileRetrying(dir / "never-there"));
  EXPECT_TRUE(clock.sleeps().empty());
  EXPECT_TRUE(presenter.questions.empty());
}

// The kernel's own files cannot be unlinked, not even by root.
const char kUndeletable[] = "/proc/self/status";

// Each round is 100 attempts with a 120 ms sleep after each, so two rounds give 200 sleeps. The
// first answer (true) starts the second round; the second answer (false) makes the call return
// false. Every question plays the question sound.
TEST_F(FileChecksTest, UndeletableFileAsksAfterAHundredAttempts) {
  presenter.QueueAnswers({true, false});  // Retry once, then give up
  EXPECT_FALSE(util::DeleteFileRetrying(kUndeletable));
  EXPECT_EQ(clock.sleeps(), std::vector<int>(200, 120));
  ASSERT_EQ(presenter.questions.size(), 2u);
  EXPECT_EQ(presenter.sounds, (std::vector<std::string>{"dialog-question", "dialog-question"}));
  const std::string& body = presenter.questions[0].body;
  EXPECT_EQ(presenter.questions[0].kind, util::QuestionKind::Question);
  const std::string start = std::string("BROWSE\r\n\r\nCould not Delete ") + kUndeletable +
                            "\r\nReason :";
  EXPECT_EQ(body.substr(0, start.size()), start) << body;
  EXPECT_TRUE(std::regex_match(
      body, std::regex("BROWSE\r\n\r\nCould not Delete /proc/self/status\r\nReason :[^\r\n]+\r\n"
                       "File Details :-\r\n/proc/self/status -  Size=[0-9,.]+  Date=.{24}  "
                       "Attributes=[-RHSAD]{5}\r\nRetry \\?")))
      << body;
  // The reason is the one of the failed deletion.
  EXPECT_EQ(body.find("Reason :Success"), std::string::npos);
}

}  // namespace
