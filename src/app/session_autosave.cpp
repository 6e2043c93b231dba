// MainWindow: the session saved while the program runs, in the format the close writes, through
// the same atomic replacement. It is built from what the tabs know (no page is asked anything),
// so saving never disturbs the current tab.
#include <glib.h>
#include <sigc++/adaptors/hide.h>

#include <algorithm>

#include "app/main_window.h"
#include "tools/session.h"
#include "util/atomic_file.h"
#include "util/messages.h"

namespace app {
namespace {

std::int64_t NowMs() { return g_get_monotonic_time() / 1000; }

}  // namespace

void MainWindow::ConnectSessionAutosave(Tab& tab) {
  // After the window's own handlers, so the tab already holds its new address and title.
  tab.signal_title().connect(
      sigc::hide(sigc::hide(sigc::mem_fun(*this, &MainWindow::SessionChanged))));
  tab.signal_document_complete().connect(
      sigc::hide(sigc::mem_fun(*this, &MainWindow::SessionChanged)));
}

void MainWindow::SessionChanged() {
  if (session_autosave_stopped_ || session_file_.empty() || !session_may_be_replaced_) return;
  const std::int64_t now = NowMs();
  const std::optional<std::int64_t> due = session_schedule_.Changed(now);
  if (!due) return;  // a save is already coming
  WindowTimer& timer = timers_.SessionSaveTimer;
  timer.Stop();
  timer.SetInterval(static_cast<int>(std::max<std::int64_t>(*due - now, 0)));
  timer.OnTimer = [this] {
    timers_.SessionSaveTimer.Stop();
    AutosaveSession();
  };
  timer.Start();
}

void MainWindow::StopSessionAutosave() {
  session_autosave_stopped_ = true;
  timers_.SessionSaveTimer.Stop();
}

void MainWindow::AutosaveSession() {
  if (session_autosave_stopped_ || !session_schedule_.SaveDue(NowMs())) return;
  tools::SessionBounds bounds;
  get_position(bounds.left, bounds.top);
  get_size(bounds.width, bounds.height);
  std::vector<tools::SessionTab> tabs;
  for (int n : slots_.ShownSlots()) {
    const Tab& tab = TabAt(n);
    tabs.push_back({n, tab.Url(), tab.Title(), std::max(tab.SavedScroll(), 0)});
  }
  std::string error;
  const std::string text = tools::BuildSessionText(ui_.AddressBox.get_entry()->get_text(), bounds, tabs);
  if (!util::ReplaceFileAtomically(session_file_, text, &error)) {
    // The close's own save shows its failure; this one only notes it.
    util::AppendToMessageLog("Could not Save " + session_file_ + "\r\n" + error);
  }
}

}  // namespace app
