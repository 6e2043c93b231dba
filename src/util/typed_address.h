// How text typed into the address box becomes an address to load.
#pragma once

#include <string>

namespace util {

// An address with a scheme is kept; an absolute local path ("/…" or "~/…") becomes a file URI;
// text that looks like a host name ("example.com/x", "localhost:8080", "10.0.0.1") gets
// "http://"; anything else is searched: search_base + the percent-encoded text.
std::string AddressFromTypedText(const std::string& text, const std::string& search_base);

}  // namespace util
