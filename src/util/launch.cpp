#include "util/launch.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "util/messages.h"
#include "util/text.h"
#include "util/url.h"

namespace util {
namespace {

// Extensions of programs and libraries: never looked up.
const std::string kRunDirectly = ",.dll,.exe,.cmd,.bat,.com,";

struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

struct GStrvDeleter {
  void operator()(gchar** list) const { g_strfreev(list); }
};
using GTextList = std::unique_ptr<gchar*, GStrvDeleter>;

struct GObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfoHandle = std::unique_ptr<GAppInfo, GObjectDeleter>;

struct GErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorHandle = std::unique_ptr<GError, GErrorDeleter>;

std::string TakeText(gchar* text) {
  const GText owner(text);
  return owner ? std::string(owner.get()) : std::string();
}

// The target without one pair of enclosing double quotes.
std::string WithoutQuotes(const std::string& target) {
  if (target.size() >= 2 && target.front() == '"' && target.back() == '"') {
    return target.substr(1, target.size() - 2);
  }
  return target;
}

// The extension of the file name part, from its last period; "" when it has none.
std::string ExtensionOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot);
}

bool IsExecutableFile(const std::string& path) {
  struct stat status {};
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// Bytes that the argument splitting of RunCommand would not take literally without quoting.
bool NeedsShellQuoting(const std::string& text) {
  return text.find_first_of("\"'\\\t\n\r") != std::string::npos ||
         text.front() == '#';
}

// The target as one argument of a command line. A target that begins with a double quote is the
// caller's own quoting and stays as it is; one with a blank is wrapped in double quotes; one that
// holds characters the splitting treats specially is quoted so that it arrives unchanged.
std::string QuoteTarget(const std::string& target) {
  if (target.front() == '"') return target;
  if (NeedsShellQuoting(target)) return TakeText(g_shell_quote(target.c_str()));
  if (target.find(' ') != std::string::npos) return "\"" + target + "\"";
  return target;
}

std::string QuoteProgram(const std::string& program) {
  if (program.find_first_of(" \"'\\\t") == std::string::npos) return program;
  return TakeText(g_shell_quote(program.c_str()));
}

// The address that the desktop's default action receives for a target.
std::string TargetUri(const std::string& target) {
  const std::string plain = WithoutQuotes(target);
  if (const GText scheme{g_uri_parse_scheme(plain.c_str())}) return plain;
  if (StartsWithNoCase(plain, "www.")) return "http://" + plain;
  const std::unique_ptr<GFile, GObjectDeleter> file{g_file_new_for_commandline_arg(plain.c_str())};
  return TakeText(g_file_get_uri(file.get()));
}

int SpawnCommandLine(const std::string& commandLine) {
  GError* raw_error = nullptr;
  gint argc = 0;
  gchar** raw_argv = nullptr;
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

class SystemLauncher : public Launcher {
 public:
  int RunCommand(const std::string& commandLine) override { return SpawnCommandLine(commandLine); }
  void OpenWithDefault(const std::string& target) override {
    const std::string uri = TargetUri(target);
    if (uri.empty()) return;
    GError* error = nullptr;
    // Nothing that can open the target: it fails quietly.
    g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
    if (error) g_error_free(error);
  }
};

SystemLauncher system_launcher;
Launcher* current_launcher = &system_launcher;

}  // namespace

Launcher* SetLauncherForTesting(Launcher* launcher) {
  Launcher* const replaced = current_launcher;
  current_launcher = launcher ? launcher : &system_launcher;
  return replaced;
}

void LaunchDocument(const std::string& target) {
  if (Trim(target).empty()) return;
  const std::string plain = WithoutQuotes(target);
  if (Trim(plain).empty()) return;
  const std::string own_extension = LowerCase(ExtensionOf(plain));

  // Here a text beginning with "/" is a local path, not the path part of a web address.
  const bool is_address = IsUrl(plain) && plain.front() != '/';
  bool look_up = true;
  std::string extension;
  if (is_address) {
    extension = ".htm";
  } else if ((!own_extension.empty() &&
              kRunDirectly.find("," + own_extension + ",") != std::string::npos) ||
             IsExecutableFile(plain)) {
    look_up = false;
  } else {
    const std::string lower = LowerCase(plain);
    const std::size_t hash = lower.find('#');
    std::size_t page = lower.find(".htm");
    if (page == std::string::npos) page = lower.find(".shtm");
    const bool page_before_anchor =
        page != std::string::npos && hash != std::string::npos && page < hash;
    extension = page_before_anchor ? ".htm" : own_extension;
  }
  const std::string program = look_up && !extension.empty() ? FindAssociatedProgram(extension) : "";

  if (!program.empty() && LowerCase(ExtensionOf(program)) != ".dll") {
    current_launcher->RunCommand(QuoteProgram(program) + " " + QuoteTarget(target));
  } else if (IsExecutableFile(plain)) {
    // A program of this system: started, as the desktop's "open" starts a program.
    current_launcher->RunCommand(QuoteTarget(target));
  } else {
    current_launcher->OpenWithDefault(target);
  }
}

std::string FindAssociatedProgram(const std::string& extension) {
  if (extension.empty()) return "";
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

int RunCommand(const std::string& commandLine) { return current_launcher->RunCommand(commandLine); }

std::string NewGuidText() {
  return "{" + LowerCase(TakeText(g_uuid_string_random())) + "}";
}

}  // namespace util
