/*
 * Answers questions about files with patience for transient failures: existence checks retry stat,
 * FileDetails builds a one-line summary from one stat (grouped size, fixed-format date, attribute
 * letters), and DeleteFileRetrying keeps unlinking until the file is gone. Number grouping follows
 * the current C locale through localeconv, so its output changes with setlocale.
 * DeleteFileRetrying calls FileExistsRetrying both before and during its loop, and puts
 * FileDetails into the question it asks after each round of failures.
 */
#include "util/file_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <ctime>

#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"
#include "util/wait.h"

namespace util {
namespace {

// 21 failed stats with 20 pauses of 183 ms, about 3.7 s, before an unexplained error counts as
// absence.
constexpr int kExistsAttempts = 21;
constexpr int kExistsPauseMs = 183;
constexpr int kDirectorySecondLookMs = 250;
constexpr int kDeleteAttempts = 100;
constexpr int kDeletePauseMs = 120;
// Each round is 100 failed unlinks 120 ms apart, about 12 s, with an existence check after every
// 10th.
constexpr int kDeleteCheckEvery = 10;

const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Www Mmm dd hh:mm:ss yyyy" in local time with English names, whatever the locale.
std::string FixedDate(std::time_t when) {
  std::tm local{};
  // A failed conversion gives 24 question marks, the same width as a real date.
  if (!localtime_r(&when, &local)) return std::string(24, '?');
  char buffer[64];
  // The % 7 and % 12 keep both table lookups in range whatever localtime_r stored.
  std::snprintf(buffer, sizeof buffer, "%s %s %02d %02d:%02d:%02d %04d",
                kWeekdays[local.tm_wday % 7], kMonths[local.tm_mon % 12], local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
  return buffer;
}

// R: the owner cannot write; H: the name starts with "."; S: neither a regular file nor a
// directory; A: a regular file; D: a directory.
std::string AttributeLetters(const std::string& path, const struct stat& status) {
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  name = ExtractFileName(name);
  const bool regular = S_ISREG(status.st_mode);
  const bool directory = S_ISDIR(status.st_mode);
  std::string letters;
  // Only the owner's write bit decides R; group and other bits are ignored.
  letters += (status.st_mode & S_IWUSR) ? '-' : 'R';
  letters += (!name.empty() && name[0] == '.' && name != "." && name != "..") ? 'H' : '-';
  // stat follows links, so a link shows its target's type; devices, fifos and sockets get S.
  letters += (!regular && !directory) ? 'S' : '-';
  letters += regular ? 'A' : '-';
  letters += directory ? 'D' : '-';
  return letters;
}

}  // namespace

std::string GroupedDigits(std::int64_t value, const std::string& separator,
                          const std::string& grouping) {
  const bool negative = value < 0;
  // Negating in unsigned arithmetic keeps INT64_MIN: 0 - 2^63 wraps to 2^63, which no int64 can
  // hold.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  if (separator.empty() || grouping.empty()) return (negative ? "-" : "") + digits;
  // grouping as in localeconv(): sizes from the right; the last size repeats; CHAR_MAX or 0 ends.
  std::string result;
  std::size_t group_index = 0;
  int group_size = static_cast<unsigned char>(grouping[0]);
  int in_group = 0;
  for (std::size_t i = digits.size(); i-- > 0;) {
    // Trace 1234567 with "," and "\3": 7,6,5 fill a group, then the separator goes in before 4,
    // giving 1,234,567. With "\3\2" it gives 12,34,567. A size of 0 or at least 127 stops further
    // separators.
    if (group_size > 0 && group_size < 127 && in_group == group_size) {
      result.insert(0, separator);
      in_group = 0;
      // Past the last entry the index stays, so the last size repeats.
      if (group_index + 1 < grouping.size()) group_size = static_cast<unsigned char>(grouping[++group_index]);
    }
    result.insert(result.begin(), digits[i]);
    ++in_group;
  }
  return (negative ? "-" : "") + result;
}

std::string Int64ToGroupedText(std::int64_t value) {
  const lconv* conventions = std::localeconv();
  // Null fields from localeconv become "", which groups nothing.
  return GroupedDigits(value, conventions->thousands_sep ? conventions->thousands_sep : "",
                       conventions->grouping ? conventions->grouping : "");
}

bool FileExistsRetrying(const std::string& path) {
  if (path.empty()) return false;
  struct stat status {};
  int failures = 0;
  // errno is cleared first so each check reads only what this stat set.
  errno = 0;
  for (;;) {
    if (::stat(path.c_str(), &status) == 0) break;
    ++failures;
    // ENOENT and ENOTDIR end at once; other errors are retried.
    if (errno == ENOENT || errno == ENOTDIR || failures >= kExistsAttempts) return false;
    WaitWithMessages(kExistsPauseMs);
  }
  // A directory counts as not existing.
  bool exists = !S_ISDIR(status.st_mode);
  // The second look happens only when the first stat succeeded; a directory found after retries is
  // final.
  if (!exists && failures == 0) {
    WaitWithMessages(kDirectorySecondLookMs);
    if (::stat(path.c_str(), &status) == 0) exists = !S_ISDIR(status.st_mode);
  }
  return exists;
}

std::string FileDetails(const std::string& path) {
  struct stat status {};
  // A stat failure of any kind is reported as not existing.
  if (path.empty() || ::stat(path.c_str(), &status) != 0) {
    return path + " - File or Directory does not Exist";
  }
  return path + " -  Size=" + Int64ToGroupedText(static_cast<std::int64_t>(status.st_size)) +
         "  Date=" + FixedDate(status.st_mtime) + "  Attributes=" + AttributeLetters(path, status);
}

bool DeleteFileRetrying(const std::string& path) {
  // Returns true without unlinking when the path is absent or a directory.
  if (!FileExistsRetrying(path)) return true;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) ::chmod(path.c_str(), (status.st_mode & 07777) | S_IWUSR);
  int failures = 0;
  for (;;) {
    if (::unlink(path.c_str()) == 0) return true;
    // Kept because the sleep, the existence check and the message building can change errno.
    const int unlink_error = errno;
    CurrentClock().Sleep(kDeletePauseMs);
    ++failures;
    if (failures % kDeleteCheckEvery == 0 && !FileExistsRetrying(path)) return true;
    if (failures >= kDeleteAttempts) {
      errno = unlink_error;  // the reason is the failing deletion, not the existence check
      const std::string reason = LastSystemErrorText();
      if (!AskQuestion("Could not Delete " + path + "\r\nReason :" + reason +
                       "\r\nFile Details :-\r\n" + FileDetails(path) + "\r\nRetry")) {
        return false;
      }
      // The counter restarts, so a retry gets another full round before the next question.
      failures = 0;
    }
  }
}

}  // namespace util
