// What the command line asks for.
#pragma once

#include <string>
#include <vector>

namespace tools {

// The start address given: the first argument immediately followed by the second; further
// arguments are ignored. "" when there is none.
std::string CommandLineAddress(const std::vector<std::string>& args);

// True for the unattended snapshot "{…}" and print "[…]" requests.
bool IsUnattendedRequest(const std::string& address);

// The text of --help and --version.
std::string UsageText();
std::string VersionText();

}  // namespace tools
