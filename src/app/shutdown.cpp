// TForm1: closing the window, saving the session, and the background timers.
#include <iostream>

#include "app/main_window.h"
#include "tools/session.h"
#include "util/atomic_file.h"
#include "util/messages.h"
#include "util/text.h"
#include "util/wait.h"

namespace app {
namespace {

constexpr int kClosePauseMs = 75;
constexpr int kSnapshotSettleMs = 250;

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

bool TForm1::FormCloseQuery() {
  if (CloseTabRequested && CloseCurrentTab()) {
    CloseTabRequested = false;
    return false;
  }
  if (!ConfirmCloseWithDownloads()) {  // downloads.cpp: the user keeps the downloads running
    CloseTabRequested = false;
    return false;
  }
  CurrentBrowser->Stop();
  PlayAnimation("rolly");
  unmaximize();
  deiconify();
  util::WaitWithMessages(kClosePauseMs);
  // Slot 1's page on display, quietly: making it current must not load a restored page now.
  if (SlotShown(1)) {
    switching_pages_ = true;
    PageControl1.set_current_page(0);
    switching_pages_ = false;
  }
  if (!SessionFile.empty()) {  // empty only when closed before the start-up ran
    const std::string text = BuildSession();
    std::string error;
    if (!util::ReplaceFileAtomically(SessionFile, text, &error)) {
      util::ReportMessage("Could not Open " + SessionFile + "\r\n" + error);
    }
  }
  util::WaitWithMessages(kClosePauseMs);
  return true;
}

std::string TForm1::BuildSession() {
  tools::SessionBounds bounds;
  get_position(bounds.left, bounds.top);
  get_size(bounds.width, bounds.height);
  std::vector<tools::SessionTab> tabs;
  for (int n = 1; n <= kSlotCount; ++n) {
    if (!SlotShown(n)) continue;
    CurrentBrowser = &CppWebBrowser(n);
    tabs.push_back({n, TabUrl[n], TabTitle[n], PageScrollPosition(false)});
  }
  return tools::BuildSessionText(Edit1.get_entry()->get_text(), bounds, tabs);
}

int TForm1::PageScrollPosition(bool restore) {
  host::BrowserControl& browser = *CurrentBrowser;
  if (browser.LocationURL().empty()) return 0;  // never loaded anything
  const int slot = SlotOf(browser);
  int wanted = -1;
  if (restore) {
    if (slot == 0 || TabScroll[slot] < 0) return -1;
    wanted = TabScroll[slot];
  }
  const std::optional<std::string> answer = browser.RunScript(ScrollScript(wanted));
  if (!answer) return 0;
  const int position = util::StrToIntDef(*answer, 0);
  if (position == -1 && *answer == "-1") return -1;  // not an HTML document: nothing changes
  if (restore) {
    TabScroll[slot] = -1;
    return wanted;
  }
  return position;
}

void TForm1::Timer6Timer() {
  Timer[6].Stop();
  const int slot = SlotOf(*CurrentBrowser);
  if (slot > 0 && TabScroll[slot] >= 0) PageScrollPosition(true);
}

void TForm1::Timer3Timer() {
  Timer[3].Stop();
  // From here on, further completion events of the page must not start another snapshot.
  SnapshotInProgress = true;
  if (!PrintMode) {
    // Wait for the page as long as it loads when asked to take it as soon as it has loaded.
    while (SnapshotWhenLoaded && CurrentBrowser->Busy()) util::WaitWithMessages(20);
    if (const std::string failure = CurrentBrowser->LoadError(); !failure.empty()) {
      FailUnattendedRun("The page could not be loaded: " + failure);
      return;
    }
    if (SnapshotWidth == 0 || SnapshotHeight == 0) {
      ReadPageScrollSize();
      SnapshotWidth = PageScrollWidth;
      SnapshotHeight = PageScrollHeight;
      SizeBrowserForSnapshot();
      util::WaitWithMessages(kSnapshotSettleMs);
    }
  }
  std::string error;
  const bool taken = TakeSnapshot(&error);  // the program ends next: no further snapshot
  if (!taken) {
    FailUnattendedRun(error);
    return;
  }
  UnattendedDeadline.Stop();
  close();
}

void TForm1::Timer4Timer() {
  Timer[4].Stop();
  if (const std::string failure = CurrentBrowser->LoadError(); !failure.empty()) {
    FailUnattendedRun("The page could not be loaded: " + failure);
    return;
  }
  std::string error;
  if (!CurrentBrowser->PrintPage(PrinterName, error)) {
    FailUnattendedRun("The page could not be printed: " + error);
    return;
  }
  Timer[3].SetInterval(1000);
  Timer[3].Start();
}

}  // namespace app
