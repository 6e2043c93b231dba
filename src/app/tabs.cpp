// The main window: choosing, showing, closing and making current the tab slots.
#include "app/main_window.h"
#include "util/messages.h"
#include "util/text.h"
#include "util/url.h"

namespace app {

void MainWindow::NewTab() { ShowSlot(slots_.SlotForNewTab()); }

// Invalid slots are ignored. The flag is raised only around the page change; OnTabChanged is then
// called explicitly, once.
void MainWindow::ShowSlot(int slot) {
  if (!tools::TabSlots::Valid(slot)) return;
  // The old tab is unhighlighted before the switch, so only the new current tab ends up bold.
  if (const int active = ActiveSlot(); active > 0) TabAt(active).SetHighlight(false);
  switching_pages_ = true;
  ShowTabPage(slot);
  ui_.Pages.set_current_page(slot - 1);
  switching_pages_ = false;
  OnTabChanged();
}

void MainWindow::ReopenClosedTab() {
  if (const int slot = slots_.TakeSlotToReopen(); slot > 0) ShowSlot(slot);
}

void MainWindow::OpenInNewTab(const std::string& address) {
  if (address.empty()) return;
  NewTab();
  // The address is put in the new current tab's address box and loaded as if typed there.
  ui_.AddressBox.get_entry()->set_text(address);
  GoToTypedAddress();
  KeepAddressUntilCommit(CurrentTab());
}

void MainWindow::KeepAddressUntilCommit(Tab& opened) {
  // This applies only when the tab has no address yet and the browser already reports a URL-like
  // location; that location then becomes the tab's address.
  if (opened.Url().empty() && util::IsUrl(opened.Browser().LocationURL())) {
    opened.SetUrl(opened.Browser().LocationURL());
  }
}

void MainWindow::OnTabChanging() {
  if (const int active = ActiveSlot(); active > 0) TabAt(active).SetHighlight(false);
}

void MainWindow::OnTabChanged() {
  const int n = ActiveSlot();
  // 0 means no tab is active.
  if (n == 0 || !SlotShown(n)) return;
  Tab& tab = TabAt(n);
  current_ = &tab;
  ui_.AddressBox.get_entry()->set_text(tab.Url());
  SetWindowCaption(tab.Title());
  CaptionFromPage(tab);
  tab.SetHighlight(true);
  ui_.GoButton.grab_focus();
  // A pending scroll position loads the tab's address again, which was just put in the address
  // box.
  if (tab.SavedScroll() >= 0) GoToTypedAddress();
  session_.Changed();
}

bool MainWindow::CloseCurrentTab() {
  const int closing = ActiveSlot();
  const int next = slots_.SuccessorOf(closing);  // the tab that takes its place in the strip
  // With no successor (0), nothing closes and false is returned.
  if (next == 0) return false;

  switching_pages_ = true;
  // The successor becomes the current page before the closing page is hidden, so the hidden page
  // is never the current one.
  TabAt(closing).SetCaption("");
  ui_.Pages.set_current_page(next - 1);
  HideTabPage(closing);
  switching_pages_ = false;
  OnTabChanged();
  return true;
}

void MainWindow::CloseTabOrProgram() {
  StopLoading();
  close_tab_requested_ = true;
  close();
}

void MainWindow::ReopenLowestClosedTab() { NewTab(); }

void MainWindow::NewTabOnHomePage() {
  NewTab();
  CurrentBrowser()->GoHome();
}

void MainWindow::CloseRequestedBy(Tab& tab) {
  const int n = tab.Slot();
  if (!SlotShown(n)) return;
  // The active tab closes through CloseCurrentTab so that a successor takes over. Any other tab is
  // only hidden, and the current page stays as it is.
  if (n == ActiveSlot()) {
    CloseCurrentTab();
    return;
  }
  tab.SetCaption("");
  switching_pages_ = true;
  HideTabPage(n);
  switching_pages_ = false;
}

void MainWindow::MoveToShownTab(int step) {
  const int active = ActiveSlot();
  const int n = slots_.StepShown(active, step);
  // Nothing changes when StepShown gives 0 or the active slot itself; otherwise the page index is
  // n-1.
  if (n > 0 && n != active) ui_.Pages.set_current_page(n - 1);
}

}  // namespace app
