// MainWindow: closing the window, saving the session, and the background timers.
#include <sigc++/adaptors/track_obj.h>

#include <iostream>

#include "app/main_window.h"
#include "tools/session.h"
#include "util/atomic_file.h"
#include "util/messages.h"
#include "util/phase_trace.h"
#include "util/text.h"
#include "util/wait.h"

namespace app {
namespace {

constexpr int kClosePauseMs = 75;

// The page's scroll position: "-1" when it is not an HTML document, else the root's scrollTop.
// Restoring sets it first.
std::string ScrollScript(int restore_to) {
  const std::string set =
      restore_to >= 0 ? "e.scrollTop=" + std::to_string(restore_to) + ";" : std::string();
  return "(function(){if(!(document instanceof HTMLDocument))return '-1';"
         "var e=document.scrollingElement||document.documentElement;if(!e)return '-1';" +
         set + "return String(Math.round(e.scrollTop));})()";
}

}  // namespace

bool MainWindow::QueryClose() {
  if (close_tab_requested_ && CloseCurrentTab()) {
    close_tab_requested_ = false;
    return false;
  }
  if (!ConfirmCloseWithDownloads()) {  // the user keeps the downloads running
    close_tab_requested_ = false;
    return false;
  }
  util::TracePhase("close");
  CurrentBrowser()->Stop();
  StopSessionAutosave();  // the session is written below, once
  PlayAnimation("rolly");
  unmaximize();
  deiconify();
  // The pauses let the un-maximise settle and the closing clip play: nobody watches an
  // unattended run.
  if (!unattended_run_) util::WaitWithMessages(kClosePauseMs);
  // Slot 1's page on display, quietly: making it current must not load a restored page now.
  if (SlotShown(1)) {
    switching_pages_ = true;
    ui_.Pages.set_current_page(0);
    switching_pages_ = false;
  }
  // Empty only when closed before the start-up ran; a file this run could not read is kept.
  if (!session_file_.empty() && session_may_be_replaced_) {
    const std::string text = BuildSession();
    util::TracePhase("session built");
    std::string error;
    if (!util::ReplaceFileAtomically(session_file_, text, &error)) {
      util::ReportMessage("Could not Open " + session_file_ + "\r\n" + error);
    }
  }
  util::TracePhase("session written");
  if (!unattended_run_) util::WaitWithMessages(kClosePauseMs);
  closed_ = true;
  return true;
}

std::string MainWindow::BuildSession() {
  tools::SessionBounds bounds;
  get_position(bounds.left, bounds.top);
  get_size(bounds.width, bounds.height);
  std::vector<tools::SessionTab> tabs;
  for (int n : slots_.ShownSlots()) {
    Tab& tab = TabAt(n);
    tabs.push_back({n, tab.Url(), tab.Title(), PageScrollPosition(tab)});
  }
  return tools::BuildSessionText(ui_.AddressBox.get_entry()->get_text(), bounds, tabs);
}

int MainWindow::PageScrollPosition(Tab& tab) {
  host::BrowserControl& browser = tab.Browser();
  if (browser.LocationURL().empty()) return 0;  // never loaded anything
  const std::optional<std::string> answer = browser.RunScript(ScrollScript(-1));
  if (!answer) return 0;
  const int position = util::StrToIntDef(*answer, 0);
  if (position == -1 && *answer == "-1") return -1;  // not an HTML document
  return position;
}

void MainWindow::RestoreScrollPosition() {
  timers_.ScrollRestoreTimer.Stop();
  if (!current_ || current_->SavedScroll() < 0) return;
  Tab& tab = *current_;
  if (tab.Browser().LocationURL().empty()) return;  // never loaded anything
  // The answer comes later; the position is forgotten once it was set in an HTML document.
  tab.Browser().RunScriptLater(
      ScrollScript(tab.SavedScroll()),
      sigc::track_obj(
          [&tab](const std::optional<std::string>& answer) {
            if (answer && *answer != "-1") tab.SetSavedScroll(-1);
          },
          *this));
}

}  // namespace app
