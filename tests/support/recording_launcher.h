// A launcher for tests: records what would have been started ("run:" + command line, "open:" +
// target for the desktop's default action) and starts nothing. It installs itself for its
// lifetime, then puts back the launcher it replaced.
#pragma once

#include <string>
#include <vector>

#include "util/launch.h"

namespace testsupport {

class RecordingLauncher : public util::Launcher {
 public:
  RecordingLauncher() : replaced_(util::SetLauncherForTesting(this)) {}
  ~RecordingLauncher() override { util::SetLauncherForTesting(replaced_); }
  RecordingLauncher(const RecordingLauncher&) = delete;
  RecordingLauncher& operator=(const RecordingLauncher&) = delete;

  int RunCommand(const std::string& command_line) override {
    actions.push_back("run:" + command_line);
    return 4242;
  }
  void OpenWithDefault(const std::string& target) override { actions.push_back("open:" + target); }

  std::vector<std::string> actions;

 private:
  util::Launcher* replaced_;
};

}  // namespace testsupport
