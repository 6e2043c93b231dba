// The real program, copied into a folder of its own (it keeps its files beside itself) and run
// there as a separate process; ended when the object goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

class ProgramRun {
 public:
  ProgramRun(const std::string& folder, const std::vector<std::string>& args,
             const std::vector<std::string>& extra_env = {});
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Waits for the program to end by itself; its exit status, or -1 when it did not end in time.
  int WaitForExit(int timeout_ms);
  bool Running();
  pid_t pid() const { return pid_; }
  const std::string& stderr_path() const { return stderr_path_; }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::string stderr_path_;
};

// Titles of the display's top-level windows (of the named display, else the default one).
std::vector<std::string> TopLevelWindowTitles(const char* display_name = nullptr);

// The place and size on screen of the top-level window with this title, of the named display;
// all zero when there is none.
struct ScreenBounds {
  int left = 0, top = 0, width = 0, height = 0;
};
ScreenBounds TopLevelWindowBounds(const std::string& title, const char* display_name);

// A display of the test's own (a virtual X server), for a program whose display goes away
// while it runs.
class OwnDisplay {
 public:
  // screen: width x height x depth.
  explicit OwnDisplay(const std::string& screen = "1024x768x24");
  ~OwnDisplay() { Stop(); }
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;

  // ":N", or "" when the server did not start.
  const std::string& Name() const { return name_; }
  // Ends the server, as the end of a desktop session does, and waits for it.
  void Stop();

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Asks the top-level window with this title to close, as the window's close button does; false
// when there is none.
bool CloseTopLevelWindow(const std::string& title);

}  // namespace testsupport
