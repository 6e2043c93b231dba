// The session file's writer, and the atomic replacement that saves it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tools/session.h"
#include "unit/util_test_helpers.h"
#include "util/atomic_file.h"

namespace {

using utiltest::SplitCrLf;

TEST(SessionWriter, LineZeroAndExactlyOneHundredTabLinesWithoutAFinalLineEnd) {
  const std::string text = tools::BuildSessionText(
      "  http://a.test/  ", {5, 7, 800, 600},
      {{1, "http://a.test/", "A", 0}, {2, "http://b.test/", "B", 1200}, {5, "file:///x", "X", -1}});
  const auto lines = SplitCrLf(text);
  ASSERT_EQ(lines.size(), 101u);
  EXPECT_EQ(lines[0], "http://a.test/\xC2\xB7" "5,7,800,600");
  EXPECT_EQ(lines[1], "http://a.test/\xC2\xB7" "A\xC2\xB7" "0");
  EXPECT_EQ(lines[2], "http://b.test/\xC2\xB7" "B\xC2\xB7" "1200");
  EXPECT_EQ(lines[5], "file:///x\xC2\xB7X\xC2\xB7-1");
  for (int n : {3, 4, 6, 50, 100}) EXPECT_EQ(lines[n], "") << n;
  // The last line has no line end after it.
  const std::string last = tools::BuildSessionText("a", {}, {{100, "u", "t", 3}});
  // The 9 bytes are CR LF, "u", separator, "t", separator and "3"; no CR LF follows.
  EXPECT_EQ(last.substr(last.size() - 9), "\r\nu\xC2\xB7t\xC2\xB7" "3");
}

// Empty slot lines are skipped when parsing, which leaves 2 tabs. A title holding the separator is
// cut there, and its remainder shifts into the scroll field.
TEST(SessionWriter, WhatIsWrittenIsReadBackAndATitleWithTheSeparatorComesBackCut) {
  const std::string text = tools::BuildSessionText(
      "http://a.test/", {-3, 10, 1024, 819},
      {{1, "http://a.test/", "Plain", 42}, {7, "http://b.test/", "Left\xC2\xB7Right", 99}});
  const tools::Session session = tools::ParseSession(text);
  EXPECT_EQ(session.address, "http://a.test/");
  EXPECT_EQ(session.geometry.top, -3);
  EXPECT_EQ(session.geometry.height, 819);
  ASSERT_EQ(session.tabs.size(), 2u);
  EXPECT_EQ(session.tabs[0].scroll, 42);
  EXPECT_EQ(session.tabs[1].slot, 7);
  EXPECT_EQ(session.tabs[1].title, "Left");
  EXPECT_EQ(session.tabs[1].scroll, -1);  // "Right" is read as the scroll position
}

class AtomicFileTest : public ::testing::Test {
 protected:
  // Clears the hook after each test, so that a failing hook never reaches the next test.
  ~AtomicFileTest() override { util::SetBeforeRenameHookForTesting(nullptr); }
  utiltest::TempDir dir;
};

TEST_F(AtomicFileTest, ReplacesTheContentOwnerOnlyAndLeavesNoTemporaryFile) {
  const std::string file = dir / "session.url";
  utiltest::WriteBytes(file, "old content that is longer than the new");
  std::string error;
  // The length 9 keeps the NUL byte and what follows it; the shorter content must still fully
  // replace the longer old file.
  ASSERT_TRUE(util::ReplaceFileAtomically(file, std::string("new\0bytes", 9), &error)) << error;
  EXPECT_EQ(utiltest::ReadBytes(file), std::string("new\0bytes", 9));
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // Only the target is left in the folder, so the temporary file was renamed over it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A hook returning false stops the save just before the rename. The old file stays whole, and the
// temporary file already holds the complete new content.
TEST_F(AtomicFileTest, ACrashBetweenWritingAndRenamingLeavesTheOldFileWhole) {
  const std::string file = dir / "session.url";
  utiltest::WriteBytes(file, "the old session");
  std::string temporary;
  util::SetBeforeRenameHookForTesting([&](const std::string& path) {
    temporary = path;
    return false;  // the process "dies" here
  });
  EXPECT_FALSE(util::ReplaceFileAtomically(file, "the new session"));
  EXPECT_EQ(utiltest::ReadBytes(file), "the old session");
  EXPECT_EQ(utiltest::ReadBytes(temporary), "the new session");  // complete, just not in place
}

TEST_F(AtomicFileTest, AFolderThatDoesNotExistFailsWithAReason) {
  std::string error;
  EXPECT_FALSE(util::ReplaceFileAtomically(dir / "no/such/folder/file", "x", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
