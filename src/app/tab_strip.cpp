/*
 * Builds one flow-box child per slot up front, each holding an ellipsized label, and afterwards
 * only shows or hides them. Slot n is entry n-1 of tabs_ and, since children are added in slot
 * order, child index n-1 in the box. A left click on a tab raises signal_chosen with its slot, and
 * a right click raises signal_new_tab_wanted. SetCurrent selects without reporting a choice, using
 * the marking_ flag.
 */
#include "app/tab_strip.h"

#include <gtkmm/cssprovider.h>

namespace app {
namespace {

constexpr const char* kStyle = R"(
  flowbox.tab-strip { padding: 1px 2px; border-top: 1px solid alpha(black, 0.2); }
  flowbox.tab-strip flowboxchild { padding: 2px 6px; margin: 1px; border-radius: 0 0 4px 4px;
                                   border: 1px solid alpha(black, 0.15); border-top-width: 0; }
  flowbox.tab-strip flowboxchild:selected { background: @theme_base_color;
                                            color: @theme_text_color;
                                            border-color: alpha(black, 0.35); }
)";

constexpr const char* kHint = "Right-Click for New Tab";
constexpr int kWidestTabChars = 30;

}  // namespace

TabStrip::TabStrip(int slot_count) {
  get_style_context()->add_class("tab-strip");
  auto css = Gtk::CssProvider::create();
  css->load_from_data(kStyle);
  get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  set_selection_mode(Gtk::SELECTION_SINGLE);
  set_activate_on_single_click(true);
  set_homogeneous(false);
  set_min_children_per_line(1);
  // Allowing as many children per line as there are slots lets every shown tab share one row when
  // the width allows; with homogeneous off, each tab is only as wide as its label.
  set_max_children_per_line(static_cast<guint>(slot_count));
  set_row_spacing(0);
  set_column_spacing(0);
  set_valign(Gtk::ALIGN_END);
  set_tooltip_text(kHint);
  set_can_focus(false);
  // Button presses must reach the strip for the right-click handler below.
  add_events(Gdk::BUTTON_PRESS_MASK);

  for (int slot = 1; slot <= slot_count; ++slot) {
    auto tab = std::make_unique<Tab>();
    tab->label.set_single_line_mode(true);
    tab->label.set_use_underline(false);
    // A caption wider than the window is shortened on screen rather than widening the window.
    // A long caption is shortened on screen (its whole text stays the tab's caption), so that
    // the tabs share their rows instead of taking one each.
    tab->label.set_ellipsize(Pango::ELLIPSIZE_END);
    tab->label.set_max_width_chars(kWidestTabChars);
    tab->child.add(tab->label);
    tab->child.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    tab->child.set_can_focus(false);
    tab->label.show();
    // With no_show_all, a show_all on an ancestor leaves hidden slots hidden; only SetShown
    // reveals a tab.
    tab->child.set_no_show_all(true);
    tab->child.hide();
    add(tab->child);
    tabs_.push_back(std::move(tab));
  }

  signal_child_activated().connect([this](Gtk::FlowBoxChild* child) {
    if (marking_ || !child) return;
    // get_index is zero-based and slots are one-based, so the third child reports slot 3.
    chosen_.emit(child->get_index() + 1);
  });
  signal_button_press_event().connect(
      [this](GdkEventButton* event) {
        // Only a single press of button 3 counts. The handler is connected before the default one,
        // and returning true keeps the flow box from handling that press itself.
        if (event->type != GDK_BUTTON_PRESS || event->button != 3) return false;
        new_tab_wanted_.emit();
        return true;
      },
      false);
}

void TabStrip::SetShown(int slot, bool shown) {
  Tab& tab = At(slot);
  if (shown) {
    tab.child.show();
  } else {
    // A tab is unselected before it is hidden, so no selection is left on an invisible child.
    if (tab.child.is_selected()) unselect_child(tab.child);
    tab.child.hide();
  }
}

bool TabStrip::Shown(int slot) const { return At(slot).child.get_visible(); }

void TabStrip::SetCaption(int slot, const std::string& caption) {
  Tab& tab = At(slot);
  tab.caption = caption;
  // The label is not parsed for mnemonics (underline use is off), so the text shows as given.
  tab.label.set_text(caption);
}

const std::string& TabStrip::Caption(int slot) const { return At(slot).caption; }

void TabStrip::SetCurrent(int slot) {
  marking_ = true;
  select_child(At(slot).child);
  marking_ = false;
}

void TabStrip::SetBold(int slot, bool bold) {
  // An empty attribute list clears any earlier bold, so one call both sets and removes it.
  Pango::AttrList attributes;
  if (bold) {
    auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
    attributes.insert(weight);
  }
  At(slot).label.set_attributes(attributes);
}

Gtk::Widget& TabStrip::TabWidget(int slot) { return At(slot).child; }

}  // namespace app
