// The strip of tabs below the pages: one tab per shown slot, wrapping onto as many rows as the
// tabs need, so that every shown tab is visible and can be clicked at once.
#pragma once

#include <gtkmm/flowbox.h>
#include <gtkmm/flowboxchild.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>
#include <vector>

namespace app {

class TabStrip : public Gtk::FlowBox {
 public:
  // Slots are numbered 1 ... slot_count; every tab starts hidden.
  explicit TabStrip(int slot_count);

  void SetShown(int slot, bool shown);
  bool Shown(int slot) const;
  // The tab's text, shown as given.
  void SetCaption(int slot, const std::string& caption);
  const std::string& Caption(int slot) const;
  // The current tab: marked, without raising signal_chosen.
  void SetCurrent(int slot);
  void SetBold(int slot, bool bold);
  // The tab's widget, for tests and for placing things beside it.
  Gtk::Widget& TabWidget(int slot);

  // A tab was clicked (or activated from the keyboard): its slot.
  sigc::signal<void(int)>& signal_chosen() { return chosen_; }
  // A right-click anywhere on the strip.
  sigc::signal<void()>& signal_new_tab_wanted() { return new_tab_wanted_; }

 private:
  struct Tab {
    Gtk::FlowBoxChild child;
    Gtk::Label label;
    std::string caption;
  };
  Tab& At(int slot) { return *tabs_.at(static_cast<std::size_t>(slot - 1)); }
  const Tab& At(int slot) const { return *tabs_.at(static_cast<std::size_t>(slot - 1)); }

  std::vector<std::unique_ptr<Tab>> tabs_;
  sigc::signal<void(int)> chosen_;
  sigc::signal<void()> new_tab_wanted_;
  bool marking_ = false;  // SetCurrent is selecting: not the user's choice
};

}  // namespace app
