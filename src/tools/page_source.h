// Page source: how the text viewer is given the current page.
#pragma once

#include <string>

namespace tools {

// True when the address box text names a local file: a "file:" address or an absolute path.
bool IsLocalAddress(const std::string& address);

// The local file's path: the "file://" prefix dropped, cut at the first "#", percent escapes
// decoded ("+" stays "+").
std::string LocalSourcePath(const std::string& address);

// The local file's path as one argument of a command line: the "file://" prefix dropped, cut at
// the first "#", percent escapes decoded ("+" stays "+"), and enclosed in double quotes when it
// holds a blank or a character the command-line splitter would read (those escaped inside).
// A text that already begins with a double quote is taken as given.
std::string LocalSourceArgument(const std::string& address);

// A path (or program) as one command-line argument: as it is when the splitter leaves it whole,
// else in double quotes with the characters special inside them escaped.
std::string CommandLineArgument(const std::string& path);

}  // namespace tools
