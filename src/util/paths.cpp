/*
 * Works out where the program lives and keeps its files, caching each answer in one process-wide
 * PathState. ProgramPath reads the redirect file beside the executable once, and falls back to a
 * per-user data folder when the executable's folder is not writable. ProgramDir, ProgramFolder and
 * UserDataDir build on ProgramPath or on the environment. SetExecutablePathForTesting swaps the
 * executable and clears every cache, so the next calls work everything out again.
 */
#include "util/paths.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "util/files.h"

namespace util {
namespace {

const char kRedirectFileName[] = "redirect_exes.txt";

// Process-wide path state; worked out on first use.
struct PathState {
  std::string executable_override;  // set by tests only
  // Set once ProgramPath has looked for the redirect file, so the file is read at most once until
  // SetExecutablePathForTesting clears it; redirected_path stays empty when the executable's own
  // path is used.
  bool redirect_loaded = false;
  std::string redirected_path;
  bool folder_fixed = false;
  std::string program_folder;
  std::string user_data_dir;
};

PathState& State() {
  static PathState state;
  return state;
}

// The running executable as the kernel reports it.
std::string ExecutablePath() {
  // An override set for tests wins; an unreadable /proc link gives an empty path, which
  // DirectoryPart turns into an empty folder.
  if (!State().executable_override.empty()) return State().executable_override;
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : target.string();
}

// Everything up to and including the last "/"; "" when there is none.
std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string WithTrailingSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// Where an installed program (whose folder is not writable) keeps its files.
std::string InstalledDataFolder() {
  std::string base = GetEnvValue("XDG_DATA_HOME");
  if (base.empty()) {
    const std::string home = GetEnvValue("HOME");
    // XDG_DATA_HOME first, then $HOME/.local/share, then the home folder GLib reports when HOME is
    // unset or empty.
    base = (home.empty() ? std::string(g_get_home_dir()) : home) + "/.local/share";
  }
  const std::string folder = WithTrailingSlash(base) + "kxbrowser/";
  // Created with owner-only access; the result is not checked and the folder is returned either
  // way.
  g_mkdir_with_parents(folder.c_str(), 0700);
  return folder;
}

// Absolute form of dir against the current directory, "." and ".." resolved by name.
std::string ExpandDirectory(const std::string& dir) {
  std::string full = dir;
  if (full.empty() || full[0] != '/') {
    std::error_code error;
    const std::string cwd = std::filesystem::current_path(error).string();
    full = WithTrailingSlash(error ? std::string("/") : cwd) + full;
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Walks the parts between slashes, using "<=" so that the part after the final slash is seen
  // too; ".." drops the previous part but never climbs above the root. Example: "/a/./b/../c"
  // keeps the parts a and c, giving "/a/c/".
  while (start <= full.size()) {
    std::size_t slash = full.find('/', start);
    if (slash == std::string::npos) slash = full.size();
    const std::string part = full.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string result = "/";
  for (const std::string& part : parts) result += part + "/";
  return result;
}

}  // namespace

std::string ProgramPath() {
  PathState& state = State();
  const std::string executable = ExecutablePath();
  if (!state.redirect_loaded) {
    state.redirect_loaded = true;
    const std::string exe_dir = DirectoryPart(executable);
    // The folder is the file's first line without its line end (every editor ends a line).
    std::string redirect = ReadTextFile(exe_dir + kRedirectFileName);
    // find_first_of gives npos for a one-line file without a line end; std::min keeps the erase
    // position within the text.
    redirect.erase(std::min(redirect.find_first_of("\r\n"), redirect.size()));
    if (!redirect.empty()) {
      state.redirected_path = WithTrailingSlash(redirect) + ExtractFileName(executable);
    } else if (::access(exe_dir.empty() ? "." : exe_dir.c_str(), W_OK) != 0) {
      state.redirected_path = InstalledDataFolder() + ExtractFileName(executable);
    }
  }
  return state.redirected_path.empty() ? executable : state.redirected_path;
}

std::string ExecutableFolder() {
  std::string dir = DirectoryPart(ExecutablePath());
  if (dir.empty()) dir = "./";
  return ExpandDirectory(dir);
}

std::string ProgramDir() {
  std::string dir = DirectoryPart(ProgramPath());
  if (dir.empty()) dir = "./";
  return ExpandDirectory(dir);
}

void FixProgramFolder() {
  PathState& state = State();
  // Fixed on the first call only: later changes to ProgramPath do not move ProgramFolder unless
  // SetExecutablePathForTesting clears the flag.
  if (state.folder_fixed) return;
  state.program_folder = ProgramDir();
  state.folder_fixed = true;
}

const std::string& ProgramFolder() {
  FixProgramFolder();
  return State().program_folder;
}

std::string UserDataDir() {
  PathState& state = State();
  if (!state.user_data_dir.empty()) return state.user_data_dir;
  std::string base = GetEnvValue("XDG_DATA_HOME");
  if (base.empty()) base = g_get_user_data_dir();
  if (base.empty()) base.assign(1, '/');  // the root stands for the first fixed drive
  const std::string dir = WithTrailingSlash(base) + "qvfiles/";
  g_mkdir_with_parents(dir.c_str(), 0700);  // a failure shows in the later file operations
  state.user_data_dir = dir;
  return dir;
}

std::string GetEnvValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  // A dot before the file name's start belongs to a folder. So "dir.x/file" with ".html" gives
  // "dir.x/file.html", while "a/b.txt" gives "a/b.html".
  if (dot == std::string::npos || dot < name_start) return path + ext;
  return path.substr(0, dot) + ext;
}

std::string ExtractFileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SetExecutablePathForTesting(const std::string& executable) {
  PathState& state = State();
  state.executable_override = executable;
  state.redirect_loaded = false;
  state.redirected_path.clear();
  state.folder_fixed = false;
  state.program_folder.clear();
  state.user_data_dir.clear();
}

}  // namespace util
