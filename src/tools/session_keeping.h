// Keeping the session file: whether it may be replaced at all, and when the running program
// saves it between the close's own saves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tools {

// Whether this run may replace the session file, decided once at start-up before it is read:
// an absent file may be made; an existing one only when it is a regular file of this user that
// can be read. A file that could not be read (or another user's) is never replaced, so its tabs
// are not lost. reason says why not.
struct SessionReplacement {
  bool allowed = true;
  std::string reason;
};
SessionReplacement MayReplaceSessionFile(const std::string& session_file);

// Saves of a changed session, at most one a second: the first change after a quiet time is
// saved at once, later ones are gathered into one save a second after the last save. Times are
// milliseconds of a steady clock, given by the caller, so the rule is free of timers.
class SessionSaveSchedule {
 public:
  explicit SessionSaveSchedule(std::int64_t interval_ms = 1000) : interval_ms_(interval_ms) {}

  // The session changed at now: the time at which to save (a timer then calls SaveDue), or
  // nothing when a save is already due at an earlier time.
  std::optional<std::int64_t> Changed(std::int64_t now);
  // The timer fired at now: true when the session should be saved now (the save is then
  // counted as made at now).
  bool SaveDue(std::int64_t now);
  // A save made by other means (the close's final save): nothing stays due.
  void Saved(std::int64_t now);
  bool pending() const { return due_.has_value(); }

 private:
  std::int64_t interval_ms_;
  std::optional<std::int64_t> last_save_;
  std::optional<std::int64_t> due_;
};

}  // namespace tools
