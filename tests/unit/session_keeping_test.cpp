#include "tools/session_keeping.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "util_test_helpers.h"

namespace {

using utiltest::TempDir;
using utiltest::WriteBytes;

TEST(SessionReplacement, OnlyAFileThatWasReadableAndOursIsReplaced) {
  TempDir dir;
  EXPECT_TRUE(tools::MayReplaceSessionFile(dir / "absent.url").allowed);
  WriteBytes(dir / "ours.url", "home");
  EXPECT_TRUE(tools::MayReplaceSessionFile(dir / "ours.url").allowed);

  std::filesystem::create_directory(dir / "folder.url");
  EXPECT_FALSE(tools::MayReplaceSessionFile(dir / "folder.url").allowed);
  EXPECT_FALSE(tools::MayReplaceSessionFile("/proc/self/mem/x.url").allowed) << "not looked at";

  WriteBytes(dir / "theirs.url", "home");
  if (::geteuid() == 0) {
    // Root reads any file: another user's file is told by its owner.
    ASSERT_EQ(::chown((dir / "theirs.url").c_str(), 4242, 4242), 0);
    const auto theirs = tools::MayReplaceSessionFile(dir / "theirs.url");
    EXPECT_FALSE(theirs.allowed);
    EXPECT_EQ(theirs.reason, "it belongs to another user");
  } else {
    ::chmod((dir / "theirs.url").c_str(), 0);
    const auto unreadable = tools::MayReplaceSessionFile(dir / "theirs.url");
    EXPECT_FALSE(unreadable.allowed);
    EXPECT_EQ(unreadable.reason, std::strerror(EACCES));
  }
}

TEST(SessionSaveSchedule, AtMostOneSaveASecondAndNoChangeIsLost) {
  tools::SessionSaveSchedule schedule;
  // The first change is saved at once.
  EXPECT_EQ(schedule.Changed(10'000), 10'000);
  EXPECT_TRUE(schedule.SaveDue(10'000));
  EXPECT_FALSE(schedule.pending());
  // Changes within the next second are gathered into one save a second after the last.
  EXPECT_EQ(schedule.Changed(10'200), 11'000);
  EXPECT_EQ(schedule.Changed(10'500), std::nullopt) << "already due";
  EXPECT_FALSE(schedule.SaveDue(10'999));
  EXPECT_TRUE(schedule.SaveDue(11'000));
  EXPECT_FALSE(schedule.SaveDue(11'001)) << "nothing left to save";
  // After a quiet time a change is saved at once again.
  EXPECT_EQ(schedule.Changed(20'000), 20'000);
  // The close's own save takes what was due.
  schedule.Saved(20'000);
  EXPECT_FALSE(schedule.pending());
  EXPECT_FALSE(schedule.SaveDue(25'000));
  EXPECT_EQ(schedule.Changed(20'400), 21'000);
}

}  // namespace
