/*
 * Decides whether a text the user gives is a program to run or a document to open, and starts it
 * through GLib and GIO. ClassifyLaunchText checks the whole text, then its first shell word,
 * through injectable LaunchFacts; JoinCommandLine quotes the chosen arguments back into one line,
 * which SpawnCommandLine splits again with the same shell rules. Every entry point goes through
 * the shared current_launcher, which is the SystemLauncher unless SetLauncherForTesting swaps it.
 * SpawnReportingFailure keeps a heap WatchedProgram alive between two main-loop watches,
 * collecting the child's error output and reporting it if the child ends badly.
 */
#include "util/launch.h"

#include <gio/gio.h>
#include <glib-unix.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "util/messages.h"
#include "util/text.h"
#include "util/url.h"

namespace util {
namespace {

// Extensions of programs and libraries: never looked up.
const std::string kRunDirectly = ",.dll,.exe,.cmd,.bat,.com,";

// Each deleter lets a unique_ptr release a GLib allocation on every return path, early error
// returns included.
struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

// g_strfreev frees the null-terminated array and each string in it, as g_shell_parse_argv
// allocates them.
struct GStrvDeleter {
  void operator()(gchar** list) const { g_strfreev(list); }
};
using GTextList = std::unique_ptr<gchar*, GStrvDeleter>;

// Drops one reference; used for GAppInfo, GFile and GFileInfo handles.
struct GObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfoHandle = std::unique_ptr<GAppInfo, GObjectDeleter>;

struct GErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorHandle = std::unique_ptr<GError, GErrorDeleter>;

// Takes ownership of a GLib string, copies it and frees it; null gives "".
std::string TakeText(gchar* text) {
  const GText owner(text);
  return owner ? std::string(owner.get()) : std::string();
}

// The target without one pair of enclosing double quotes.
std::string WithoutQuotes(const std::string& target) {
  // Only when the one other quote is the last character: "\"a b\"" gives a b, while "\"a\" \"b\""
  // is returned unchanged because a quote at index 2 is found first.
  if (target.size() >= 2 && target.front() == '"' && target.back() == '"' &&
      target.find('"', 1) == target.size() - 1) {
    return target.substr(1, target.size() - 2);
  }
  return target;
}

// A document target as the one argument it is: a target that begins with a double quote is the
// caller's quoting, and its double quotes are removed.
std::string DocumentArgument(const std::string& target) {
  // Removes every double quote, not just the outer pair: "\"/tmp/a b\".pdf" gives /tmp/a b.pdf. A
  // text not starting with a quote keeps its quotes.
  if (target.empty() || target.front() != '"') return target;
  std::string plain;
  for (char c : target) {
    if (c != '"') plain += c;
  }
  return plain;
}

// The extension of the file name part, from its last period; "" when it has none.
std::string ExtensionOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A period before the last slash belongs to a folder: "/a.b/c" gives "", "/a/c.tar.gz" gives
  // ".gz", and ".bashrc" is all extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot);
}

bool IsExecutableFile(const std::string& path) {
  struct stat status {};
  // Requires a regular file, so a directory with its search bit set is not taken as a program.
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

bool IsExistingFile(const std::string& path) {
  struct stat status {};
  // Anything that exists except a directory, devices included.
  return !path.empty() && stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

// The path made absolute against the current folder.
std::string AbsolutePath(const std::string& path) {
  // The path is only prefixed, not normalised: "../x" becomes the current folder + "/../x".
  if (path.empty() || path.front() == '/') return path;
  const GText cwd{g_get_current_dir()};
  return std::string(cwd.get()) + "/" + path;
}

std::string FindProgram(const std::string& word) {
  if (word.empty()) return "";
  // A word with a slash is a path and is not searched for in PATH.
  if (word.find('/') != std::string::npos) {
    const std::string path = AbsolutePath(word);
    return IsExecutableFile(path) ? path : "";
  }
  if (GText found{g_find_program_in_path(word.c_str())}) return found.get();
  // A program in the current folder, as a user who has just made it there expects.
  const std::string here = AbsolutePath(word);
  return IsExecutableFile(here) ? here : "";
}

// An argument that the splitting of RunCommand takes literally as it is.
bool IsPlainArgument(const std::string& argument) {
  // An empty argument needs quotes to survive splitting. Bytes of 0x80 and above pass so UTF-8
  // names stay readable; a blank, quote or other shell character sends the argument to
  // g_shell_quote.
  if (argument.empty()) return false;
  for (char c : argument) {
    const bool plain = g_ascii_isalnum(c) || std::string_view("_@%+=:,./-").find(c) !=
                                                 std::string_view::npos ||
                       static_cast<unsigned char>(c) >= 0x80;
    if (!plain) return false;
  }
  return true;
}

// The address that the desktop's default application receives for a target, and whether it is
// a local file (then path holds it, without a fragment).
std::string TargetUri(const std::string& plain, std::string& path) {
  // Cleared first so that a non-file address leaves path empty, which OpenWithDefault uses to
  // choose the scheme handler.
  path.clear();
  if (const GText scheme{g_uri_parse_scheme(plain.c_str())}) {
    if (g_ascii_strcasecmp(scheme.get(), "file") != 0) return plain;
    const std::size_t hash = plain.find('#');
    // Only the part before "#" is turned into a local path; the address returned keeps its
    // fragment.
    const GText local{g_filename_from_uri(plain.substr(0, hash).c_str(), nullptr, nullptr)};
    if (local) path = local.get();
    return plain;
  }
  if (StartsWithNoCase(plain, "www.")) return "http://" + plain;
  std::string file = AbsolutePath(plain);
  std::string fragment;
  // A local page with an anchor: the file is the part before the "#".
  const std::size_t hash = file.find('#');
  // Split only when the whole name is absent but the part before "#" exists:
  // "/doc/page.html#intro" opens /doc/page.html with "#intro" added to its address. A file truly
  // named with "#" stays whole.
  if (!IsExistingFile(file) && hash != std::string::npos && IsExistingFile(file.substr(0, hash))) {
    fragment = file.substr(hash);
    file.erase(hash);
  }
  path = file;
  const GText uri{g_filename_to_uri(file.c_str(), nullptr, nullptr)};
  // "" when the name cannot become an address; OpenWithDefault then does nothing.
  return uri ? std::string(uri.get()) + fragment : std::string();
}

// The default application for a local file: by its content as the desktop sees it, else by its
// name.
AppInfoHandle DefaultAppForFile(const std::string& path, std::string& content_type) {
  const std::unique_ptr<GFile, GObjectDeleter> file{g_file_new_for_path(path.c_str())};
  // The query may look at the file's content; guessing from the name alone is the fallback when it
  // fails or gives no type.
  const std::unique_ptr<GFileInfo, GObjectDeleter> info{g_file_query_info(
      file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr,
      nullptr)};
  if (info && g_file_info_get_content_type(info.get())) {
    content_type = g_file_info_get_content_type(info.get());
  } else {
    gboolean uncertain = FALSE;
    content_type = TakeText(g_content_type_guess(path.c_str(), nullptr, 0, &uncertain));
  }
  // content_type is returned as well, so a missing program can be named in the message; an empty
  // type asks for no program.
  return AppInfoHandle(content_type.empty()
                           ? nullptr
                           : g_app_info_get_default_for_type(content_type.c_str(), FALSE));
}

// Launches the application with the one address; "" on success, else the reason.
std::string LaunchWith(GAppInfo* app, const std::string& uri) {
  // A one-element list on the stack: next and prev stay null, and data points into uri, which
  // outlives the call.
  GList uris{};
  uris.data = const_cast<char*>(uri.c_str());
  GError* raw_error = nullptr;
  if (g_app_info_launch_uris(app, &uris, nullptr, &raw_error)) return "";
  const ErrorHandle error(raw_error);
  return error ? error->message : "The program could not be started";
}

// Splits the command line like a shell would, without one, and starts it.
int SpawnCommandLine(const std::string& commandLine) {
  GError* raw_error = nullptr;
  gint argc = 0;
  gchar** raw_argv = nullptr;
  // Unbalanced quotes make parsing fail; that is reported and -1 returned, as is a spawn failure.
  // Otherwise the child's pid is returned.
  if (!g_shell_parse_argv(commandLine.c_str(), &argc, &raw_argv, &raw_error)) {
    const ErrorHandle error(raw_error);
    ReportMessage("Could not launch " + commandLine + "\r\n" +
                  (error ? error->message : "The command line could not be read"));
    return -1;
  }
  const GTextList argv(raw_argv);
  GPid pid = 0;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib reaps the child itself: no zombie is left behind.
  if (!g_spawn_async(nullptr, argv.get(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &pid,
                     &raw_error)) {
    const ErrorHandle error(raw_error);
    ReportMessage("Could not launch " + commandLine + "\r\n" +
                  (error ? error->message : "The program could not be started"));
    return -1;
  }
  return static_cast<int>(pid);
}

// Declared ahead so SystemLauncher can forward to it.
int SpawnReportingFailure(const std::string& commandLine, const std::string& failure_text);

// The launcher used outside tests: each override maps onto the GLib and GIO functions in this
// file.
class SystemLauncher : public Launcher {
 public:
  int RunCommand(const std::string& commandLine) override { return SpawnCommandLine(commandLine); }

  void OpenWithDefault(const std::string& target) override {
    std::string path;
    const std::string uri = TargetUri(target, path);
    if (uri.empty()) return;
    AppInfoHandle app;
    std::string kind;
    // A local file finds its program by content; any other address by its scheme, so "mailto:x"
    // asks for x-scheme-handler/mailto, and that kind names what is missing in the message.
    if (!path.empty()) {
      app = DefaultAppForFile(path, kind);
    } else {
      const GText scheme{g_uri_parse_scheme(uri.c_str())};
      kind = std::string("x-scheme-handler/") + (scheme ? scheme.get() : "");
      app.reset(scheme ? g_app_info_get_default_for_uri_scheme(scheme.get()) : nullptr);
      // An address with no handler of its own goes to the program for web pages.
      if (!app) app.reset(g_app_info_get_default_for_type("text/html", FALSE));
    }
    if (!app) {
      ReportMessage("Could not launch " + target + "\r\nNo program is set to open " +
                    (kind.empty() ? std::string("it") : kind));
      return;
    }
    const std::string failure = LaunchWith(app.get(), uri);
    if (!failure.empty()) ReportMessage("Could not launch " + target + "\r\n" + failure);
  }

  int RunReportingFailure(const std::string& commandLine,
                          const std::string& failure_text) override {
    return SpawnReportingFailure(commandLine, failure_text);
  }

  // Reports nothing: false when there is no text/plain program or the launch fails, left for the
  // caller to handle.
  bool OpenAsText(const std::string& file) override {
    const AppInfoHandle app{g_app_info_get_default_for_type("text/plain", FALSE)};
    if (!app) return false;
    const GText uri{g_filename_to_uri(AbsolutePath(file).c_str(), nullptr, nullptr)};
    return uri && LaunchWith(app.get(), uri.get()).empty();
  }
};

// A started program whose failure is reported when it ends: its error output is collected
// meanwhile (the main loop runs the watches).
struct WatchedProgram {
  std::string command_line;
  std::string failure_text;
  // The child's error output, kept up to about 64 KiB.
  std::string errors;
  // The read end of the child's error pipe; this struct closes it when the child ends.
  int error_fd = -1;
  // The id of the pipe watch, 0 once that watch is gone.
  guint read_source = 0;
};

// Drains the non-blocking pipe until read returns 0 (end) or -1 (nothing more for now); EINTR is
// retried. Output past the cap is read and dropped, so the pipe never fills and stalls the child.
void ReadErrors(WatchedProgram& program) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(program.error_fd, buffer, sizeof buffer);
    if (n > 0) {
      if (program.errors.size() < 65536) program.errors.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;  // end of output, or nothing more for now
  }
}

// Like SpawnCommandLine, but the pid is not reaped automatically so the child watch receives the
// exit status; failure_text heads every message.
int SpawnReportingFailure(const std::string& commandLine, const std::string& failure_text) {
  GError* raw_error = nullptr;
  gint argc = 0;
  gchar** raw_argv = nullptr;
  if (!g_shell_parse_argv(commandLine.c_str(), &argc, &raw_argv, &raw_error)) {
    const ErrorHandle error(raw_error);
    ReportMessage(failure_text + "\r\n" + (error ? error->message : commandLine));
    return -1;
  }
  const GTextList argv(raw_argv);
  GPid pid = 0;
  int error_fd = -1;
  if (!g_spawn_async_with_pipes(nullptr, argv.get(), nullptr,
                                GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                nullptr, nullptr, &pid, nullptr, nullptr, &error_fd,
                                &raw_error)) {
    const ErrorHandle error(raw_error);
    ReportMessage(failure_text + "\r\n" + (error ? error->message : commandLine));
    return -1;
  }
  // Shared by both watches and freed only by the child-watch callback.
  auto* program = new WatchedProgram{commandLine, failure_text, "", error_fd, 0};
  // Non-blocking so ReadErrors returns when the pipe is empty instead of stopping the main loop.
  g_unix_set_fd_nonblocking(error_fd, TRUE, nullptr);
  program->read_source = g_unix_fd_add(
      error_fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](gint, GIOCondition condition, gpointer data) -> gboolean {
        auto& watched = *static_cast<WatchedProgram*>(data);
        ReadErrors(watched);
        if (condition & (G_IO_HUP | G_IO_ERR)) {
          // Zeroed so the child watch does not remove a source that is already gone.
          watched.read_source = 0;
          return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
      },
      program);
  g_child_watch_add(
      pid,
      [](GPid child, gint status, gpointer data) {
        // Owns the WatchedProgram from here: the last output is read and the pipe watch removed
        // before the fd is closed and the struct freed.
        std::unique_ptr<WatchedProgram> watched(static_cast<WatchedProgram*>(data));
        g_spawn_close_pid(child);
        ReadErrors(*watched);
        if (watched->read_source) g_source_remove(watched->read_source);
        ::close(watched->error_fd);
        // A clean exit is silent; otherwise the collected error text is shown, or "prog ended with
        // status 2" when there was none.
        if (g_spawn_check_wait_status(status, nullptr)) return;
        std::string reason = Trim(watched->errors);
        if (reason.empty()) {
          reason = WIFEXITED(status) ? watched->command_line + " ended with status " +
                                           std::to_string(WEXITSTATUS(status))
                                     : watched->command_line + " was stopped by a signal";
        }
        ReportMessage(watched->failure_text + "\r\n" + reason);
      },
      program);
  return static_cast<int>(pid);
}

SystemLauncher system_launcher;
// The one mutable state every entry point below goes through.
Launcher* current_launcher = &system_launcher;

}  // namespace

// Returns the launcher it replaces so a test can put it back; null restores the system launcher.
Launcher* SetLauncherForTesting(Launcher* launcher) {
  Launcher* const replaced = current_launcher;
  current_launcher = launcher ? launcher : &system_launcher;
  return replaced;
}

// The real lookups; ClassifyLaunchText takes them as a parameter so tests can decide what exists.
LaunchFacts SystemLaunchFacts() { return {FindProgram, IsExistingFile}; }

// Order matters: the whole unquoted text as a program, then as a file, then its first shell word
// as a program. "/opt/my tools/run", if executable, becomes one argument and is not split at the
// blank. A text that fails parsing or whose first word is no program keeps the default kind with
// the trimmed text as target.
LaunchChoice ClassifyLaunchText(const std::string& text, const LaunchFacts& facts) {
  LaunchChoice choice;
  const std::string trimmed = Trim(text);
  choice.target = trimmed;
  if (trimmed.empty()) return choice;
  const std::string whole = WithoutQuotes(trimmed);
  // The whole text first: a path with blanks in it is one name.
  if (std::string program = facts.find_program(whole); !program.empty()) {
    choice.kind = LaunchChoice::Kind::Command;
    choice.arguments = {program};
    return choice;
  }
  if (facts.is_file(whole)) {
    choice.kind = LaunchChoice::Kind::Document;
    choice.target = whole;
    return choice;
  }
  gint argc = 0;
  gchar** raw_argv = nullptr;
  if (!g_shell_parse_argv(trimmed.c_str(), &argc, &raw_argv, nullptr)) return choice;
  const GTextList argv(raw_argv);
  const std::string program = argc > 0 ? facts.find_program(argv.get()[0]) : "";
  if (program.empty()) return choice;
  choice.kind = LaunchChoice::Kind::Command;
  choice.arguments = {program};
  for (gint i = 1; i < argc; ++i) choice.arguments.emplace_back(argv.get()[i]);
  return choice;
}

// Inverse of the splitting in SpawnCommandLine: {"/usr/bin/x", "a b"} becomes /usr/bin/x 'a b',
// which splits back into the same two arguments.
std::string JoinCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += IsPlainArgument(argument) ? argument : TakeText(g_shell_quote(argument.c_str()));
  }
  return line;
}

