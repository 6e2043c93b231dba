/*
 * Tests how the program folder is found. By default it is the executable's folder. A
 * redirect_exes.txt beside the executable names another folder, and a folder that cannot be
 * written falls back to XDG_DATA_HOME/kxbrowser. Results are cached until
 * SetExecutablePathForTesting is called again, and LibraryStartup fixes ProgramFolder. Also tests
 * the user data folder and plain helpers for file names, extensions and environment values.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/fake_clock.h"
#include "support/recording_presenter.h"
#include "util/paths.h"
#include "util/text.h"
#include "util_test_helpers.h"

namespace {

using utiltest::ScopedEnv;
using utiltest::TempDir;
using utiltest::WriteBytes;

class PathsTest : public ::testing::Test {
 protected:
  void TearDown() override { util::SetExecutablePathForTesting(""); }

  TempDir dir;
  testsupport::FakeClock clock;
  testsupport::RecordingPresenter presenter;
};

// ProgramDir is the executable's folder with a trailing '/', and no box appears.
TEST_F(PathsTest, WithoutRedirectTheExecutableIsUsed) {
  util::SetExecutablePathForTesting(dir / "bin/browse");
  std::filesystem::create_directory(dir / "bin");
  EXPECT_EQ(util::ProgramPath(), dir / "bin/browse");
  EXPECT_EQ(util::ProgramDir(), dir / "bin/");
  EXPECT_TRUE(presenter.messages.empty());
}

// An empty path falls back to the real executable from /proc/self/exe. The test is skipped when
// that folder is not writable, since the data folder would be used instead.
TEST_F(PathsTest, RealExecutableByDefault) {
  util::SetExecutablePathForTesting("");
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  if (::access(std::filesystem::path(exe).parent_path().c_str(), W_OK) != 0) {
    GTEST_SKIP() << "the test program's folder is not writable";
  }
  EXPECT_EQ(util::ProgramPath(), exe);
  EXPECT_EQ(util::ProgramDir(), std::filesystem::path(exe).parent_path().string() + "/");
}

// Only the first line of the redirect file counts, without its line end. The folder is normalised
// and given a trailing '/'. The path is set again on each pass, since the redirect is read once
// per setting. The executable's file name is kept, so ProgramPath becomes the redirected folder
// plus "browse".
TEST_F(PathsTest, RedirectFileNamesAnotherFolder) {
  struct Case {
    std::string content, expected_dir;
  };
  const Case cases[] = {
      {dir / "apps", dir / "apps/"},           // no trailing slash: one is added
      {dir / "apps/", dir / "apps/"},          // trailing slash kept
      {dir / "apps\n", dir / "apps/"},         // the first line, without its line end
      {dir / "apps\r\nsecond line\r\n", dir / "apps/"},
      {dir / "apps/\r", dir / "apps/"},
      {dir / "apps/./x/..", dir / "apps/"},    // the folder is normalised
  };
  std::filesystem::create_directory(dir / "bin");
  for (const Case& c : cases) {
    util::SetExecutablePathForTesting(dir / "bin/browse");
    WriteBytes(dir / "bin/redirect_exes.txt", c.content);
    EXPECT_EQ(util::ProgramDir(), c.expected_dir) << c.content;
    EXPECT_EQ(util::ProgramPath().substr(util::ProgramPath().size() - 7), "/browse");
  }
  util::SetExecutablePathForTesting(dir / "bin/browse");
  WriteBytes(dir / "bin/redirect_exes.txt", dir / "apps");
  EXPECT_EQ(util::ProgramPath(), dir / "apps/browse");
}

// Runs in a fresh process, where no message box exists yet when the redirect is read.
[[noreturn]] void ReadUnreadableRedirectBeforeAnyBox(const std::string& dir) {
  util::SetExecutablePathForTesting(dir + "bin/browse");
  util::LibraryStartup();  // reports the unreadable redirect file; no presenter yet
  testsupport::RecordingPresenter presenter;  // the first box presenter of the run
  const bool shown = presenter.messages.size() == 1 &&
                     presenter.messages[0].text.rfind(
                         "Could not Open " + dir + "bin/redirect_exes.txt\r\n", 0) == 0;
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  std::_Exit(shown ? 0 : 1);
}

// The "threadsafe" style runs the child in a freshly started test program. A folder named like the
// redirect file, with a file inside it, gives a path that exists but cannot be opened as a file.
TEST(PathsStartUpDeathTest, AnUnreadableRedirectFileIsShownOnceBoxesExist) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TempDir dir;
  std::filesystem::create_directories(dir / "bin/redirect_exes.txt/");  // a folder: unreadable
  WriteBytes(dir / "bin/redirect_exes.txt/x", "so that it has a size");
  EXPECT_EXIT(ReadUnreadableRedirectBeforeAnyBox(dir.path()), testing::ExitedWithCode(0), "");
}

// The redirect written after the first call is ignored, because the result is already cached.
TEST_F(PathsTest, RedirectIsReadOncePerRun) {
  std::filesystem::create_directory(dir / "bin");
  util::SetExecutablePathForTesting(dir / "bin/browse");
  EXPECT_EQ(util::ProgramPath(), dir / "bin/browse");
  WriteBytes(dir / "bin/redirect_exes.txt", dir / "elsewhere");
  EXPECT_EQ(util::ProgramPath(), dir / "bin/browse");
}

// /proc/self cannot be written, so the program folder moves to "kxbrowser" under XDG_DATA_HOME,
// and that folder is created.
TEST_F(PathsTest, UnwritableProgramFolderUsesTheDataFolder) {
  // Not even root may create files in a process folder of /proc.
  ScopedEnv data_home("XDG_DATA_HOME", dir / "data");
  util::SetExecutablePathForTesting("/proc/self/browse");
  EXPECT_EQ(util::ProgramPath(), dir / "data/kxbrowser/browse");
  EXPECT_EQ(util::ProgramDir(), dir / "data/kxbrowser/");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "data/kxbrowser"));
}

// After LibraryStartup, ProgramFolder keeps the folder found. A new executable path followed by
// another LibraryStartup finds it again.
TEST_F(PathsTest, ProgramFolderIsFixedAtStartUp) {
  std::filesystem::create_directory(dir / "bin");
  util::SetExecutablePathForTesting(dir / "bin/browse");
  util::LibraryStartup();
  EXPECT_EQ(util::ProgramFolder(), dir / "bin/");
  // Starting again after another executable path works it out again.
  std::filesystem::create_directory(dir / "other");
  util::SetExecutablePathForTesting(dir / "other/browse");
  util::LibraryStartup();
  EXPECT_EQ(util::ProgramFolder(), dir / "other/");
}

// A relative path is resolved against the current folder and normalised, and a bare name gives the
// current folder itself. The current folder is restored before any EXPECT. canonical is used for
// the comparison because the scratch path may contain symlinks.
TEST_F(PathsTest, RelativeExecutableFolderIsExpandedAgainstTheCurrentFolder) {
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::create_directories(dir / "work/bin");
  std::filesystem::current_path(dir / "work");
  util::SetExecutablePathForTesting("bin/../bin/./browse");
  const std::string result = util::ProgramDir();
  util::SetExecutablePathForTesting("browse");
  const std::string bare = util::ProgramDir();
  std::filesystem::current_path(saved);
  const std::string work = std::filesystem::canonical(dir / "work").string();
  EXPECT_EQ(result, work + "/bin/");
  EXPECT_EQ(bare, work + "/");
}

// The first call creates XDG_DATA_HOME/qvfiles/. Later calls return the same string even after the
// folder is removed and the variable changes, and they do not create it again.
TEST_F(PathsTest, UserDataDirIsCreatedAndCached) {
  ScopedEnv data_home("XDG_DATA_HOME", dir / "share");
  util::SetExecutablePathForTesting(dir / "browse");
  const std::string first = util::UserDataDir();
  EXPECT_EQ(first, dir / "share/qvfiles/");
  EXPECT_TRUE(std::filesystem::is_directory(first));
  std::filesystem::remove_all(dir / "share");
  ScopedEnv moved("XDG_DATA_HOME", dir / "moved");
  EXPECT_EQ(util::UserDataDir(), first);  // neither the environment nor the disk is asked again
  EXPECT_FALSE(std::filesystem::exists(dir / "share"));
}

// A trailing slash in XDG_DATA_HOME is not doubled.
TEST_F(PathsTest, UserDataDirAddsTheMissingSlash) {
  ScopedEnv data_home("XDG_DATA_HOME", dir / "share/");
  util::SetExecutablePathForTesting(dir / "browse");
  EXPECT_EQ(util::UserDataDir(), dir / "share/qvfiles/");
}

// Only the last extension is replaced, and dots in folder names are ignored. A path ending in '/'
// has an empty file name.
TEST(PathTextTest, FileNamesAndExtensions) {
  EXPECT_EQ(util::ChangeFileExt("/a/b/browse", ".html"), "/a/b/browse.html");
  EXPECT_EQ(util::ChangeFileExt("/a/b/browse.bin", ".url"), "/a/b/browse.url");
  EXPECT_EQ(util::ChangeFileExt("/a.d/browse", ".txt"), "/a.d/browse.txt");
  EXPECT_EQ(util::ChangeFileExt("x.tar.gz", ".qwd"), "x.tar.qwd");
  EXPECT_EQ(util::ExtractFileName("/a/b/browse.bin"), "browse.bin");
  EXPECT_EQ(util::ExtractFileName("browse"), "browse");
  EXPECT_EQ(util::ExtractFileName("/a/"), "");
}

// An unset variable reads as "".
TEST(PathTextTest, EnvironmentValues) {
  ScopedEnv set("KX_UTIL_TEST_VALUE", std::string("v 1"));
  EXPECT_EQ(util::GetEnvValue("KX_UTIL_TEST_VALUE"), "v 1");
  ScopedEnv unset("KX_UTIL_TEST_VALUE", std::nullopt);
  EXPECT_EQ(util::GetEnvValue("KX_UTIL_TEST_VALUE"), "");
}

}  // namespace
