// The unattended snapshot and print run.
#include "app/unattended_run.h"

#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <iostream>

#include "app/page_capture.h"
#include "util/phase_trace.h"
#include "util/text.h"

namespace app {
namespace {

// How long an unattended run may go on beyond its own delays.
constexpr int kGraceMs = 120000;
constexpr int kPrintDelaysMs = 5000 + 1000;
// A page laid out anew at its own scroll size settles this long before its picture is taken.
constexpr int kSnapshotSettleMs = 250;
// While a page that is to be taken as soon as it has loaded still loads, it is looked at again.
constexpr int kLoadPollMs = 20;

}  // namespace

UnattendedRun::UnattendedRun(Window window) : window_(std::move(window)) {
  snapshot_timer_.SetInterval(5000);
  snapshot_timer_.OnTimer = [this] { OnSnapshotDue(); };
  print_timer_.SetInterval(5000);
  print_timer_.OnTimer = [this] { OnPrintDue(); };
  deadline_.OnTimer = [this] {
    deadline_.Stop();
    Fail("The page was not done in time");
  };
}

std::optional<std::string> UnattendedRun::Begin(std::string& start) {
  const std::optional<tools::UnattendedRequest> request = tools::ReadUnattendedRequest(start);
  if (!request) return std::nullopt;
  // Failed loads must be noted from the very first load on.
  Browser().WatchLoadErrors();
  start = request->Address();
  int deadline_ms = kGraceMs;
  if (request->snapshot) {
    area_ = request->picture.area;
    sizes_page_ = request->LaysOutAtPictureSize();
    file_ = request->picture.file;
    // A delay of 0 or less: as soon as the page has loaded (the timer cannot run at 0).
    when_loaded_ = request->picture.delay_ms <= 0;
    snapshot_timer_.SetInterval(std::max(request->picture.delay_ms, 1));
    deadline_ms += std::max(request->picture.delay_ms, 0);
  } else {
    print_mode_ = true;
    printer_ = request->print.printer;  // an unknown name prints on the default printer
    deadline_ms += kPrintDelaysMs;
  }
  deadline_.SetInterval(deadline_ms);
  deadline_.Start();
  // A request that can never be carried out ends now rather than at the deadline.
  if (!request->problem.empty()) {
    Glib::signal_idle().connect_once(
        sigc::track_obj([this, problem = request->problem] { Fail(problem); }, *this));
  }
  return request->fields;
}

void UnattendedRun::SizePage() {
  if (sizes_page_) Browser().SetLayoutSize(area_.width, area_.height);
}

void UnattendedRun::PageCompleted() {
  util::TracePhase("page completed");
  if (!file_.empty() && !in_progress_) snapshot_timer_.Start();
  // A picture waiting for the load to end is taken as soon as it has ended, not at the next look.
  if (waiting_for_load_ && !Browser().Busy()) snapshot_timer_.SetInterval(1);
  if (print_mode_) print_timer_.Start();
}

void UnattendedRun::OnSnapshotDue() {
  snapshot_timer_.Stop();
  util::TracePhase("snapshot due");
  if (window_.closed()) return;  // the run has ended already
  // From here on, further completion events of the page must not start another snapshot.
  in_progress_ = true;
  waiting_for_load_ = false;
  if (!print_mode_) {
    // Taken as soon as the page has loaded: while it still loads, look again when the engine
    // reports the load's end, or shortly.
    if (when_loaded_ && Browser().Busy()) {
      waiting_for_load_ = true;
      snapshot_timer_.SetInterval(kLoadPollMs);
      snapshot_timer_.Start();
      return;
    }
    if (const std::string failure = Browser().LoadError(); !failure.empty()) {
      Fail("The page could not be loaded: " + failure);
      return;
    }
    if (area_.width == 0 || area_.height == 0) {
      const tools::SnapshotArea page = PageScrollSize(Browser());
      area_.width = page.width;
      area_.height = page.height;
      Browser().SetLayoutSize(area_.width, area_.height);
      // The page settles at its new size before its picture is taken.
      Glib::signal_timeout().connect_once(sigc::track_obj([this] { Finish(); }, *this),
                                          kSnapshotSettleMs);
      return;
    }
  }
  Finish();
}

void UnattendedRun::Finish() {
  if (window_.closed()) return;  // a failure or the user closed the window meanwhile
  if (!print_mode_) {
    std::string error;
    if (!CapturePage(Browser(), area_, file_, &error)) {
      Fail(error);
      return;
    }
    util::TracePhase("image written");
  }
  deadline_.Stop();
  window_.close();
}

void UnattendedRun::OnPrintDue() {
  print_timer_.Stop();
  if (const std::string failure = Browser().LoadError(); !failure.empty()) {
    Fail("The page could not be loaded: " + failure);
    return;
  }
  std::string error;
  if (!Browser().PrintPage(printer_, error)) {
    Fail("The page could not be printed: " + error);
    return;
  }
  snapshot_timer_.SetInterval(1000);
  snapshot_timer_.Start();
}

void UnattendedRun::Fail(const std::string& reason) {
  deadline_.Stop();
  snapshot_timer_.Stop();
  print_timer_.Stop();
  std::cerr << "kxbrowser: " << util::ReplaceSubstring(reason, "\r\n", ": ", true) << std::endl;
  exit_status_ = 1;
  window_.close();  // the session is saved as on any close
}

}  // namespace app
