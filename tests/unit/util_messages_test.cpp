/*
 * Tests message boxes, one-time reports, questions, the message log and the user name. The fixture
 * sets the executable path inside a scratch folder, so the log "vurivuvovu_msgs.log" is written
 * there. The program's file name also decides the heading of each question and whether a sound
 * plays. RecordingPresenter keeps boxes, questions, sounds and bring-to-front requests, and
 * answers questions from a queue.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/fake_clock.h"
#include "support/recording_presenter.h"
#include "util/messages.h"
#include "util/paths.h"
#include "util_test_helpers.h"

namespace {

using testsupport::FakeClock;
using testsupport::RecordingPresenter;
using util::QuestionKind;
using utiltest::ReadBytes;
using utiltest::TempDir;

class MessagesTest : public ::testing::Test {
 protected:
  // Changes the executable file name within the scratch folder. For example, "browse.bin" gives
  // questions the heading "BROWSE".
  void UseProgram(const std::string& file_name) {
    util::SetExecutablePathForTesting(dir / file_name);
  }
  void SetUp() override { UseProgram("browse.bin"); }
  void TearDown() override { util::SetExecutablePathForTesting(""); }

  TempDir dir;
  FakeClock clock;
  RecordingPresenter presenter;
};

// Leading blanks and the trailing CRLF are trimmed, and each report asks once to come to the
// front. The title is shared state, so the test puts the default back at the end.
TEST_F(MessagesTest, ReportIsTrimmedAndCaptionedWithTheTitle) {
  util::ReportMessage("  Something happened\r\n");
  ASSERT_EQ(presenter.messages.size(), 1u);
  EXPECT_EQ(presenter.messages[0].caption, "VE Dadad Uduzovu");
  EXPECT_EQ(presenter.messages[0].text, "Something happened");
  EXPECT_EQ(presenter.front_requests, 1);
  util::SetApplicationTitle("Other");
  util::ReportMessage("x");
  EXPECT_EQ(presenter.messages[1].caption, "Other");
  util::SetApplicationTitle("VE Dadad Uduzovu");
}

// Reports are keyed by the first argument. Three reports under one key show one box but write
// three log entries, and a new key shows a box again.
TEST_F(MessagesTest, AFailureThatRepeatsIsShownOnceAndLoggedEveryTime) {
  const std::string key = dir / "history.html";
  for (int n = 0; n < 3; ++n) util::ReportMessageOnce(key, "Could not Save history\r\nRead-only");
  util::ReportMessageOnce(dir / "favourites.html", "Could not Save favourites\r\nRead-only");
  ASSERT_EQ(presenter.messages.size(), 2u);
  EXPECT_EQ(presenter.messages[0].text, "Could not Save history\r\nRead-only");
  EXPECT_EQ(presenter.messages[1].text, "Could not Save favourites\r\nRead-only");
  const std::string log = ReadBytes(dir / "vurivuvovu_msgs.log");
  std::size_t entries = 0;
  // Each search starts one past the previous find, so every occurrence is counted once.
  for (std::size_t at = 0; (at = log.find("Could not Save history", at)) != std::string::npos; ++at) {
    ++entries;
  }
  EXPECT_EQ(entries, 3u);
}

// Questions get " ?" appended unless the text already ends in '?', even an empty text. A leading
// '@' is dropped and makes an information confirmation with no " ?". An empty caption is shown as
// "Confirm"; a given caption is shown as it is.
TEST_F(MessagesTest, QuestionsAndConfirmations) {
  struct Case {
    std::string text;
    QuestionKind kind;
    std::string body, sound;
    std::string caption = "";  // given to AskQuestion
    std::string shown_caption = "Confirm";
  };
  const std::vector<Case> cases = {
      {"Retry", QuestionKind::Question, "BROWSE\r\n\r\nRetry ?", "dialog-question"},
      {"@Start again", QuestionKind::Confirmation, "BROWSE\r\n\r\nStart again",
       "dialog-information", "", "Information"},
      {"", QuestionKind::Question, "BROWSE\r\n\r\n ?", "dialog-question"},
      // A question that already ends in "?" gets no second one.
      {"Do you want to replace it?", QuestionKind::Question,
       "BROWSE\r\n\r\nDo you want to replace it?", "dialog-question"},
      {"Speak failed.\r\nNo sound\r\n\r\nContinue?", QuestionKind::Question,
       "BROWSE\r\n\r\nSpeak failed.\r\nNo sound\r\n\r\nContinue?", "dialog-question",
       "HRCHECK: Speak", "HRCHECK: Speak"},
  };
  for (const Case& c : cases) {
    presenter.questions.clear();
    presenter.sounds.clear();
    presenter.QueueAnswers({true});
    EXPECT_TRUE(util::AskQuestion(c.text, c.caption));
    ASSERT_EQ(presenter.questions.size(), 1u);
    EXPECT_EQ(presenter.questions[0].kind, c.kind);
    EXPECT_EQ(presenter.questions[0].body, c.body);
    EXPECT_EQ(presenter.questions[0].caption, c.shown_caption);
    EXPECT_EQ(presenter.sounds, std::vector<std::string>{c.sound});
  }
  // With no answer queued, the presenter answers No. Six front requests are the five cases plus
  // this call.
  EXPECT_FALSE(util::AskQuestion("Again"));  // nothing queued: No
  EXPECT_EQ(presenter.front_requests, 6);
}

// Each of these program names asks without a sound. The questions are cleared on every pass, so
// questions[0] comes from "notecraft" and shows its upper-cased name as the heading.
TEST_F(MessagesTest, SomeProgramsAskSilently) {
  for (const char* name : {"RecordPad", "tablescope", "TableScopeQ.bin", "notecraft"}) {
    UseProgram(name);
    presenter.sounds.clear();
    presenter.questions.clear();
    util::AskQuestion("Quiet");
    EXPECT_TRUE(presenter.sounds.empty()) << name;
    ASSERT_EQ(presenter.questions.size(), 1u);
  }
  EXPECT_EQ(presenter.questions[0].body, "NOTECRAFT\r\n\r\nQuiet ?");
}

// Each entry is a stamp line ending in " User <name> in <current folder>" and CRLF, then the text
// and CRLF. The tail is regex-escaped, and the stamp must start and end with a non-blank. 7 is the
// length of "first\r\n", so second points at the next stamp.
TEST_F(MessagesTest, LogEntriesFollowOneAnother) {
  util::AppendToMessageLog("first");
  util::AppendToMessageLog("second\r\nline");
  const std::string log = ReadBytes(dir / "vurivuvovu_msgs.log");
  const std::string tail = " User " + util::CurrentUserName() + " in " +
                           std::filesystem::current_path().string() + "\r\n";
  const std::regex entry("(\\S.*\\S)" + std::regex_replace(tail, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"));
  std::smatch m;
  const std::size_t second = log.find("first\r\n") + 7;
  const std::string first_stamp_line = log.substr(0, log.find("\r\n") + 2);
  EXPECT_TRUE(std::regex_match(first_stamp_line, m, entry)) << log;
  EXPECT_EQ(log.substr(first_stamp_line.size(), 7), "first\r\n");
  const std::string rest = log.substr(second);
  const std::string second_stamp_line = rest.substr(0, rest.find("\r\n") + 2);
  EXPECT_TRUE(std::regex_match(second_stamp_line, entry)) << log;
  EXPECT_EQ(rest.substr(second_stamp_line.size()), "second\r\nline\r\n");
  EXPECT_TRUE(presenter.messages.empty());
}

TEST_F(MessagesTest, LogThatCannotBeClosedDoesNotLogForEver) {
  // The log itself is a device on which every write fails: closing it fails after 7 attempts,
  // and the entry about that failure is not written to the same log again.
  std::filesystem::create_symlink("/dev/full", dir / "vurivuvovu_msgs.log");
  util::AppendToMessageLog("entry");
  EXPECT_EQ(clock.waits(), std::vector<int>(6, 193));
  EXPECT_TRUE(presenter.messages.empty());
  // Later entries are still attempted.
  clock.Clear();
  util::AppendToMessageLog("next");
  EXPECT_EQ(clock.waits(), std::vector<int>(6, 193));
}

// An open failure of the log is shown in a box, unlike a close failure, and the text starts "Could
// not Open <log>" and CRLF.
TEST_F(MessagesTest, LogThatCannotBeOpenedIsReported) {
  std::filesystem::create_directory(dir / "vurivuvovu_msgs.log");
  util::AppendToMessageLog("entry");
  ASSERT_EQ(presenter.messages.size(), 1u);
  EXPECT_EQ(presenter.messages[0].text.rfind("Could not Open " + (dir / "vurivuvovu_msgs.log") + "\r\n", 0), 0u);
}

TEST(CurrentUserNameTest, IsTheLogOnName) {
  EXPECT_FALSE(util::CurrentUserName().empty());
}

}  // namespace
