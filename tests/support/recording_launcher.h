// A launcher for tests: records what would have been started ("run:" + command line, "open:" +
// target for the desktop's default application, "text:" + file for the text viewer) and starts
// nothing. It installs itself for its lifetime, then puts back the launcher it replaced.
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
  int RunReportingFailure(const std::string& command_line, const std::string&) override {
    return RunCommand(command_line);
  }
  bool OpenAsText(const std::string& file) override {
    actions.push_back("text:" + file);
    return text_viewer_available;
  }

  std::vector<std::string> actions;
  bool text_viewer_available = true;  // false: no program can show a text file

 private:
  util::Launcher* replaced_;
};

}  // namespace testsupport
