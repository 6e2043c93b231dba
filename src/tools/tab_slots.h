// The rules of the window's 100 numbered tab slots: which slots are shown, which slot a new tab
// takes, which tab becomes current when one closes, and which closed tab comes back. Plain logic;
// the window keeps its widgets in step with it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/session.h"

namespace tools {

inline constexpr int kSlotCount = 100;

// A page title as a tab caption: cut to 80 characters with " ..." (never inside a character),
// "&" doubled as the strip's captions write it, a space either side.
std::string TabCaptionFor(const std::string& title);

class TabSlots {
 public:
  // True for a slot number 1 … 100.
  static bool Valid(int slot) { return slot >= 1 && slot <= kSlotCount; }

  bool Shown(int slot) const { return Valid(slot) && shown_[static_cast<std::size_t>(slot)]; }
  int ShownCount() const;
  std::vector<int> ShownSlots() const;

  // Shows a slot; nothing for a number that is no slot.
  void Show(int slot);
  // Hides a shown slot and remembers it as closed most recently.
  void Close(int slot);

  // The slot a new tab takes: the lowest hidden one, or slot 1 when every slot is shown.
  int SlotForNewTab() const;
  // The tab that becomes current when `closing` closes: the next shown one after it, else the
  // nearest shown one before it; 0 when it is the only one shown (it cannot close then).
  int SuccessorOf(int closing) const;
  // The most recently closed slot that is still hidden, taken off the closed list; 0 when none.
  int TakeSlotToReopen();
  // The shown slot `step` places (1 next, -1 previous) away from `from`, round the strip;
  // `from` itself when it is the only one shown, 0 when none is.
  int StepShown(int from, int step) const;

 private:
  std::array<bool, kSlotCount + 1> shown_{};  // index 0 unused
  std::vector<int> closed_;                   // most recently closed last
};

// Where the start page opens once the session's tabs are restored.
struct StartPageSlot {
  int slot = 1;
  // The last restored tab already at the start address (letter case aside) holds the page;
  // otherwise it opens as a new tab in the slot a new tab takes then.
  bool restored_at_start = false;
  // Every slot holds a restored tab and none is at the start address: the new tab is slot 1's.
  bool replaces_restored = false;
};
StartPageSlot FindStartPageSlot(const std::vector<SessionTab>& restored, const std::string& start);

}  // namespace tools
