// The unattended run of a "{…}" snapshot or "[…]" print start address: it waits for the page,
// takes its picture or prints it, and closes the window, which ends the program. A page that
// cannot be loaded, saved or printed, or a run still going long after its page should have been
// done, ends it with a failure status and the reason on standard error.
#pragma once

#include <sigc++/trackable.h>

#include <functional>
#include <optional>
#include <string>

#include "app/window_timer.h"
#include "host/browser_control.h"
#include "tools/snapshot.h"

namespace app {

class UnattendedRun : public sigc::trackable {
 public:
  // What the run needs of its window.
  struct Window {
    std::function<host::BrowserControl&()> current_browser;
    std::function<void()> close;  // closes the window; the session is saved as on any close
    std::function<bool()> closed;  // the window has agreed to close
  };
  explicit UnattendedRun(Window window);
  UnattendedRun(const UnattendedRun&) = delete;
  UnattendedRun& operator=(const UnattendedRun&) = delete;

  // Start-up: when the start address is a snapshot or print request, replaces it by the page's
  // address, starts the run and returns the request's fields (the window's first page); nothing
  // otherwise.
  std::optional<std::string> Begin(std::string& start);
  // Lays the current page out at the picture's size when the request gives one, so that it loads
  // at the size it is taken at.
  void SizePage();
  // A page has finished loading: the snapshot or the print is due after its delay.
  void PageCompleted();
  void OnSnapshotDue();  // snapshot (or the end of a print run) due: take it, then close
  void Finish();  // the picture taken (none for a print run), then close
  void OnPrintDue();      // print without a dialog
  // Ends a run that cannot finish: the reason on standard error, the window closed, and the
  // process ends with a failure status.
  void Fail(const std::string& reason);

  const std::string& File() const { return file_; }
  const tools::SnapshotArea& Area() const { return area_; }
  // A snapshot request with a delay of 0 or less waits for the page to finish loading.
  bool WhenLoaded() const { return when_loaded_; }
  int ExitStatus() const { return exit_status_; }  // 1 after the run failed

  WindowTimer& SnapshotTimer() { return snapshot_timer_; }
  WindowTimer& PrintTimer() { return print_timer_; }
  WindowTimer& Deadline() { return deadline_; }  // ends a run still going after its deadline

 private:
  host::BrowserControl& Browser() { return window_.current_browser(); }

  Window window_;
  std::string file_;
  tools::SnapshotArea area_;
  bool sizes_page_ = false;  // the page is laid out at the picture's size from its first load
  bool when_loaded_ = false;
  bool print_mode_ = false;
  bool in_progress_ = false;  // further completed loads start no other snapshot
  bool waiting_for_load_ = false;  // the picture is due but the page still loads
  std::string printer_;
  int exit_status_ = 0;
  WindowTimer snapshot_timer_;
  WindowTimer print_timer_;
  WindowTimer deadline_;
};

}  // namespace app
