/*
 * Tests the file helpers: whole reads and writes, appends chosen by a leading '+', opens and
 * closes that retry, sizes, permissions, atomic replacement and the clean-up of leftover
 * temporaries. FakeClock records each pause, so its list shows the retry counts. Failed opens
 * pause 93 ms between ten attempts, failed closes pause 193 ms between seven, and an empty file
 * gets one 250 ms second look. RecordingPresenter keeps the message boxes. Close failures go only
 * to the message log, which lands in the scratch folder because SetUp puts the executable there.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_clock.h"
#include "support/recording_presenter.h"
#include "tools/strings_tool.h"
#include "util/atomic_file.h"
#include "util/files.h"
#include "util/paths.h"
#include "util/text.h"
#include "util_test_helpers.h"

namespace {

using testsupport::FakeClock;
using testsupport::RecordingPresenter;
using utiltest::FileSizeLimit;
using utiltest::ReadBytes;
using utiltest::TempDir;
using utiltest::WriteBytes;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The message log of close failures goes to the scratch folder.
    util::SetExecutablePathForTesting(dir / "browse");
  }
  void TearDown() override { util::SetExecutablePathForTesting(""); }

  TempDir dir;
  FakeClock clock;
  RecordingPresenter presenter;
};

// A missing file or folder gives an empty result with no pause and no box, unlike an existing
// empty file.
TEST_F(FilesTest, AbsentFileReadsEmptyAtOnce) {
  EXPECT_EQ(util::ReadTextFile(dir / "absent.txt"), "");
  EXPECT_EQ(util::ReadTextFile(dir / "no/such/folder.txt"), "");
  EXPECT_TRUE(clock.waits().empty());
  EXPECT_TRUE(presenter.messages.empty());
}

// An existing but empty file is read again after one 250 ms pause before "" is accepted.
TEST_F(FilesTest, EmptyFileGetsTheSecondLook) {
  WriteBytes(dir / "empty.txt", "");
  EXPECT_EQ(util::ReadTextFile(dir / "empty.txt"), "");
  EXPECT_EQ(clock.waits(), std::vector<int>{250});
  EXPECT_TRUE(presenter.messages.empty());
}

// AtWait(1, ...) fills the file during the first pause, so the second look finds the 7 bytes of
// "arrived".
TEST_F(FilesTest, FileFilledDuringTheSecondLookIsRead) {
  const std::string name = dir / "growing.txt";
  WriteBytes(name, "");
  clock.AtWait(1, [&] { WriteBytes(name, "arrived"); });
  EXPECT_EQ(util::FileSizeRetrying(name), 7u);
}

// The explicit length of 25 keeps the NUL and the bytes after it. The read gives the bytes back
// unchanged, with no line-end translation and no stop at NUL.
TEST_F(FilesTest, BytesRoundTripUnchanged) {
  const std::string bytes("line\r\nzero\0byte\r\n\xFF\x80 end\n", 25);
  ASSERT_TRUE(util::WriteTextFile(dir / "bytes.bin", bytes));
  EXPECT_EQ(ReadBytes(dir / "bytes.bin"), bytes);
  const std::string read = util::ReadTextFile(dir / "bytes.bin");
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(read.size(), util::FileSizeRetrying(dir / "bytes.bin"));
}

// A leading '+' appends, creating the file if needed. A whole write of "" still leaves an
// existing, zero-length file.
TEST_F(FilesTest, WriteReplacesAndAppendCreatesOrExtends) {
  const std::string name = dir / "a.txt";
  ASSERT_TRUE(util::WriteTextFile(name, "first"));
  ASSERT_TRUE(util::WriteTextFile(name, "2nd"));
  EXPECT_EQ(ReadBytes(name), "2nd");
  ASSERT_TRUE(util::WriteTextFile("+" + name, "+more"));
  EXPECT_EQ(ReadBytes(name), "2nd+more");
  ASSERT_TRUE(util::WriteTextFile("+" + (dir / "new.txt"), "x"));
  EXPECT_EQ(ReadBytes(dir / "new.txt"), "x");
  ASSERT_TRUE(util::WriteTextFile(name, ""));
  EXPECT_TRUE(std::filesystem::exists(name));
  EXPECT_EQ(std::filesystem::file_size(name), 0u);
}

// An empty append succeeds without creating the file.
TEST_F(FilesTest, EmptyAppendCreatesNothing) {
  EXPECT_TRUE(util::WriteTextFile("+" + (dir / "never.txt"), ""));
  EXPECT_FALSE(std::filesystem::exists(dir / "never.txt"));
}

// With umask 0, nothing masks the mode, so 0600 must come from the code for whole writes, appends
// and "w+b" opens alike. The umask is restored before the first ASSERT so that a failure cannot
// leave it at 0.
TEST_F(FilesTest, CreatedFilesAreOwnerOnly) {
  const mode_t old_mask = ::umask(0);
  ASSERT_TRUE(util::WriteTextFile(dir / "private.txt", "secret"));
  ASSERT_TRUE(util::WriteTextFile("+" + (dir / "private.log"), "secret"));
  std::FILE* stream = util::OpenFileRetrying(dir / "update.txt", "w+b");
  ::umask(old_mask);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(util::CloseFileRetrying(stream), 0);
  for (const char* name : {"private.txt", "private.log", "update.txt"}) {
    struct stat status {};
    ASSERT_EQ(::stat((dir / name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << name;
  }
}

// Document writes follow the umask: 022 gives 0644, 077 gives 0600 and 002 gives 0664. The
// program's own file stays 0600 under every mask.
TEST_F(FilesTest, DocumentsFollowTheUmaskAndTheProgramsOwnFilesAreOwnerOnly) {
  for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
    const mode_t old_mask = ::umask(mask);
    const bool written = util::WriteDocumentFile(dir / "page.htm", "source") &&
                         util::ReplaceFileAtomically(dir / "saved.html", "page", nullptr,
                                                     util::FileAccess::UserDocument) &&
                         util::WriteTextFile(dir / "own.txt", "own");
    ::umask(old_mask);
    ASSERT_TRUE(written);
    for (const auto& [name, expected] : {std::pair<const char*, unsigned>{"page.htm", 0666 & ~mask},
                                        {"saved.html", 0666 & ~mask},
                                        {"own.txt", 0600}}) {
      struct stat status {};
      ASSERT_EQ(::stat((dir / name).c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 0777, expected) << name << " under umask " << mask;
    }
  }
}

// "r+b" on a missing file fails after ten attempts, which is nine 93 ms pauses. On an existing
// file it overwrites in place, so "XY" over "abcdef" gives "XYcdef". "w+b" truncates and can read
// back what it wrote. Each FileHandle closes its stream at the end of its block.
TEST_F(FilesTest, ModesKeepTheirMeaning) {
  const std::string name = dir / "modes.txt";
  EXPECT_EQ(util::OpenFileRetrying(name, "r+b"), nullptr);  // r+b needs an existing file
  EXPECT_EQ(clock.waits(), std::vector<int>(9, 93));
  WriteBytes(name, "abcdef");
  {
    util::FileHandle stream(util::OpenFileRetrying(name, "r+b"));
    ASSERT_TRUE(stream);
    std::fputs("XY", stream.get());
  }
  EXPECT_EQ(ReadBytes(name), "XYcdef");
  {
    util::FileHandle stream(util::OpenFileRetrying(name, "w+b"));
    ASSERT_TRUE(stream);
    std::fputs("new", stream.get());
    std::rewind(stream.get());
    char back[4] = {};
    EXPECT_EQ(std::fread(back, 1, 3, stream.get()), 3u);
    EXPECT_STREQ(back, "new");
  }
  EXPECT_EQ(ReadBytes(name), "new");
}

// The box text is "Could not Open <name>", a CRLF, then strerror of the failure. Two opens of nine
// pauses each make 18 waits.
TEST_F(FilesTest, UnopenableFileIsReportedWithTheSystemReason) {
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(util::ReadTextFile(dir / "folder"), "");
  EXPECT_FALSE(util::WriteTextFile("/etc/passwd/x", "data"));
  ASSERT_EQ(presenter.messages.size(), 2u);
  EXPECT_EQ(presenter.messages[0].text,
            "Could not Open " + (dir / "folder") + "\r\n" + std::strerror(EISDIR));
  EXPECT_EQ(presenter.messages[1].text,
            "Could not Open /etc/passwd/x\r\n" + std::string(std::strerror(ENOTDIR)));
  // Each open was tried 10 times, 93 ms apart.
  EXPECT_EQ(clock.waits(), std::vector<int>(18, 93));
}

// The first 30 characters are exactly "Could not Open /etc/passwd/x" plus CRLF, so the '+' must
// not appear in the name.
TEST_F(FilesTest, AppendReportsTheNameWithoutThePlus) {
  EXPECT_FALSE(util::WriteTextFile("+/etc/passwd/x", "data"));
  ASSERT_EQ(presenter.messages.size(), 1u);
  EXPECT_EQ(presenter.messages[0].text.substr(0, 30), "Could not Open /etc/passwd/x\r\n");
}

// The fourth attempt succeeds, so exactly three 93 ms pauses are recorded and no box appears.
TEST_F(FilesTest, LockedFileIsOpenedOnceTheLockGoes) {
  // The folder appears during the third pause, as if another program let go of it.
  const std::string name = dir / "late/file.txt";
  clock.AtWait(3, [&] { std::filesystem::create_directory(dir / "late"); });
  EXPECT_TRUE(util::WriteTextFile(name, "made it"));
  EXPECT_EQ(clock.waits(), std::vector<int>(3, 93));
  EXPECT_EQ(ReadBytes(name), "made it");
  EXPECT_TRUE(presenter.messages.empty());
}

// Neither a missing name nor a non-empty file causes a pause.
TEST_F(FilesTest, SizeOfAbsentOrEmptyNamesIsZeroWithoutWaiting) {
  EXPECT_EQ(util::FileSizeRetrying(""), 0u);
  EXPECT_EQ(util::FileSizeRetrying(dir / "absent"), 0u);
  EXPECT_EQ(util::FileSizeRetrying(dir / "absent/below"), 0u);
  EXPECT_TRUE(clock.waits().empty());
  WriteBytes(dir / "five", "12345");
  EXPECT_EQ(util::FileSizeRetrying(dir / "five"), 5u);
  EXPECT_TRUE(clock.waits().empty());
}

// Opening /dev/full works, but writing the buffer out fails at close. Seven close attempts give
// six 193 ms pauses, and the failure is logged rather than shown.
TEST_F(FilesTest, CloseFailureGoesToTheLogNotToABox) {
  // Everything written to /dev/full fails when the buffer is written out.
  const std::string full = dir / "full";
  std::filesystem::create_symlink("/dev/full", full);
  EXPECT_FALSE(util::WriteTextFile(full, "lost"));
  EXPECT_EQ(clock.waits(), std::vector<int>(6, 193));
  EXPECT_TRUE(presenter.messages.empty());
  const std::string log = ReadBytes(dir / "vurivuvovu_msgs.log");
  EXPECT_NE(log.find("\r\nCannot Close File Handle\r\n"), std::string::npos) << log;
}

// 300 lines make more than 24576 bytes. While room limits the file size to 24576, the new save
// fails with EFBIG. The old file must then survive byte for byte, the failure must be both shown
// and logged, and only the strings file and the log may remain in the folder.
TEST_F(FilesTest, AWholeRewriteThatRunsOutOfRoomKeepsTheOldFileAndSaysSo) {
  std::string old_strings, new_strings;
  for (int n = 1; n <= 300; ++n) {
    old_strings += "stored string number " + std::to_string(n) + " of the user\r\n";
    new_strings += "edited string number " + std::to_string(n) + " of the user\r\n";
  }
  const std::string strings_file = dir / "browse.txt";
  ASSERT_TRUE(tools::SaveStrings(strings_file, old_strings));
  const std::string before = ReadBytes(strings_file);
  ASSERT_GT(before.size(), 24576u);
  bool saved = true;
  {
    const FileSizeLimit room(24576);
    saved = tools::SaveStrings(strings_file, new_strings);
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadBytes(strings_file), before) << "the old strings are all there";
  EXPECT_EQ(tools::LoadStrings(strings_file), util::Trim(old_strings));
  ASSERT_EQ(presenter.messages.size(), 1u);
  const std::string expected = "Could not Save " + strings_file + "\r\n" + std::strerror(EFBIG);
  EXPECT_EQ(presenter.messages[0].text, expected);
  EXPECT_NE(ReadBytes(dir / "vurivuvovu_msgs.log").find("\r\n" + expected + "\r\n"),
            std::string::npos);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"browse.txt", "vurivuvovu_msgs.log"}))
      << "no temporary file stays";
}

// Writing through a symlink changes its target and keeps the link. Writing to /dev/null leaves the
// character device in place without any box.
TEST_F(FilesTest, AWholeRewriteKeepsALinkAndLeavesDevicesInPlace) {
  WriteBytes(dir / "real.txt", "old");
  std::filesystem::create_symlink(dir / "real.txt", dir / "link.txt");
  ASSERT_TRUE(util::WriteTextFile(dir / "link.txt", "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
  EXPECT_EQ(ReadBytes(dir / "real.txt"), "new");
  EXPECT_TRUE(util::WriteTextFile("/dev/null", "nothing"));
  struct stat status {};
  ASSERT_EQ(::stat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
  EXPECT_TRUE(presenter.messages.empty());
}

// Of the three names beside the file, only the one with the six-character suffix ".a1B2c3" is
// removed, and the count is 1. The five- and seven-character suffixes stay, and the file itself is
// untouched.
TEST_F(FilesTest, StaleTemporariesOfAReplacementAreRemoved) {
  const std::string name = dir / "browse.url";
  WriteBytes(name, "session");
  WriteBytes(name + ".a1B2c3", "left by a kill");
  WriteBytes(name + ".other", "not ours");
  WriteBytes(dir / "browse.url.toolong", "not ours");
  EXPECT_EQ(util::RemoveStaleTemporaries(name), 1);
  EXPECT_FALSE(std::filesystem::exists(name + ".a1B2c3"));
  EXPECT_TRUE(std::filesystem::exists(name + ".other"));
  EXPECT_TRUE(std::filesystem::exists(name + ".toolong"));
  EXPECT_EQ(ReadBytes(name), "session");
}

// Closing a null stream reports 0.
TEST_F(FilesTest, CloseOfNothingIsFine) { EXPECT_EQ(util::CloseFileRetrying(nullptr), 0); }

// The text follows errno, and its last character must be above the blank, so trailing whitespace
// and line ends are trimmed.
TEST(LastSystemErrorTextTest, IsTheTrimmedSystemText) {
  errno = ENOENT;
  EXPECT_EQ(util::LastSystemErrorText(), std::strerror(ENOENT));
  errno = EACCES;
  const std::string text = util::LastSystemErrorText();
  EXPECT_FALSE(text.empty());
  EXPECT_GT(static_cast<unsigned char>(text.back()), 32);
}

}  // namespace
