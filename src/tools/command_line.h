// What the command line asks for.
#pragma once

#include <string>
#include <vector>

namespace tools {

// The start address given: the first argument immediately followed by the second; further
// arguments are ignored. "" when there is none.
std::string CommandLineAddress(const std::vector<std::string>& args);

// A start address naming a file in the current folder ("index.html", "docs/a.html") as an
// absolute path, so that it opens that file, also in a browser started from another folder;
// any other address as it is.
std::string AbsoluteStartAddress(const std::string& address, const std::string& current_folder);

// True for the unattended snapshot "{…}" and print "[…]" requests.
bool IsUnattendedRequest(const std::string& address);

// Why an address handed over by a later start of the program is not opened; "" when it may be.
// A later start opens what its command line names: pages, files and searches, never script
// ("javascript:") or inline documents ("data:"), which would run in whatever page the tab
// showed before; unattended requests run on their own and never arrive here.
std::string HandOverRefusal(const std::string& address);

// The text of --help and --version.
std::string UsageText();
std::string VersionText();

}  // namespace tools
