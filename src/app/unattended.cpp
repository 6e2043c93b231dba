// TForm1: the unattended snapshot and print requests of the command line. Both end the program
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

bool TForm1::ReadUnattendedRequest(std::string& start) {
  const bool snapshot = !start.empty() && start[0] == '{';
  const bool print = !start.empty() && start[0] == '[';
  if (!snapshot && !print) return false;
  // Failed loads must be noted from the very first load on.
  CurrentBrowser->WatchLoadErrors();
  int deadline_ms = kUnattendedGraceMs;
  if (snapshot) {
    FirstPage = util::ReplaceSubstring(FirstPage.substr(1), "}", "", true);
    const tools::SnapshotRequest request = tools::ParseSnapshotRequest(FirstPage);
    start = request.address;
    SnapshotWidth = request.area.width;
    SnapshotHeight = request.area.height;
    SnapshotLeft = request.area.left;
    SnapshotTop = request.area.top;
    SnapshotFile = request.file;
    // A delay of 0 or less: as soon as the page has loaded (the timer cannot run at 0).
    SnapshotWhenLoaded = request.delay_ms <= 0;
    Timer[3].SetInterval(std::max(request.delay_ms, 1));
    deadline_ms += std::max(request.delay_ms, 0);
    if (SnapshotWidth > 0 && SnapshotHeight > 0) SizeBrowserForSnapshot();
  } else {
    FirstPage = util::ReplaceSubstring(FirstPage.substr(1), "]", "", true);
    const tools::PrintRequest request = tools::ParsePrintRequest(FirstPage);
    start = request.address;
    PrintMode = true;
    PrinterName = request.printer;  // an unknown name prints on the default printer
    deadline_ms += kPrintDelaysMs;
  }
  UnattendedDeadline.SetInterval(deadline_ms);
  UnattendedDeadline.OnTimer = [this] {
    UnattendedDeadline.Stop();
    FailUnattendedRun("The page was not done in time");
  };
  UnattendedDeadline.Start();
  // A request that can never be carried out ends now rather than at the deadline.
  const bool script_address = util::StartsWithNoCase(util::Trim(start), "javascript:");
  const char* impossible = start.empty()                       ? "No address was given"
                           : snapshot && SnapshotFile.empty() ? "No file was given for the image"
                           : script_address ? "A javascript: address loads no page"
                                            : nullptr;
  if (impossible) {
    Glib::signal_idle().connect_once([this, impossible] { FailUnattendedRun(impossible); });
  }
  return true;
}

void TForm1::FailUnattendedRun(const std::string& reason) {
  UnattendedDeadline.Stop();
  Timer[3].Stop();
  Timer[4].Stop();
  std::cerr << "kxbrowser: " << util::ReplaceSubstring(reason, "\r\n", ": ", true) << std::endl;
  ExitStatus = 1;
  close();  // the session is saved as on any close
}

}  // namespace app
