/*
 * Turns the arguments into a start address, classifies and vets addresses, and supplies the help
 * and version text. A start address that names an existing file relative to the current folder
 * becomes an absolute path. Addresses handed over by a later start are checked for control
 * characters, unattended requests and the javascript and data schemes.
 */
#include "tools/command_line.h"

#include <filesystem>

#include <cctype>

namespace tools {

std::string CommandLineAddress(const std::vector<std::string>& args) {
  // Two or more arguments are joined with nothing between them, so {"a", "b", "c"} gives "ab".
  if (args.size() >= 2) return args[0] + args[1];
  return args.empty() ? "" : args[0];
}

std::string AbsoluteStartAddress(const std::string& address, const std::string& current_folder) {
  // These are returned unchanged: an empty address, absolute or home-relative paths, unattended
  // requests, anything containing "://", and any address when the current folder is unknown.
  if (address.empty() || address[0] == '/' || address[0] == '~' || IsUnattendedRequest(address) ||
      address.find("://") != std::string::npos || current_folder.empty()) {
    return address;
  }
  const std::filesystem::path file = std::filesystem::path(current_folder) / address;
  std::error_code error;
  // The error_code overload keeps a missing file or an unreadable folder from throwing. Such cases
  // fall back to the address as given.
  if (!std::filesystem::is_regular_file(file, error)) return address;
  // For example, folder "/home/u" and "docs/../a.html" give "/home/u/a.html" when that file
  // exists.
  return file.lexically_normal().string();
}

bool IsUnattendedRequest(const std::string& address) {
  return !address.empty() && (address[0] == '{' || address[0] == '[');
}

std::string HandOverRefusal(const std::string& address) {
  const auto refused = [&address](const std::string& why) {
    return "Did not open \"" + address + "\" handed over by a new start: " + why;
  };
  for (const unsigned char c : address) {
    // Checked on every byte before anything else, including bytes after the scheme.
    if (c < 0x20 || c == 0x7F) return refused("it holds control characters.");
  }
  if (IsUnattendedRequest(address)) return refused("unattended requests run on their own.");
  // The scheme as the engine reads it: leading spaces skipped, letters in any case.
  const std::size_t start = address.find_first_not_of(' ');
  // An address made only of spaces is not refused.
  if (start == std::string::npos) return "";
  std::string scheme;
  for (std::size_t i = start; i < address.size(); ++i) {
    const char c = address[i];
    if (c == ':') {
      // Letters are lowercased, so " JavaScript:x" collects "javascript" and is refused.
      if (scheme == "javascript" || scheme == "data") {
        return refused("script and data addresses are not taken from the command line.");
      }
      break;
    }
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') break;
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return "";
}

std::string UsageText() {
  return "Usage: kxbrowser [ADDRESS]\n"
         "       kxbrowser \"{ADDRESS;WIDTH;HEIGHT;LEFT;TOP;FILE;DELAY}\"\n"
         "       kxbrowser \"[ADDRESS;PRINTER]\"\n"
         "\n"
         "A compact tabbed web browser. Without an address it restores the last session.\n"
         "An address given while kxbrowser already runs from the same folder opens in a new\n"
         "tab of the running browser.\n"
         "\n"
         "  {…}  takes a snapshot of the page and ends: WIDTH x HEIGHT pixels (default 800 x 600;\n"
         "       0 for the page's own size) from LEFT, TOP (default 0, 0), saved to FILE as JPEG\n"
         "       (.jpg, .jpeg), PNG (.png) or a bitmap (anything else), DELAY milliseconds after\n"
         "       the page has loaded (default 5000; 0 or less: as soon as it has loaded).\n"
         "  […]  prints the page on PRINTER (the default printer when it is not a printer's\n"
         "       name) without a dialog and ends.\n"
         "\n"
         "  --help     show this text\n"
         "  --version  show the version\n";
}

std::string VersionText() { return std::string("kxbrowser ") + KX_VERSION + "\n"; }

}  // namespace tools
