// The session file: which file it is and whether this run may replace it, the saves made while
// the program runs (at most one a second, from what the tabs know), the close's save (which asks
// each shown page for its scroll position first), and a last save when the display goes away.
#pragma once

#include <sigc++/trackable.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window_timer.h"
#include "tools/session.h"
#include "tools/session_keeping.h"

namespace app {

class Tab;

// What a session is made of, as the window has it now.
struct SessionState {
  std::string address;          // the address box's text
  tools::SessionBounds bounds;  // the window's place and size
  std::vector<Tab*> shown;      // the shown tabs, lowest slot first
};

class SessionKeeper : public sigc::trackable {
 public:
  using StateReader = std::function<SessionState()>;
  // read_state gives the session as it is now.
  SessionKeeper(WindowTimer& save_timer, StateReader read_state);
  SessionKeeper(const SessionKeeper&) = delete;
  SessionKeeper& operator=(const SessionKeeper&) = delete;

  // Start-up: the session file (stale temporaries of a killed save are removed) and its text;
  // "" when there is none. A file that cannot be read is never replaced by this run.
  std::string Open(const std::string& file);
  const std::string& File() const { return file_; }
  // False when the session file could not be read at start-up: this run keeps it as it is.
  bool MayReplace() const { return may_replace_; }

  // A tab was opened, closed, navigated or switched: the session is saved soon, at most once a
  // second, so that a crash or a kill loses at most the last moment.
  void Changed();
  // Stops saving while running: the close writes the session itself.
  void StopSavingWhileRunning();

  // The close's save: each shown page is asked for its scroll position (the answers come
  // later), then the file is written and done runs. done also runs when there is nothing to
  // save.
  void SaveAtClose(std::function<void()> done);
  // Writes the session at once from what the tabs know, asking no page anything: for a display
  // that went away (read_state must then not use the display either).
  void SaveNow();

 private:
  struct CloseSave;
  void SaveWhileRunning();
  // Writes the state with the given scroll positions (one for each shown tab); false with the
  // reason otherwise.
  bool Write(const SessionState& state, const std::vector<int>& scrolls, std::string& error) const;
  void FinishCloseSave(CloseSave& save);

  WindowTimer& save_timer_;
  StateReader read_state_;
  std::string file_;
  bool may_replace_ = true;
  bool stopped_ = false;
  tools::SessionSaveSchedule schedule_;
};

}  // namespace app
