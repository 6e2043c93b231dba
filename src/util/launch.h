// Handing addresses, files and command lines to other programs. Commands are split into
// arguments like a shell would split them and started directly: no shell ever interprets them.
#pragma once

#include <string>

namespace util {

// What LaunchDocument finally does: start a command line, or hand a target to the desktop's
// default application. Replaceable so that the choice can be observed without starting anything.
class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts the command line; the process id, or -1 after a report.
  virtual int RunCommand(const std::string& commandLine) = 0;
  // Opens an address or file with the desktop's default action; a failure is ignored.
  virtual void OpenWithDefault(const std::string& target) = 0;
};

// Installs the launcher (not owned); nullptr restores the real one. Returns the one it replaces.
Launcher* SetLauncherForTesting(Launcher* launcher);

// Opens an address, file or program: with the program associated with its kind (an address as a
// ".htm" page), directly when it is a program, otherwise with the desktop's default action.
void LaunchDocument(const std::string& target);

// Full path of the executable of the default application for files with this extension (".htm");
// "" when there is none.
std::string FindAssociatedProgram(const std::string& extension);

// Splits the command line into arguments and starts it through the launcher, the real one
// searching PATH for the program. The process id, or -1 after reporting "Could not launch " +
// commandLine + "\r\n" + the reason. Nothing waits for the process; it is reaped when it ends.
int RunCommand(const std::string& commandLine);

// A new random GUID as text: 38 characters, braces and hyphens, lower case.
std::string NewGuidText();

}  // namespace util
