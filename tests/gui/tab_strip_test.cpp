// The tab strip: every shown tab visible at once on rows of their own, clicks and right-clicks.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <string>
#include <vector>

#include "app/tab_strip.h"
#include "support/wait_until.h"
#include "support/widget_click.h"

namespace {

using testsupport::ClickAt;

// Number of slots the strip is built with; every slot number used below (1 to 40, and 5) is inside
// it.
constexpr int kSlots = 100;

// Runs the main loop until the tab's mapping is as wanted and nothing else is pending.
void SettleUntil(Gtk::Widget& tab, bool mapped) {
  // Mapped alone can pass before layout has placed the tab, so a mapped tab must also have a
  // non-negative x and the main context must be idle before geometry is read. A timeout records a
  // fatal failure in the caller's test.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        // When waiting for a tab to unmap, its position does not matter, so placed is forced true.
        const bool placed = !mapped || tab.get_allocation().get_x() >= 0;
        return tab.get_mapped() == mapped && placed && !g_main_context_pending(nullptr);
      },
      10000));
}

// A shown 1280-wide toplevel realizes and allocates the strip; that fixed width is what makes
// forty tabs wrap.
struct StripWindow {
  Gtk::Window window;
  app::TabStrip strip{kSlots};
  StripWindow() {
    window.set_default_size(1280, 200);
    window.add(strip);
    window.show_all();
  }
};

TEST(TabStrip, FortyTabsWrapOntoRowsWithEveryTabInsideAndNoneOverlapping) {
  StripWindow view;
  std::vector<int> shown;
  for (int slot = 1; slot <= 40; ++slot) {
    view.strip.SetShown(slot, true);
    // Every third slot (3, 6, 9 ...) gets a caption of 78 wide letters between spaces, the rest a
    // short one such as " Page 4 ", so rows fill quickly.
    view.strip.SetCaption(slot, slot % 3 ? " Page " + std::to_string(slot) + " "
                                         : " " + std::string(78, 'W') + " ");
    shown.push_back(slot);
  }
  // Slot 40 was added last, so its placement is taken as the end of layout.
  SettleUntil(view.strip.TabWidget(40), true);
  const Gtk::Allocation strip = view.strip.get_allocation();
  std::vector<Gdk::Rectangle> boxes;
  for (const int slot : shown) {
    Gtk::Widget& tab = view.strip.TabWidget(slot);
    ASSERT_TRUE(tab.get_mapped()) << slot;
    int x = 0, y = 0;
    // Tabs may sit inside nested rows, so each one is measured in the strip's own coordinates
    // before the bounds and overlap checks.
    tab.translate_coordinates(view.strip, 0, 0, x, y);
    const Gdk::Rectangle box(x, y, tab.get_allocated_width(), tab.get_allocated_height());
    EXPECT_GE(box.get_x(), 0) << slot;
    EXPECT_GE(box.get_y(), 0) << slot;
    EXPECT_LE(box.get_x() + box.get_width(), strip.get_width()) << slot;
    EXPECT_LE(box.get_y() + box.get_height(), strip.get_height()) << slot;
    // Each new box is checked against every earlier one, so all pairs are compared once.
    for (const auto& other : boxes) EXPECT_FALSE(box.intersects(other)) << slot;
    boxes.push_back(box);
  }
  // A last tab lower than the first proves the strip used more than one row.
  EXPECT_GT(boxes.back().get_y(), boxes.front().get_y()) << "the tabs did not wrap";
}

TEST(TabStrip, AClickChoosesItsTabAndARightClickAsksForANewTab) {
  StripWindow view;
  for (int slot : {1, 2, 5}) {
    view.strip.SetShown(slot, true);
    view.strip.SetCaption(slot, " Tab " + std::to_string(slot) + " ");
  }
  std::vector<int> chosen;
  int new_tabs = 0;
  view.strip.signal_chosen().connect([&](int slot) { chosen.push_back(slot); });
  view.strip.signal_new_tab_wanted().connect([&] { ++new_tabs; });
  // SetCurrent must not emit chosen; the check below expects only the clicked 5.
  view.strip.SetCurrent(1);  // marking is not a choice
  SettleUntil(view.strip.TabWidget(5), true);

  // Button 1 on slot 5 should emit chosen(5); button 3 on slot 2 should ask for a new tab and must
  // not choose 2.
  ClickAt(view.strip.TabWidget(5), view.strip, 1);
  ClickAt(view.strip.TabWidget(2), view.strip, 3);
  EXPECT_EQ(chosen, std::vector<int>{5});
  EXPECT_EQ(new_tabs, 1);
  EXPECT_EQ(view.strip.get_tooltip_text(), "Right-Click for New Tab");
}

TEST(TabStrip, AHiddenTabTakesNoPlaceAndIsNotCurrent) {
  StripWindow view;
  view.strip.SetShown(1, true);
  view.strip.SetShown(2, true);
  view.strip.SetCurrent(2);
  SettleUntil(view.strip.TabWidget(2), true);
  view.strip.SetShown(2, false);
  SettleUntil(view.strip.TabWidget(2), false);
  EXPECT_FALSE(view.strip.Shown(2));
  EXPECT_FALSE(view.strip.TabWidget(2).get_mapped());
  // Hiding the current tab also clears the strip's selection.
  EXPECT_TRUE(view.strip.get_selected_children().empty());
}

}  // namespace
