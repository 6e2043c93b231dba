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

// Titles of the display's top-level windows.
std::vector<std::string> TopLevelWindowTitles();

// Asks the top-level window with this title to close, as the window's close button does; false
// when there is none.
bool CloseTopLevelWindow(const std::string& title);

}  // namespace testsupport
