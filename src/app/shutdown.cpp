// MainWindow: closing the window and saving the session, and the scroll position restored after
// a load.
#include <glibmm/main.h>
#include <sigc++/adaptors/hide.h>
#include <sigc++/adaptors/track_obj.h>

#include "app/main_window.h"
#include "tools/session.h"
#include "util/phase_trace.h"
#include "util/text.h"

namespace app {
namespace {

constexpr int kClosePauseMs = 75;

// Runs next after a pause that lets the window settle and the closing clip play; at once in an
// unattended run, which nobody watches.
void AfterClosePause(bool unattended, sigc::trackable& owner, std::function<void()> next) {
  if (unattended) {
    next();
    return;
  }
  Glib::signal_timeout().connect_once(sigc::track_obj(std::move(next), owner), kClosePauseMs);
}

}  // namespace

void MainWindow::RequestClose() {
  Glib::signal_idle().connect_once(sigc::track_obj([this] { BeginClose(); }, *this));
}

bool MainWindow::BeginClose() {
  if (closing_) return true;  // already on its way
  if (close_tab_requested_ && CloseCurrentTab()) {
    close_tab_requested_ = false;
    return false;
  }
  if (!ConfirmCloseWithDownloads()) {  // the user keeps the downloads running
    close_tab_requested_ = false;
    return false;
  }
  if (closing_) return true;  // closed meanwhile, while the question was on screen
  closing_ = true;
  util::TracePhase("close");
  CurrentBrowser()->Stop();
  session_.StopSavingWhileRunning();  // the close writes the session once, below
  PlayAnimation("rolly");
  unmaximize();
  deiconify();
  AfterClosePause(unattended_run_, *this, [this] { SaveSessionAndHide(); });
  return true;
}

void MainWindow::SaveSessionAndHide() {
  // Slot 1's page on display, quietly: making it current must not load a restored page now.
  if (SlotShown(1)) {
    switching_pages_ = true;
    ui_.Pages.set_current_page(0);
    switching_pages_ = false;
  }
  session_.SaveAtClose([this] {
    util::TracePhase("session written");
    AfterClosePause(unattended_run_, *this, [this] {
      closed_ = true;
      hide();
      closed_signal_.emit();  // the program ends
    });
  });
}

SessionState MainWindow::CurrentSessionState() {
  if (!display_lost_) {
    get_position(known_bounds_.left, known_bounds_.top);
    get_size(known_bounds_.width, known_bounds_.height);
  }
  SessionState state{ui_.AddressBox.get_entry()->get_text(), known_bounds_, {}};
  for (int n : slots_.ShownSlots()) state.shown.push_back(&TabAt(n));
  return state;
}

void MainWindow::ConnectSessionAutosave(Tab& tab) {
  // After the window's own handlers, so the tab already holds its new address and title.
  tab.signal_title().connect(sigc::hide(sigc::hide(sigc::mem_fun(session_, &SessionKeeper::Changed))));
  tab.signal_document_complete().connect(sigc::hide(sigc::mem_fun(session_, &SessionKeeper::Changed)));
}

void MainWindow::SaveSessionAtDisplayLoss() {
  display_lost_ = true;
  if (!closed_) session_.SaveNow();
}

void MainWindow::RestoreScrollPosition() {
  timers_.ScrollRestoreTimer.Stop();
  if (!current_ || current_->SavedScroll() < 0) return;
  Tab& tab = *current_;
  if (tab.Browser().LocationURL().empty()) return;  // never loaded anything
  // The answer comes later; the position is forgotten once it was set in an HTML document.
  tab.Browser().RunScriptLater(
      tools::ScrollPositionScript(tab.SavedScroll()),
      sigc::track_obj(
          [&tab](const std::optional<std::string>& answer) {
            if (answer && *answer != "-1") tab.SetSavedScroll(-1);
          },
          *this));
}

}  // namespace app
