// The slot rules of the tab strip: new tabs, closing, re-opening and moving round the strip.
#include <gtest/gtest.h>

#include "tools/tab_slots.h"

namespace {

using tools::kSlotCount;
using tools::TabSlots;

// Builds a strip with only the given slots shown.
TabSlots WithShown(std::initializer_list<int> slots) {
  TabSlots tabs;
  for (int slot : slots) tabs.Show(slot);
  return tabs;
}

// Slots are numbered 1 to kSlotCount. A new tab takes the lowest hidden slot, so a closed slot
// such as 57 or kSlotCount is the one reused when all the others are shown.
TEST(TabSlots, ANewTabTakesTheLowestHiddenSlotOrSlotOneWhenAllAreShown) {
  EXPECT_EQ(TabSlots().SlotForNewTab(), 1);
  EXPECT_EQ(WithShown({1, 2, 4}).SlotForNewTab(), 3);
  TabSlots all;
  for (int n = 1; n <= kSlotCount; ++n) all.Show(n);
  EXPECT_EQ(all.ShownCount(), kSlotCount);
  EXPECT_EQ(all.SlotForNewTab(), 1);
  all.Close(57);
  EXPECT_EQ(all.SlotForNewTab(), 57);
  all.Show(57);
  all.Close(kSlotCount);
  EXPECT_EQ(all.SlotForNewTab(), kSlotCount);
}

// The successor is the next shown slot above the closing one, else the nearest shown slot below
// it. It is 0 when the closing slot is the only one, is hidden, or lies outside 1 to kSlotCount.
TEST(TabSlots, ClosingMakesTheNextShownTabCurrentOrTheNearestBefore) {
  const struct {
    std::initializer_list<int> shown;
    int closing, successor;
  } cases[] = {
      {{1, 2, 3, 4}, 2, 3},  {{1, 3, 4}, 4, 3}, {{1, 50, 100}, 1, 50},
      {{1, 50, 100}, 100, 50}, {{7}, 7, 0},     // the only tab cannot close
      {{1, 2}, 5, 0},                           // a hidden slot has no successor
      {{1, 2}, 0, 0},        {{1, 2}, 101, 0},  // no slot at all
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithShown(c.shown).SuccessorOf(c.closing), c.successor) << c.closing;
  }
}

// Closed slots are remembered newest first. Slot 3 was shown again, so it is skipped and 4 comes
// back, then 2. Closing a slot that was never shown records nothing.
TEST(TabSlots, ReopeningBringsBackTheMostRecentlyClosedSlotStillHidden) {
  TabSlots tabs = WithShown({1, 2, 3, 4, 5});
  tabs.Close(2);
  tabs.Close(4);
  tabs.Close(3);
  tabs.Show(3);  // taken again by a new tab meanwhile
  EXPECT_EQ(tabs.TakeSlotToReopen(), 4);
  tabs.Show(4);
  EXPECT_EQ(tabs.TakeSlotToReopen(), 2);
  tabs.Show(2);
  EXPECT_EQ(tabs.TakeSlotToReopen(), 0);
  tabs.Close(9);  // never shown: nothing to remember
  EXPECT_EQ(tabs.TakeSlotToReopen(), 0);
  EXPECT_EQ(tabs.ShownSlots(), (std::vector<int>{1, 2, 3, 4, 5}));
}

// Steps move over shown slots only and wrap at both ends. A single shown slot steps to itself, and
// an empty strip gives 0.
TEST(TabSlots, StepsGoRoundTheStripOverTheShownSlotsOnly) {
  const TabSlots tabs = WithShown({1, 5, 100});
  EXPECT_EQ(tabs.StepShown(1, 1), 5);
  EXPECT_EQ(tabs.StepShown(5, 1), 100);
  EXPECT_EQ(tabs.StepShown(100, 1), 1);
  EXPECT_EQ(tabs.StepShown(1, -1), 100);
  EXPECT_EQ(tabs.StepShown(5, -1), 1);
  EXPECT_EQ(WithShown({42}).StepShown(42, 1), 42);
  EXPECT_EQ(TabSlots().StepShown(1, 1), 0);
}

// Show ignores numbers outside 1 to kSlotCount, so no count or lookup sees them.
TEST(TabSlots, NumbersOutsideTheSlotsAreNeverShown) {
  TabSlots tabs;
  for (int slot : {0, -1, 101, 1000}) {
    tabs.Show(slot);
    EXPECT_FALSE(tabs.Shown(slot)) << slot;
  }
  EXPECT_EQ(tabs.ShownCount(), 0);
}

// Addresses match without regard to case, and the last restored tab with that address wins: slot 4
// rather than slot 2. Otherwise the slot is the one a new tab would take, slot 3 here. When all
// 100 slots are full that is slot 1, and replaces_restored marks that its restored tab is given
// up.
TEST(TabSlots, TheStartPageOpensInTheRestoredTabAtItsAddressElseInTheSlotANewTabTakes) {
  const std::vector<tools::SessionTab> restored = {
      {1, "http://a.example/", "A", -1},   {2, "http://B.example/", "B", 10},
      {0, "http://c.example/", "bad", -1},  // no slot: not restored
      {4, "http://b.example/", "B", -1},   // the last tab at an address holds it
  };
  std::vector<tools::SessionTab> every_slot;
  for (int n = 1; n <= kSlotCount; ++n) every_slot.push_back({n, "http://full.example/", "", -1});
  const struct {
    std::vector<tools::SessionTab> tabs;
    std::string start;
    tools::StartPageSlot expected;
  } cases[] = {
      {{}, "http://a.example/", {1, false, false}},
      {restored, "HTTP://A.EXAMPLE/", {1, true, false}},
      {restored, "http://b.example/", {4, true, false}},
      {restored, "http://c.example/", {3, false, false}},  // the slot-less tab's address is new
      {{{100, "x", "", -1}}, "y", {1, false, false}},
      {every_slot, "http://full.example/", {100, true, false}},
      {every_slot, "http://other.example/", {1, false, true}},
  };
  for (const auto& c : cases) {
    const tools::StartPageSlot found = tools::FindStartPageSlot(c.tabs, c.start);
    EXPECT_EQ(found.slot, c.expected.slot) << c.start;
    EXPECT_EQ(found.restored_at_start, c.expected.restored_at_start) << c.start;
    EXPECT_EQ(found.replaces_restored, c.expected.replaces_restored) << c.start;
  }
}

}  // namespace
