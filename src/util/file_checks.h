// File existence, one-line details and deletion, with retries.
#pragma once

#include <cstdint>
#include <string>

namespace util {

// True when the path exists and is not a directory.
bool FileExistsRetrying(const std::string& path);
// path + " -  Size=" + grouped size + "  Date=" + 24-character date + "  Attributes=" + "RHSAD"
// letters, or path + " - File or Directory does not Exist".
std::string FileDetails(const std::string& path);
// True when the file is gone afterwards (or never existed).
bool DeleteFileRetrying(const std::string& path);
// The value with the user's thousands separator, no decimals.
std::string Int64ToGroupedText(std::int64_t value);
// The value with the given separator and grouping (sizes from the right as in localeconv(), the
// last one repeating; "" groups nothing). Int64ToGroupedText passes the locale's.
std::string GroupedDigits(std::int64_t value, const std::string& separator,
                          const std::string& grouping);

}  // namespace util
