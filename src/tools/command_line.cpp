#include "tools/command_line.h"

namespace tools {

std::string CommandLineAddress(const std::vector<std::string>& args) {
  if (args.size() >= 2) return args[0] + args[1];
  return args.empty() ? "" : args[0];
}

bool IsUnattendedRequest(const std::string& address) {
  return !address.empty() && (address[0] == '{' || address[0] == '[');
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
