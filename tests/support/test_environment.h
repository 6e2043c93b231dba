// The surroundings of every test process: a home and XDG folders of its own, and no file
// associations but those a test writes itself; in the tiers with windows, no real program started.
#pragma once

#include <string>

#include "util/launch.h"

namespace testsupport {

// Call first in a test program's main, before anything reads the environment (GLib keeps the XDG
// folders it reads first). Makes a fresh folder, removed when the process ends, and points HOME,
// XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_CONFIG_DIRS and XDG_RUNTIME_DIR into it.
// XDG_DATA_DIRS becomes a copy of the system's data folder made of links to each of its entries
// (MIME types, icons, themes, schemas) except "applications": its own "applications" folder starts
// empty, so no desktop program is the default for anything unless a test writes its own desktop
// entries there. GSettings keeps its values in memory; GTK does not connect to the accessibility bus.
// The child process of a death test keeps the environment its parent test made.
void UsePrivateEnvironment(int argc, char** argv);

// The private folder made by UsePrivateEnvironment, ending in "/".
const std::string& PrivateRoot();

// The launcher of the tiers with windows: a test that would start a real program or hand something
// to the desktop's default application fails, naming the command line or target it tried. Tests that
// expect a launch install a RecordingLauncher over it.
class RefusingLauncher : public util::Launcher {
 public:
  int RunCommand(const std::string& command_line) override;
  void OpenWithDefault(const std::string& target) override;
  bool OpenAsText(const std::string& file) override;
  int RunReportingFailure(const std::string& command_line, const std::string& failure_text) override;
};

// Installs a RefusingLauncher for the rest of the process.
void RefuseRealLaunches();

}  // namespace testsupport
