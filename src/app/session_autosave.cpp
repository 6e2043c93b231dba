// TForm1: the session saved while the program runs, in the format the close writes, through the
// same atomic replacement. It is built from what the window knows (no page is asked anything),
// so saving never disturbs the current tab.
#include <glib.h>
#include <glibmm/main.h>

#include <algorithm>

#include "app/main_window.h"
#include "app/session.h"
#include "util/atomic_file.h"
#include "util/messages.h"

namespace app {
namespace {

std::int64_t NowMs() { return g_get_monotonic_time() / 1000; }

}  // namespace

void TForm1::SessionChanged() {
  if (session_autosave_stopped_ || SessionFile.empty() || !SessionMayBeReplaced) return;
  const std::int64_t now = NowMs();
  const std::optional<std::int64_t> due = session_schedule_.Changed(now);
  if (!due) return;  // a save is already coming
  session_save_.Stop();
  session_save_.SetInterval(static_cast<int>(std::max<std::int64_t>(*due - now, 0)));
  session_save_.OnTimer = [this] {
    session_save_.Stop();
    AutosaveSession();
  };
  session_save_.Start();
}

void TForm1::StopSessionAutosave() {
  session_autosave_stopped_ = true;
  session_save_.Stop();
}

void TForm1::AutosaveSession() {
  if (session_autosave_stopped_ || !session_schedule_.SaveDue(NowMs())) return;
  SessionBounds bounds;
  get_position(bounds.left, bounds.top);
  get_size(bounds.width, bounds.height);
  std::vector<SessionTab> tabs;
  for (int n = 1; n <= kSlotCount; ++n) {
    if (SlotShown(n)) tabs.push_back({n, TabUrl[n], TabTitle[n], std::max(TabScroll[n], 0)});
  }
  std::string error;
  const std::string text = BuildSessionText(Edit1.get_entry()->get_text(), bounds, tabs);
  if (!util::ReplaceFileAtomically(SessionFile, text, &error)) {
    // The close's own save shows its failure; this one only notes it.
    util::AppendToMessageLog("Could not Save " + SessionFile + "\r\n" + error);
  }
}

}  // namespace app
