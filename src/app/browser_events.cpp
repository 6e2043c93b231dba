// The main window: the events that every tab raises, and the busy indicator.
#include "app/main_window.h"
#include "util/messages.h"
#include "util/text.h"
#include "util/url.h"

namespace app {

// An empty title means the address is read from the browser instead, and an address that is not a
// URL leaves the tab alone; a non-empty title updates only the title, so each call takes one of
// the two paths.
void MainWindow::UpdateTabInfo(Tab& tab, const std::string& title) {
  std::string url;
  if (title.empty()) {
    url = tab.Browser().LocationURL();
    if (!util::IsUrl(url)) return;
  }
  const bool current = &tab == current_;
  if (!url.empty()) {
    tab.SetUrl(url);
    if (current) ui_.AddressBox.get_entry()->set_text(url);
    if (tab.Title().empty()) CaptionFromPage(tab);  // an untitled page shows its address
  }
  if (!title.empty()) {
    tab.SetTitle(title);
    if (current) SetWindowCaption(title);
    tab.SetCaption(tools::TabCaptionFor(title));
  }
}

void MainWindow::TitleFromAddress(Tab& tab) {
  // The engine's error page has no title of its own: its address stands for it.
  if (tab.Url().empty()) return;
  tab.SetTitle(tab.Url());
  CaptionFromPage(tab);
  if (&tab == current_) SetWindowCaption(tab.Url());
}

void MainWindow::SetWindowCaption(const std::string& title) {
  set_title(kCaptionPrefix + title);
  util::SetApplicationTitle(title);
}

void MainWindow::OnStatusText(Tab&, const std::string& text) {
  // Clearing first keeps only the newest text on the status bar.
  ui_.StatusBar.remove_all_messages();
  ui_.StatusBar.push(text);
}

void MainWindow::OnTitleChange(Tab& tab, const std::string& title) {
  UpdateTabInfo(tab, title);
  RecordVisitIfWanted(tab.Browser(), title);
}

Tab* MainWindow::OnNewWindow(Tab&) {
  NewTab();
  ui_.GoButton.grab_focus();
  return current_;
}

void MainWindow::OnDocumentComplete(Tab& tab) {
  // Runs before TitleFromAddress so the tab already holds the address that stands in for the
  // missing title.
  UpdateTabInfo(tab, "");
  if (!tab.Browser().LoadError().empty()) TitleFromAddress(tab);
  queue_draw();
  timers_.ScrollRestoreTimer.Start();
  unattended_.PageCompleted();
  ObtainVoicesWhenIdle();  // the first page is in
}

void MainWindow::OnLoadProgress(Tab& tab, double progress) {
  if (&tab != current_) return;
  // Rounded to the nearest percent: 0.994 shows 99 %, while 0.995 rounds to 100 and leaves the
  // status bar empty.
  const int percent = static_cast<int>(progress * 100 + 0.5);
  ui_.StatusBar.remove_all_messages();
  if (percent < 100) ui_.StatusBar.push("Loading " + std::to_string(percent) + " %");
}

void MainWindow::UpdateBusyIndicator() {
  const bool busy = CurrentBrowser()->Busy();
  // The Stop button's sensitivity records the last state shown, so the clip restarts only when the
  // browser turns busy or idle.
  if (busy && !ui_.StopButton.get_sensitive()) {
    PlayAnimation("blink");
    ui_.StopButton.set_sensitive(true);
  } else if (!busy && ui_.StopButton.get_sensitive()) {
    PlayAnimation("unsure");
    ui_.StopButton.set_sensitive(false);
  }
}

void MainWindow::ApplySilent() {
  // Every tab takes the check box's state.
  for (auto& tab : tabs_) tab->Browser().SetSilent(ui_.SilentCheck.get_active());
  ui_.GoButton.grab_focus();
}

}  // namespace app