// True as soon as the launcher has the text, even if starting fails later; the launcher reports
// such failures.
bool LaunchCommandOrFile(const std::string& text) {
  const LaunchChoice choice = ClassifyLaunchText(text, SystemLaunchFacts());
  switch (choice.kind) {
    case LaunchChoice::Kind::Command:
      current_launcher->RunCommand(JoinCommandLine(choice.arguments));
      return true;
    case LaunchChoice::Kind::Document:
      current_launcher->OpenWithDefault(choice.target);
      return true;
    case LaunchChoice::Kind::Address:
      break;
  }
  return false;
}

bool OpenAsText(const std::string& file) { return current_launcher->OpenAsText(file); }

void RunProgramReportingFailure(const std::string& program, const std::string& failure_text) {
  // Checked first so a missing program gets a plain message rather than a spawn error.
  if (!IsExecutableFile(program)) {
    ReportMessage(failure_text + "\r\n" + program + " is missing");
    return;
  }
  // Passed through JoinCommandLine so a path with blanks stays one argument.
  current_launcher->RunReportingFailure(JoinCommandLine({program}), failure_text);
}

void LaunchDocument(const std::string& target) {
  if (Trim(target).empty()) return;
  const std::string plain = DocumentArgument(target);
  if (Trim(plain).empty()) return;
  // Names with an extension in kRunDirectly are never run directly, even with the execute bit set;
  // they go to the default application.
  const std::string own_extension = LowerCase(ExtensionOf(plain));
  const bool windows_program = !own_extension.empty() &&
                               kRunDirectly.find("," + own_extension + ",") != std::string::npos;
  if (!windows_program && plain.front() != '"' && IsExecutableFile(plain)) {
    // A program of this system: started without arguments, as the desktop's "open" starts it.
    current_launcher->RunCommand(JoinCommandLine({plain}));
  } else {
    current_launcher->OpenWithDefault(plain);
  }
}

std::string FindAssociatedProgram(const std::string& extension) {
  if (extension.empty()) return "";
  // The extension includes its period, so ".pdf" guesses the type of "file.pdf"; any failing step
  // gives "".
  const std::string name = "file" + extension;
  gboolean uncertain = FALSE;
  const GText content_type{g_content_type_guess(name.c_str(), nullptr, 0, &uncertain)};
  if (!content_type) return "";
  const AppInfoHandle app{g_app_info_get_default_for_type(content_type.get(), FALSE)};
  if (!app) return "";
  const char* executable = g_app_info_get_executable(app.get());
  if (!executable || !*executable) return "";
  return TakeText(g_find_program_in_path(executable));
}

// The pid of the started program, or -1 after a reported failure, when the system launcher is in
// use.
int RunCommand(const std::string& commandLine) { return current_launcher->RunCommand(commandLine); }

std::string NewGuidText() {
  // A random UUID in lower case inside braces, 38 characters.
  return "{" + LowerCase(TakeText(g_uuid_string_random())) + "}";
}

}  // namespace util
