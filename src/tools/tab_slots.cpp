/*
 * Implements the tab-slot rules over an array of shown flags indexed 1 … 100 and a stack of closed
 * slot numbers. Show and Close change the flags; Close also pushes onto the stack that
 * TakeSlotToReopen pops. The queries scan the flags in slot order. FindStartPageSlot replays
 * restored tabs into a fresh TabSlots to choose where the start page goes, and TabCaptionFor
 * formats a title for a tab.
 */
#include "tools/tab_slots.h"

#include <glib.h>

#include "util/text.h"

namespace tools {

std::string TabCaptionFor(const std::string& title) {
  std::string caption = title;
  // Cut at 80 characters, never inside one.
  const char* text = caption.c_str();
  // Valid UTF-8 is counted in characters, so a 100-character title keeps 80 characters followed by
  // " ...".
  if (g_utf8_validate(text, static_cast<gssize>(caption.size()), nullptr) &&
      g_utf8_strlen(text, -1) > 80) {
    caption.resize(static_cast<std::size_t>(g_utf8_offset_to_pointer(text, 80) - text));
    caption += " ...";
  } else if (caption.size() > 80 && !g_utf8_validate(text, -1, nullptr)) {
    caption = caption.substr(0, 80) + " ...";
  }
  // The ampersands are doubled after the cut, so a caption can pass 80 characters by its doubled
  // "&"s.
  return " " + util::ReplaceSubstring(caption, "&", "&&", true) + " ";
}

int TabSlots::ShownCount() const {
  int count = 0;
  for (int n = 1; n <= kSlotCount; ++n) count += Shown(n) ? 1 : 0;
  return count;
}

std::vector<int> TabSlots::ShownSlots() const {
  std::vector<int> slots;
  for (int n = 1; n <= kSlotCount; ++n) {
    if (Shown(n)) slots.push_back(n);
  }
  return slots;
}

void TabSlots::Show(int slot) {
  if (Valid(slot)) shown_[static_cast<std::size_t>(slot)] = true;
}

void TabSlots::Close(int slot) {
  // Closing a hidden or invalid slot does nothing and is not remembered.
  if (!Shown(slot)) return;
  shown_[static_cast<std::size_t>(slot)] = false;
  closed_.push_back(slot);
}

int TabSlots::SlotForNewTab() const {
  for (int n = 1; n <= kSlotCount; ++n) {
    if (!Shown(n)) return n;
  }
  return 1;
}

int TabSlots::SuccessorOf(int closing) const {
  // With slots 3, 7 and 9 shown, closing 7 gives 9 and closing 9 gives 7.
  if (!Shown(closing) || ShownCount() <= 1) return 0;
  for (int n = closing + 1; n <= kSlotCount; ++n) {
    if (Shown(n)) return n;
  }
  for (int n = closing - 1; n >= 1; --n) {
    if (Shown(n)) return n;
  }
  return 0;
}

int TabSlots::TakeSlotToReopen() {
  while (!closed_.empty()) {
    const int slot = closed_.back();
    closed_.pop_back();
    // Entries whose slot has been shown again since it closed are thrown away while popping.
    if (!Shown(slot)) return slot;
  }
  return 0;
}

int TabSlots::StepShown(int from, int step) const {
  for (int i = 1; i <= kSlotCount; ++i) {
    // The double modulo keeps negative steps in range: from slot 1 with step -1, slot 100 is tried
    // first. The hundredth try lands back on from, so a lone shown slot returns itself.
    const int n = ((from - 1 + step * i) % kSlotCount + kSlotCount) % kSlotCount + 1;
    if (Shown(n)) return n;
  }
  return 0;
}

StartPageSlot FindStartPageSlot(const std::vector<SessionTab>& restored, const std::string& start) {
  TabSlots slots;
  StartPageSlot found;
  for (const SessionTab& tab : restored) {
    if (!TabSlots::Valid(tab.slot)) continue;
    slots.Show(tab.slot);
    // A later match overwrites an earlier one, so the last restored tab at the start address wins.
    if (util::EqualsNoCase(tab.url, start)) {
      found.slot = tab.slot;
      found.restored_at_start = true;
    }
  }
  if (found.restored_at_start) return found;
  found.slot = slots.SlotForNewTab();
  // SlotForNewTab returns a shown slot (slot 1) only when every slot is shown, so this flag marks
  // exactly that case.
  found.replaces_restored = slots.Shown(found.slot);
  return found;
}

}  // namespace tools
