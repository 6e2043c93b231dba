// TForm1: the events that every slot's browser raises, and the busy indicator.
#include "app/main_window.h"
#include "util/messages.h"
#include "util/text.h"
#include "util/url.h"

namespace app {

host::BrowserControl* TForm1::UpdateSlotInfo(host::BrowserControl& sender,
                                             const std::string& title) {
  std::string url;
  if (title.empty()) {
    url = sender.LocationURL();
    if (!util::IsUrl(url)) return &sender;
  }
  const int n = SlotOf(sender);
  if (n == 0) return &sender;
  if (!url.empty()) {
    TabUrl[n] = url;
    if (&sender == CurrentBrowser) Edit1.get_entry()->set_text(url);
  }
  if (!title.empty()) {
    TabTitle[n] = title;
    if (&sender == CurrentBrowser) SetWindowCaption(title);
    SetTabCaption(n, MakeTabCaption(title));
  }
  SessionChanged();
  return &sender;
}

std::string TForm1::MakeTabCaption(const std::string& title) {
  std::string caption = title;
  // Cut at 80 characters, never inside one.
  const char* text = caption.c_str();
  if (g_utf8_validate(text, static_cast<gssize>(caption.size()), nullptr) &&
      g_utf8_strlen(text, -1) > 80) {
    caption.resize(static_cast<std::size_t>(g_utf8_offset_to_pointer(text, 80) - text));
    caption += " ...";
  } else if (caption.size() > 80 && !g_utf8_validate(text, -1, nullptr)) {
    caption = caption.substr(0, 80) + " ...";
  }
  return " " + util::ReplaceSubstring(caption, "&", "&&", true) + " ";
}

void TForm1::SetWindowCaption(const std::string& title) {
  set_title(kCaptionPrefix + title);
  util::SetApplicationTitle(title);
}

void TForm1::CppWebBrowser1StatusTextChange(host::BrowserControl&, const std::string& text) {
  StatusBar1.remove_all_messages();
  StatusBar1.push(text);
}

void TForm1::CppWebBrowser1TitleChange(host::BrowserControl& sender, const std::string& title) {
  host::BrowserControl* browser = UpdateSlotInfo(sender, title);
  if (browser) RecordVisitIfWanted(*browser, title);
}

host::BrowserControl* TForm1::CppWebBrowser1NewWindow2(host::BrowserControl&) {
  NewTab();
  Button1.grab_focus();
  return CurrentBrowser;
}

void TForm1::CppWebBrowser1DocumentComplete(host::BrowserControl& sender, const std::string&) {
  UpdateSlotInfo(sender, "");
  queue_draw();
  Timer[6].Start();
  if (!SnapshotFile.empty() && !SnapshotInProgress) Timer[3].Start();
  if (PrintMode) Timer[4].Start();
}

void TForm1::CppWebBrowser1ProgressChange(host::BrowserControl& sender, double progress) {
  if (&sender != CurrentBrowser) return;
  const int percent = static_cast<int>(progress * 100 + 0.5);
  StatusBar1.remove_all_messages();
  if (percent < 100) StatusBar1.push("Loading " + std::to_string(percent) + " %");
}

void TForm1::Timer1Timer() {
  const bool busy = CurrentBrowser->Busy();
  if (busy && !BitBtn2.get_sensitive()) {
    PlayAnimation("blink");
    BitBtn2.set_sensitive(true);
  } else if (!busy && BitBtn2.get_sensitive()) {
    PlayAnimation("unsure");
    BitBtn2.set_sensitive(false);
  }
}

void TForm1::silentClick() {
  for (int n = 1; n <= kSlotCount; ++n) CppWebBrowser(n).SetSilent(silent.get_active());
  Button1.grab_focus();
}

}  // namespace app
