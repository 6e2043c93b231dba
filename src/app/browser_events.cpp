// The main window: the events that every tab raises, and the busy indicator.
#include "app/main_window.h"
#include "util/messages.h"
#include "util/text.h"
#include "util/url.h"

namespace app {

void MainWindow::UpdateTabInfo(Tab& tab, const std::string& title) {
  std::string url;
  if (title.empty()) {
    url = tab.Browser().LocationURL();
    if (!util::IsUrl(url)) return;
  }
  const bool current = &tab == current_;
  if (!url.empty()) {
    tab.SetUrl(url);
    if (current) AddressBox.get_entry()->set_text(url);
  }
  if (!title.empty()) {
    tab.SetTitle(title);
    if (current) SetWindowCaption(title);
    tab.SetCaption(tools::TabCaptionFor(title));
  }
}

void MainWindow::SetWindowCaption(const std::string& title) {
  set_title(kCaptionPrefix + title);
  util::SetApplicationTitle(title);
}

void MainWindow::OnStatusText(Tab&, const std::string& text) {
  StatusBar.remove_all_messages();
  StatusBar.push(text);
}

void MainWindow::OnTitleChange(Tab& tab, const std::string& title) {
  UpdateTabInfo(tab, title);
  RecordVisitIfWanted(tab.Browser(), title);
}

Tab* MainWindow::OnNewWindow(Tab&) {
  NewTab();
  GoButton.grab_focus();
  return current_;
}

void MainWindow::OnDocumentComplete(Tab& tab) {
  UpdateTabInfo(tab, "");
  queue_draw();
  ScrollRestoreTimer.Start();
  if (!SnapshotFile.empty() && !SnapshotInProgress) SnapshotTimer.Start();
  if (PrintMode) PrintTimer.Start();
}

void MainWindow::OnLoadProgress(Tab& tab, double progress) {
  if (&tab != current_) return;
  const int percent = static_cast<int>(progress * 100 + 0.5);
  StatusBar.remove_all_messages();
  if (percent < 100) StatusBar.push("Loading " + std::to_string(percent) + " %");
}

void MainWindow::UpdateBusyIndicator() {
  const bool busy = CurrentBrowser()->Busy();
  if (busy && !StopButton.get_sensitive()) {
    PlayAnimation("blink");
    StopButton.set_sensitive(true);
  } else if (!busy && StopButton.get_sensitive()) {
    PlayAnimation("unsure");
    StopButton.set_sensitive(false);
  }
}

void MainWindow::ApplySilent() {
  for (auto& tab : tabs_) tab->Browser().SetSilent(SilentCheck.get_active());
  GoButton.grab_focus();
}

}  // namespace app
