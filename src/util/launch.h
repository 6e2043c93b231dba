// Handing addresses, files and command lines to other programs. Commands are split into
// arguments like a shell would split them and started directly: no shell ever interprets them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace util {

// What the launching finally does: start a command line, or hand a target to the desktop's
// default application. Replaceable so that the choice can be observed without starting anything.
class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts the command line; the process id, or -1 after a report.
  virtual int RunCommand(const std::string& commandLine) = 0;
  // Opens an address or a file (one argument, never split) with the desktop's default
  // application for its kind, through GIO, which expands the entry's whole command line and runs
  // a terminal program in a terminal. A failure is reported.
  virtual void OpenWithDefault(const std::string& target) = 0;
  // Opens the file with the default application for plain text; false, without a report, when
  // no program can be started for it.
  virtual bool OpenAsText(const std::string& file) = 0;
  // Starts the command line like RunCommand; should the program end with a failure status,
  // failure_text is shown with what the program wrote to its error output.
  virtual int RunReportingFailure(const std::string& commandLine,
                                  const std::string& failure_text) = 0;
};

// What a launch text (the selection or a typed text) stands for.
struct LaunchChoice {
  enum class Kind {
    Command,   // arguments: the program's full path, then its arguments
    Document,  // target: an existing file, opened with its default program
    Address,   // target: the text, for a browser tab
  };
  Kind kind = Kind::Address;
  std::vector<std::string> arguments;
  std::string target;
};

// What the choice needs to know about the system.
struct LaunchFacts {
  // The full path of the executable a word names: a path (with "/", relative to the current
  // folder) to an executable file, or a name found on PATH or in the current folder; "" if none.
  std::function<std::string(const std::string& word)> find_program;
  // True for an existing file that is not a folder.
  std::function<bool(const std::string& path)> is_file;
};

// The facts of this system.
LaunchFacts SystemLaunchFacts();

// A first word (split like a shell would, quotes honoured) naming an executable makes a command
// with the rest as its arguments; the whole text (one pair of enclosing quotes removed) naming an
// executable makes a command without arguments, naming another existing file a document;
// everything else is an address.
LaunchChoice ClassifyLaunchText(const std::string& text, const LaunchFacts& facts);

// Runs a command or opens a document as ClassifyLaunchText decides; false, with nothing done,
// for an address, which the caller opens in a tab.
bool LaunchCommandOrFile(const std::string& text);

// The arguments as a command line that RunCommand splits back into exactly these arguments.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// Opens the file with the default program for plain text (see Launcher::OpenAsText).
bool OpenAsText(const std::string& file);

// Runs the program (a path, no arguments) and reports its failure (see
// Launcher::RunReportingFailure); a program that is not there is reported at once as
// failure_text + "\r\n" + program + " is missing".
void RunProgramReportingFailure(const std::string& program, const std::string& failure_text);

// Installs the launcher (not owned); nullptr restores the real one. Returns the one it replaces.
Launcher* SetLauncherForTesting(Launcher* launcher);

// Opens an address, file or program: an executable file is started (no arguments), anything else
// goes to the desktop's default application for its kind as one argument. A target that begins
// with a double quote has its double quotes removed; it is never split into several arguments.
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
