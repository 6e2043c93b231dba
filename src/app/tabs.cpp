// TForm1: choosing, showing and making current the tab slots.
#include "app/main_window.h"
#include "util/messages.h"
#include "util/text.h"

namespace app {

void TForm1::SetTabCaption(int slot, const std::string& caption) {
  tab_captions_[slot] = caption;
  TabLabel[slot].set_text(util::ReplaceSubstring(caption, "&&", "&", true));
}

void TForm1::SetHighlight(int slot, bool highlighted) {
  TabHighlighted[slot] = highlighted;
  Pango::AttrList attributes;
  if (highlighted) {
    auto bold = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
    attributes.insert(bold);
  }
  TabLabel[slot].set_attributes(attributes);
}

void TForm1::NewTab() {
  int target = 1;
  for (int n = 1; n <= kSlotCount; ++n) {
    if (!SlotShown(n)) {
      target = n;
      break;
    }
  }
  ShowSlot(target);
}

void TForm1::ShowSlot(int slot) {
  if (const int active = ActiveSlot(); active > 0) SetHighlight(active, false);
  switching_pages_ = true;
  TabSheet[slot].show();
  PageControl1.set_current_page(slot - 1);
  switching_pages_ = false;
  PageControl1Change();
}

void TForm1::ReopenClosedTab() {
  while (!closed_slots_.empty()) {
    const int slot = closed_slots_.back();
    closed_slots_.pop_back();
    if (!SlotShown(slot)) {
      ShowSlot(slot);
      return;
    }
  }
}

void TForm1::OpenInNewTab(const std::string& address) {
  if (address.empty()) return;
  NewTab();
  Edit1.get_entry()->set_text(address);
  Button1Click();
}

void TForm1::PageControl1Changing() {
  if (const int active = ActiveSlot(); active > 0) SetHighlight(active, false);
}

void TForm1::PageControl1Change() {
  const int n = ActiveSlot();
  if (n == 0 || !SlotShown(n)) return;
  CurrentBrowser = &CppWebBrowser(n);
  Edit1.get_entry()->set_text(TabUrl[n]);
  SetWindowCaption(TabTitle[n]);
  SetTabCaption(n, MakeTabCaption(TabTitle[n]));
  SetHighlight(n, true);
  Button1.grab_focus();
  if (TabScroll[n] >= 0) Button1Click();
  SessionChanged();
}

}  // namespace app

namespace app {

bool TForm1::CloseCurrentTab() {
  const int closing = ActiveSlot();
  int shown = 0;
  for (int n = 1; n <= kSlotCount; ++n) shown += SlotShown(n) ? 1 : 0;
  if (shown <= 1 || closing == 0) return false;

  // The tab that takes the closed one's place in the strip, or the last one.
  int next = 0;
  for (int n = closing + 1; n <= kSlotCount && next == 0; ++n) next = SlotShown(n) ? n : 0;
  for (int n = closing - 1; n >= 1 && next == 0; --n) next = SlotShown(n) ? n : 0;

  switching_pages_ = true;
  SetTabCaption(closing, "");
  PageControl1.set_current_page(next - 1);
  TabSheet[closing].hide();
  switching_pages_ = false;
  closed_slots_.push_back(closing);
  PageControl1Change();
  return true;
}

void TForm1::BitBtn1Click() {
  BitBtn2Click();
  CloseTabRequested = true;
  close();
}

void TForm1::BitBtn1ContextPopup() { NewTab(); }

void TForm1::PageControl1ContextPopup() {
  NewTab();
  CurrentBrowser->GoHome();
}

void TForm1::CloseRequestedBy(host::BrowserControl& sender) {
  const int n = SlotOf(sender);
  if (n == 0 || !SlotShown(n)) return;
  if (n == ActiveSlot()) {
    CloseCurrentTab();
    return;
  }
  SetTabCaption(n, "");
  switching_pages_ = true;
  TabSheet[n].hide();
  switching_pages_ = false;
  closed_slots_.push_back(n);
}

}  // namespace app
