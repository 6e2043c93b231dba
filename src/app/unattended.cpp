// MainWindow: the unattended snapshot and print requests of the command line. Both end the program
// by themselves: after the picture is saved or the page printed, or with a failure status and
// the reason on standard error when the page cannot be loaded, saved or printed, or when the
// run is still going long after its page should have been done.

#include <algorithm>
#include <iostream>

#include "app/main_window.h"
#include "tools/snapshot.h"
#include "util/text.h"

namespace app {
namespace {

// How long an unattended run may go on beyond its own delays.
constexpr int kUnattendedGraceMs = 120000;
constexpr int kPrintDelaysMs = 5000 + 1000;

}  // namespace

bool MainWindow::ReadUnattendedRequest(std::string& start) {
  const bool snapshot = !start.empty() && start[0] == '{';
  const bool print = !start.empty() && start[0] == '[';
  if (!snapshot && !print) return false;
  // Failed loads must be noted from the very first load on.
  CurrentBrowser()->WatchLoadErrors();
  int deadline_ms = kUnattendedGraceMs;
  if (snapshot) {
    first_page_ = util::ReplaceSubstring(first_page_.substr(1), "}", "", true);
    const tools::SnapshotRequest request = tools::ParseSnapshotRequest(first_page_);
    start = request.address;
    snapshot_width_ = request.area.width;
    snapshot_height_ = request.area.height;
    snapshot_left_ = request.area.left;
    snapshot_top_ = request.area.top;
    snapshot_file_ = request.file;
    // A delay of 0 or less: as soon as the page has loaded (the timer cannot run at 0).
    snapshot_when_loaded_ = request.delay_ms <= 0;
    timers_.SnapshotTimer.SetInterval(std::max(request.delay_ms, 1));
    deadline_ms += std::max(request.delay_ms, 0);
    if (snapshot_width_ > 0 && snapshot_height_ > 0) SizeBrowserForSnapshot();
  } else {
    first_page_ = util::ReplaceSubstring(first_page_.substr(1), "]", "", true);
    const tools::PrintRequest request = tools::ParsePrintRequest(first_page_);
    start = request.address;
    print_mode_ = true;
    printer_name_ = request.printer;  // an unknown name prints on the default printer
    deadline_ms += kPrintDelaysMs;
  }
  timers_.UnattendedDeadline.SetInterval(deadline_ms);
  timers_.UnattendedDeadline.OnTimer = [this] {
    timers_.UnattendedDeadline.Stop();
    FailUnattendedRun("The page was not done in time");
  };
  timers_.UnattendedDeadline.Start();
  // A request that can never be carried out ends now rather than at the deadline.
  const bool script_address = util::StartsWithNoCase(util::Trim(start), "javascript:");
  const char* impossible = start.empty()                       ? "No address was given"
                           : snapshot && snapshot_file_.empty() ? "No file was given for the image"
                           : script_address ? "A javascript: address loads no page"
                                            : nullptr;
  if (impossible) {
    Glib::signal_idle().connect_once([this, impossible] { FailUnattendedRun(impossible); });
  }
  return true;
}

void MainWindow::FailUnattendedRun(const std::string& reason) {
  timers_.UnattendedDeadline.Stop();
  timers_.SnapshotTimer.Stop();
  timers_.PrintTimer.Stop();
  std::cerr << "kxbrowser: " << util::ReplaceSubstring(reason, "\r\n", ": ", true) << std::endl;
  exit_status_ = 1;
  close();  // the session is saved as on any close
}

}  // namespace app
