#include "tools/page_source.h"

#include "util/text.h"
#include "util/url.h"

namespace tools {
namespace {

constexpr const char* kFilePrefix = "file://";

}  // namespace

bool IsLocalAddress(const std::string& address) {
  // A single character, even "/", is never taken as local.
  if (address.size() < 2) return false;
  return util::StartsWithNoCase(address, kFilePrefix) || address[0] == '/';
}

std::string CommandLineArgument(const std::string& path) {
  // Text that already opens with a double quote is taken as quoted and returned untouched.
  if (!path.empty() && path[0] == '"') return path;
  // Characters the shell-like splitter treats specially anywhere in a word.
  const bool plain = !path.empty() &&
                     path.find_first_of(" \t\n\"'\\#$`;&|<>()*?[]{}~") == std::string::npos;
  // An empty path is never plain, so it becomes a pair of double quotes with nothing between them.
  if (plain) return path;
  std::string quoted = "\"";
  for (char c : path) {
    // Only these four characters are escaped inside the quotes; for example, a b$c becomes "a
    // b\$c".
    if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string LocalSourcePath(const std::string& address) {
  std::string path = address;
  if (util::StartsWithNoCase(path, kFilePrefix)) {
    path.erase(0, std::string(kFilePrefix).size());
    // "file://localhost/…" names the same file as "file:///…".
    if (util::StartsWithNoCase(path, "localhost/")) path.erase(0, std::string("localhost").size());
  }
  // The fragment is cut before decoding, so an escaped %23 stays part of the file name.
  if (const auto hash = path.find('#'); hash != std::string::npos) path.erase(hash);
  return util::UrlDecode(path);
}

std::string LocalSourceArgument(const std::string& address) {
  const std::string path = LocalSourcePath(address);
  if (!path.empty() && path[0] == '"') return path;
  return CommandLineArgument(path);
}

}  // namespace tools
