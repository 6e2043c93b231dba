/*
 * Gives a test process private home and XDG folders under one mkdtemp folder and links the system
 * data folder in without its applications. It also supplies a launcher that fails the test on any
 * real launch. UsePrivateEnvironment fills the file-scope root that MakeFolder, RemoveRoot and
 * PrivateRoot read, so it must run first.
 */
#include "support/test_environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// Empty until UsePrivateEnvironment succeeds; always ends in "/" once set.
std::string root;

void RemoveRoot() {
  std::error_code ignored;
  // Guards against removing a path built from an empty root.
  if (!root.empty()) fs::remove_all(root, ignored);
}

std::string MakeFolder(const std::string& relative) {
  const std::string path = root + relative;
  fs::create_directories(path);
  // The folders are made 0700 whatever the umask, so the runtime folder and the home are private
  // to the user.
  chmod(path.c_str(), 0700);
  return path;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "test environment: %s\n", what.c_str());
  // Exits at once, because no test can run without its environment.
  std::exit(2);
}

}  // namespace

void UsePrivateEnvironment(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // A death test's child returns here and keeps the folders and variables its parent already
    // set.
    if (std::string_view(argv[i]).starts_with("--gtest_internal_run_death_test")) return;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kxtest-XXXXXX";
  if (!mkdtemp(pattern.data())) Fail("cannot make a folder in " + pattern);
  // The trailing "/" lets MakeFolder join names by plain concatenation.
  root = pattern + "/";
  std::atexit(RemoveRoot);

  setenv("HOME", MakeFolder("home").c_str(), 1);
  setenv("XDG_DATA_HOME", MakeFolder("home/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", MakeFolder("home/.config").c_str(), 1);
  setenv("XDG_CACHE_HOME", MakeFolder("home/.cache").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", MakeFolder("etc-xdg").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", MakeFolder("runtime").c_str(), 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("NO_AT_BRIDGE", "1", 1);  // no connection to the desktop's accessibility bus

  const std::string share = MakeFolder("share");
  MakeFolder("share/applications");
  std::error_code error;
  // Failures go into error, so a missing /usr/share or a failed link leaves data folders missing
  // rather than stopping the program.
  for (const fs::directory_entry& entry : fs::directory_iterator("/usr/share", error)) {
    const std::string name = entry.path().filename().string();
    if (name == "applications") continue;
    fs::create_directory_symlink(entry.path(), share + "/" + name, error);
  }
  setenv("XDG_DATA_DIRS", share.c_str(), 1);
}

const std::string& PrivateRoot() { return root; }

int RefusingLauncher::RunCommand(const std::string& command_line) {
  // ADD_FAILURE is non-fatal: the test goes on and the call reports failure to its caller.
  ADD_FAILURE() << "The test tried to start a real program: " << command_line;
  return -1;
}

void RefusingLauncher::OpenWithDefault(const std::string& target) {
  ADD_FAILURE() << "The test tried to open " << target << " with the desktop's default application";
}

bool RefusingLauncher::OpenAsText(const std::string& file) {
  ADD_FAILURE() << "The test tried to open " << file << " with the desktop's text viewer";
  return false;
}

int RefusingLauncher::RunReportingFailure(const std::string& command_line, const std::string&) {
  return RunCommand(command_line);
}

void RefuseRealLaunches() {
  // The static launcher outlives every test that uses it.
  static RefusingLauncher refusing;
  util::SetLauncherForTesting(&refusing);
}

}  // namespace testsupport
