/*
 * Decides whether the session file may be replaced, and schedules saves of a changed session.
 * MayReplaceSessionFile checks an existing file's type, owner and readability. SessionSaveSchedule
 * keeps the time of the last save and of the pending one; Changed, SaveDue and Saved move between
 * them using times given by the caller.
 */
#include "tools/session_keeping.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tools {

SessionReplacement MayReplaceSessionFile(const std::string& session_file) {
  struct stat status {};
  if (::stat(session_file.c_str(), &status) != 0) {
    // With no file yet, replacing it loses nothing, so it is allowed with an empty reason.
    if (errno == ENOENT) return {};
    return {false, std::strerror(errno)};
  }
  if (!S_ISREG(status.st_mode)) return {false, "it is not a file"};
  if (status.st_uid != ::geteuid()) return {false, "it belongs to another user"};
  // Opening only proves the file can be read; the descriptor is closed at once.
  const int fd = ::open(session_file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {false, std::strerror(errno)};
  ::close(fd);
  return {};
}

std::optional<std::int64_t> SessionSaveSchedule::Changed(std::int64_t now) {
  if (due_) return std::nullopt;
  // With the last save at 1000 and an interval of 1000, a change at 1500 is due at 2000, while one
  // at 2600 is due at once; with no save yet, the save is due at now.
  due_ = last_save_ ? std::max(now, *last_save_ + interval_ms_) : now;
  return due_;
}

bool SessionSaveSchedule::SaveDue(std::int64_t now) {
  // A timer that fires early, or with nothing due, leaves the schedule unchanged.
  if (!due_ || now < *due_) return false;
  due_.reset();
  last_save_ = now;
  return true;
}

void SessionSaveSchedule::Saved(std::int64_t now) {
  due_.reset();
  last_save_ = now;
}

}  // namespace tools
