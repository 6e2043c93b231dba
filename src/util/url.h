// Address tests and percent-coding.
#pragma once

#include <string>

namespace util {

// True for texts beginning with http://, https://, ftp://, www., news://, file:// (any case) or "/".
bool IsUrl(const std::string& text);
// Blank as "+", the 69 unreserved characters kept, every other byte as %XX.
std::string UrlEncode(const std::string& text);
// %XX decoded (not %00), "%%" as "%", "+" kept, short or invalid escapes kept.
std::string UrlDecode(const std::string& text);

}  // namespace util
