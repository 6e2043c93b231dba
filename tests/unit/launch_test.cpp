#include "util/launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/recording_launcher.h"
#include "support/recording_presenter.h"

namespace {

namespace fs = std::filesystem;

using testsupport::RecordingLauncher;

void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

void WriteProgram(const fs::path& path) {
  WriteFile(path, "#!/bin/sh\nexit 0\n");
  fs::permissions(path, fs::perms::owner_all);
}

// A desktop of its own: a MIME glob list, three applications and their default types. The
// folder is named by KX_LAUNCH_TEST_DIR so that a re-run of the test in a child process finds it.
std::string PrepareDesktop() {
  if (const char* existing = std::getenv("KX_LAUNCH_TEST_DIR")) return existing;
  char templ[] = "/tmp/kxlaunchXXXXXX";
  const std::string dir = mkdtemp(templ);
  WriteFile(dir + "/data/mime/globs2",
            "50:text/html:*.htm\n50:text/html:*.html\n50:text/plain:*.txt\n"
            "50:application/x-kxtest:*.kxd\n");
  WriteFile(dir + "/data/mime/globs",
            "text/html:*.htm\ntext/html:*.html\ntext/plain:*.txt\napplication/x-kxtest:*.kxd\n");
  WriteProgram(dir + "/bin/htmlview");
  WriteProgram(dir + "/bin/textview");
  WriteProgram(dir + "/bin/viewer.dll");
  WriteFile(dir + "/data/applications/kxhtml.desktop",
            "[Desktop Entry]\nType=Application\nName=Html\nExec=" + dir +
                "/bin/htmlview %u\nMimeType=text/html;\n");
  WriteFile(dir + "/data/applications/kxtext.desktop",
            "[Desktop Entry]\nType=Application\nName=Text\nExec=textview %f\n"
            "MimeType=text/plain;\n");
  WriteFile(dir + "/data/applications/kxdll.desktop",
            "[Desktop Entry]\nType=Application\nName=Dll\nExec=" + dir +
                "/bin/viewer.dll %f\nMimeType=application/x-kxtest;\n");
  const std::string defaults =
      "text/html=kxhtml.desktop;\ntext/plain=kxtext.desktop;\n"
      "application/x-kxtest=kxdll.desktop;\n";
  WriteFile(dir + "/data/applications/mimeinfo.cache", "[MIME Cache]\n" + defaults);
  WriteFile(dir + "/config/mimeapps.list", "[Default Applications]\n" + defaults);
  fs::create_directories(dir + "/home");
  setenv("KX_LAUNCH_TEST_DIR", dir.c_str(), 1);
  setenv("XDG_DATA_DIRS", (dir + "/data").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (dir + "/config").c_str(), 1);
  setenv("PATH", (dir + "/bin:" + std::getenv("PATH")).c_str(), 1);
  return dir;
}

struct Expectation {
  std::string what;
  std::string actual;
  std::string expected;
};

// Runs in a fresh process: GIO reads the desktop's folders once, on first use.
[[noreturn]] void CheckAssociationsAndDecisions(const std::string& dir) {
  const std::string html = dir + "/bin/htmlview";
  const std::string text = dir + "/bin/textview";
  std::vector<Expectation> checks = {
      {"program for .htm", util::FindAssociatedProgram(".htm"), html},
      {"program for .txt, found on PATH", util::FindAssociatedProgram(".txt"), text},
      {"program for an unknown kind", util::FindAssociatedProgram(".zzq"), ""},
      {"program for no extension", util::FindAssociatedProgram(""), ""},
  };

  RecordingLauncher launcher;
  struct Decision {
    std::string target;
    std::string expected;  // "" when nothing may happen
  };
  const Decision decisions[] = {
      {"http://example.com/a?b=1&c=2#d", "run:" + html + " http://example.com/a?b=1&c=2#d"},
      {"www.example.com", "run:" + html + " www.example.com"},
      {"file:///docs/notes.txt", "run:" + html + " file:///docs/notes.txt"},
      {"setup.exe", "open:setup.exe"},
      {"/mnt/c/tools/RUN.BAT", "open:/mnt/c/tools/RUN.BAT"},
      {"tool.cmd", "open:tool.cmd"},
      {"/docs/page.html#part", "run:" + html + " /docs/page.html#part"},
      {"/docs/page.SHTML#part", "run:" + html + " /docs/page.SHTML#part"},
      {"/docs/notes#before.htm.txt", "run:" + text + " /docs/notes#before.htm.txt"},
      {"/docs/notes.txt", "run:" + text + " /docs/notes.txt"},
      {"/docs/my notes.txt", "run:" + text + " \"/docs/my notes.txt\""},
      {"\"/docs/my notes.txt\"", "run:" + text + " \"/docs/my notes.txt\""},
      {"/docs/it's.txt", "run:" + text + " '/docs/it'\\''s.txt'"},
      {"#top.txt", "run:" + text + " '#top.txt'"},
      {"archive.zzq", "open:archive.zzq"},
      {"/docs/no-extension", "open:/docs/no-extension"},
      {"picture.kxd", "open:picture.kxd"},
      {html, "run:" + html},
      {"   ", ""},
      {"\"\"", ""},
      {"", ""},
  };
  for (const auto& d : decisions) {
    launcher.actions.clear();
    util::LaunchDocument(d.target);
    std::string actual;
    for (const auto& action : launcher.actions) actual += (actual.empty() ? "" : " | ") + action;
    checks.push_back({"LaunchDocument(" + d.target + ")", actual, d.expected});
  }


  int failures = 0;
  for (const auto& check : checks) {
    if (check.actual != check.expected) {
      std::fprintf(stderr, "%s: got [%s], expected [%s]\n", check.what.c_str(),
                   check.actual.c_str(), check.expected.c_str());
      ++failures;
    }
  }
  std::fflush(stderr);
  std::_Exit(failures);
}

// Puts the environment variables back as they were.
class EnvironmentGuard {
 public:
  EnvironmentGuard() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~EnvironmentGuard() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  static constexpr const char* kNames[] = {"KX_LAUNCH_TEST_DIR", "XDG_DATA_DIRS", "XDG_DATA_HOME",
                                           "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "PATH"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(LaunchDeathTest, AssociationsAndLaunchDecisions) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const bool in_child = std::getenv("KX_LAUNCH_TEST_DIR") != nullptr;
  const EnvironmentGuard guard;
  const std::string dir = PrepareDesktop();
  EXPECT_EXIT(CheckAssociationsAndDecisions(dir), testing::ExitedWithCode(0), "");
  if (!in_child) fs::remove_all(dir);
}

class RunCommandTest : public testing::Test {
 protected:
  testsupport::RecordingPresenter recorder_;
};

TEST_F(RunCommandTest, StartsAProgramFoundOnThePathAndLeavesNoChildToReap) {
  const int pid = util::RunCommand("true");
  EXPECT_GT(pid, 0);
  EXPECT_TRUE(recorder_.messages.empty());
  // GLib reaps the program itself: it is never this process's child to wait for.
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(RunCommandTest, SplitsLikeAShellButNeverRunsOne) {
  const fs::path dir = fs::temp_directory_path() / ("kxrun" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "out.txt";
  // Each argument arrives whole: the quoted blank, the semicolon and the dollar sign are data.
  const std::string command = "/bin/sh -c 'printf \"%s|%s|%s\" \"$1\" \"$2\" \"$3\" > \"$0\"' '" +
                              out.string() + "' \"a b\" 'x;y' '$HOME'";
  ASSERT_GT(util::RunCommand(command), 0);
  std::string content;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(out, std::ios::binary);
    content.assign(std::istreambuf_iterator<char>(in), {});
    if (content.size() >= 13) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(content, "a b|x;y|$HOME");
  fs::remove_all(dir);
}

TEST_F(RunCommandTest, FailuresAreReportedAndNothingStarts) {
  struct Case {
    std::string command;
  };
  const Case cases[] = {{"/nonexistent/kx-program --flag"}, {"true \"unbalanced"}, {"   "}};
  for (const auto& c : cases) {
    recorder_.messages.clear();
    EXPECT_EQ(util::RunCommand(c.command), -1) << c.command;
    ASSERT_EQ(recorder_.messages.size(), 1u) << c.command;
    const std::string prefix = "Could not launch " + c.command + "\r\n";
    EXPECT_EQ(recorder_.messages[0].text.substr(0, prefix.size()), prefix);
    EXPECT_GT(recorder_.messages[0].text.size(), prefix.size()) << "a reason follows";
  }
}

TEST(NewGuidText, IsALowerCaseGuidInBraces) {
  const std::string first = util::NewGuidText();
  EXPECT_TRUE(std::regex_match(
      first, std::regex("\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}")))
      << first;
  EXPECT_NE(util::NewGuidText(), first);
}

}  // namespace
