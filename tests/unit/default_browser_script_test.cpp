// The default-browser script as installed: found beside the program, never cutting an existing
// desktop entry short, and saying why when it fails. The program is installed into a folder of
// the test's own, and xdg-settings is a recording stand-in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "util_test_helpers.h"

namespace {

namespace fs = std::filesystem;
using utiltest::ReadBytes;
using utiltest::WriteBytes;

struct ShellRun {
  int status = -1;
  std::string output;  // standard output and error together
};

ShellRun RunShell(const std::string& command) {
  ShellRun run;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    run.output.append(buffer, n);
  }
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class DefaultBrowserScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    prefix_ = dir_ / "home/.local";
    const ShellRun install = RunShell(std::string("'") + KX_CMAKE_COMMAND + "' --install '" +
                                 KX_BUILD_DIR + "' --prefix '" + prefix_ + "'");
    ASSERT_EQ(install.status, 0) << install.output;
    entry_ = prefix_ + "/share/applications/kxbrowser.desktop";
    ASSERT_GT(fs::file_size(entry_), 0u);
    fs::create_directories(dir_ / "fakebin");
    SetXdgSettings("printf '%s\\n' \"$*\" > '" + (dir_ / "xdg-settings.out") + "'");
  }

  // The stand-in for xdg-settings runs this shell text.
  void SetXdgSettings(const std::string& body) {
    WriteBytes(dir_ / "fakebin/xdg-settings", "#!/bin/sh\n" + body + "\n");
    ::chmod((dir_ / "fakebin/xdg-settings").c_str(), 0700);
  }

  // Runs the script as the user whose ~/.local the program was installed into.
  ShellRun RunScript(const std::string& script) {
    return RunShell("env -i HOME='" + (dir_ / "home") + "' XDG_DATA_HOME='" + prefix_ +
                    "/share' PATH='" + (dir_ / "fakebin") + ":/usr/bin:/bin' '" + script + "'");
  }

  utiltest::TempDir dir_;
  std::string prefix_;
  std::string entry_;
};

TEST_F(DefaultBrowserScriptTest, AnInstalledCopyRegistersItsOwnEntryPointingAtTheProgram) {
  const std::string installed = ReadBytes(entry_);
  // Started through a link elsewhere, it still finds the program beside the real script.
  fs::create_directories(dir_ / "home/bin");
  fs::create_symlink(prefix_ + "/bin/kxnewbro.reg", dir_ / "home/bin/kxnewbro.reg");
  const ShellRun run = RunScript(dir_ / "home/bin/kxnewbro.reg");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string entry = ReadBytes(entry_);
  EXPECT_NE(entry.find("\nExec=\"" + prefix_ + "/bin/kxbrowser\" %u\n"), std::string::npos)
      << entry;
  EXPECT_NE(entry.find("Name=KX Browser"), std::string::npos) << entry;
  EXPECT_EQ(entry.size(), installed.size() - std::string("kxbrowser").size() +
                              prefix_.size() + std::string("\"/bin/kxbrowser\"").size());
  EXPECT_EQ(ReadBytes(dir_ / "xdg-settings.out"), "set default-web-browser kxbrowser.desktop\n");
  for (const auto& file : fs::directory_iterator(prefix_ + "/share/applications")) {
    EXPECT_EQ(file.path().filename().string().find(".kxbrowser.desktop."), std::string::npos)
        << "temporary entry left: " << file.path();
  }
}

TEST_F(DefaultBrowserScriptTest, FailuresAreToldAndTheEntryIsNeverCutShort) {
  const std::string installed = ReadBytes(entry_);
  SetXdgSettings("echo 'no desktop session' >&2; exit 2");
  const ShellRun refused = RunScript(prefix_ + "/bin/kxnewbro.reg");
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.output.find("no desktop session"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("could not make kxbrowser.desktop the default"),
            std::string::npos)
      << refused.output;
  EXPECT_GT(fs::file_size(entry_), installed.size() / 2) << "the entry is whole";

  // A script copied without its program says so and touches nothing.
  fs::create_directories(dir_ / "alone");
  fs::copy_file(prefix_ + "/bin/kxnewbro.reg", dir_ / "alone/kxnewbro.reg");
  const std::string before = ReadBytes(entry_);
  const ShellRun alone = RunScript(dir_ / "alone/kxnewbro.reg");
  EXPECT_NE(alone.status, 0);
  EXPECT_NE(alone.output.find("There is no program " + (dir_ / "alone/kxbrowser")),
            std::string::npos)
      << alone.output;
  EXPECT_EQ(ReadBytes(entry_), before);
}

}  // namespace
