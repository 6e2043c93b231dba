#include "app/session_keeper.h"

#include <glib.h>
#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>

#include "app/tab.h"
#include "util/atomic_file.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/text.h"

namespace app {
namespace {

// A page that does not answer within this time is saved at the top.
constexpr int kScrollAnswerWaitMs = 5000;

std::int64_t NowMs() { return g_get_monotonic_time() / 1000; }

// The scroll position in a page's answer: -1 for a page that is not an HTML document, 0 when
// there is no answer.
int ScrollFromAnswer(const std::optional<std::string>& answer) {
  if (!answer) return 0;
  if (*answer == "-1") return -1;
  return util::StrToIntDef(*answer, 0);
}

}  // namespace

// The close's save while the pages' answers come in.
struct SessionKeeper::CloseSave {
  SessionState state;
  std::vector<int> scrolls;  // one for each shown tab
  std::size_t waiting = 0;   // answers still to come
  std::function<void()> done;
  bool finished = false;
  sigc::connection deadline;
};

SessionKeeper::SessionKeeper(WindowTimer& save_timer, StateReader read_state)
    : save_timer_(save_timer), read_state_(std::move(read_state)) {
  save_timer_.OnTimer = [this] {
    save_timer_.Stop();
    SaveWhileRunning();
  };
}

std::string SessionKeeper::Open(const std::string& file) {
  file_ = file;
  util::RemoveStaleTemporaries(file_);  // left by a kill during a save
  may_replace_ = tools::MayReplaceSessionFile(file_).allowed;
  return util::ReadTextFile(file_);
}

void SessionKeeper::Changed() {
  if (stopped_ || file_.empty() || !may_replace_) return;
  const std::int64_t now = NowMs();
  const std::optional<std::int64_t> due = schedule_.Changed(now);
  if (!due) return;  // a save is already coming
  save_timer_.Stop();
  save_timer_.SetInterval(static_cast<int>(std::max<std::int64_t>(*due - now, 0)));
  save_timer_.Start();
}

void SessionKeeper::StopSavingWhileRunning() {
  stopped_ = true;
  save_timer_.Stop();
}

void SessionKeeper::SaveWhileRunning() {
  if (stopped_ || !schedule_.SaveDue(NowMs())) return;
  SaveNow();
}

void SessionKeeper::SaveNow() {
  if (file_.empty() || !may_replace_) return;
  const SessionState state = read_state_();
  std::vector<int> scrolls;
  // A position never read from the page comes back at the top.
  for (const Tab* tab : state.shown) scrolls.push_back(std::max(tab->SavedScroll(), 0));
  std::string error;
  if (!Write(state, scrolls, error)) {
    // The close's own save shows its failure; this one only notes it.
    util::AppendToMessageLog("Could not Save " + file_ + "\r\n" + error);
  }
}

bool SessionKeeper::Write(const SessionState& state, const std::vector<int>& scrolls,
                          std::string& error) const {
  std::vector<tools::SessionTab> tabs;
  for (std::size_t i = 0; i < state.shown.size(); ++i) {
    const Tab& tab = *state.shown[i];
    tabs.push_back({tab.Slot(), tab.Url(), tab.Title(), scrolls[i]});
  }
  return util::ReplaceFileAtomically(
      file_, tools::BuildSessionText(state.address, state.bounds, tabs), &error);
}

void SessionKeeper::SaveAtClose(std::function<void()> done) {
  StopSavingWhileRunning();
  // Empty only when closed before the start-up ran; a file this run could not read is kept.
  if (file_.empty() || !may_replace_) {
    done();
    return;
  }
  auto save = std::make_shared<CloseSave>();
  save->state = read_state_();
  save->scrolls.assign(save->state.shown.size(), 0);  // a page never loaded is at the top
  save->done = std::move(done);
  std::vector<std::size_t> asked;
  for (std::size_t i = 0; i < save->state.shown.size(); ++i) {
    if (!save->state.shown[i]->Browser().LocationURL().empty()) asked.push_back(i);
  }
  save->waiting = asked.size();
  if (save->waiting == 0) {
    FinishCloseSave(*save);
    return;
  }
  save->deadline = Glib::signal_timeout().connect(sigc::track_obj(
                                                      [this, save] {
                                                        FinishCloseSave(*save);
                                                        return false;
                                                      },
                                                      *this),
                                                  kScrollAnswerWaitMs);
  for (std::size_t i : asked) {
    save->state.shown[i]->Browser().RunScriptLater(
        tools::ScrollPositionScript(),
        sigc::track_obj(
            [this, save, i](const std::optional<std::string>& answer) {
              if (save->finished) return;
              save->scrolls[i] = ScrollFromAnswer(answer);
              if (--save->waiting == 0) FinishCloseSave(*save);
            },
            *this));
  }
}

void SessionKeeper::FinishCloseSave(CloseSave& save) {
  if (save.finished) return;
  save.finished = true;
  save.deadline.disconnect();
  std::string error;
  if (!Write(save.state, save.scrolls, error)) {
    util::ReportMessage("Could not Open " + file_ + "\r\n" + error);
  }
  save.done();
}

}  // namespace app
