/*
 * Turns a key press into a Shortcut by looking it up in a table, then carries that shortcut out in
 * the window. ShortcutFor lowers the key value and maps ISO_Left_Tab to Tab. It reduces the
 * modifier state to the Ctrl, Alt and Shift bits and returns the binding that matches all four
 * exactly. Other modifier bits are ignored, but an extra Ctrl, Alt or Shift makes a key match
 * nothing. RunShortcut returns true when it handled the key and false when the key stays
 * unhandled.
 */
#include "app/shortcuts.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "app/find_bar.h"
#include "app/main_window.h"

namespace app {
namespace {

// Each zoom-in multiplies the current zoom by this and each zoom-out divides by it: 1.0 becomes
// 1.1, then 1.21.
constexpr double kZoomStep = 1.1;
// The bounds for the clamp in RunShortcut: zooming in from 4.8 gives 5.28, which is set as 5.0.
constexpr double kZoomMin = 0.3, kZoomMax = 5.0;

struct Binding {
  unsigned keyval;
  bool ctrl, alt, shift;
  Shortcut shortcut;
};

// No two entries share a key and the same three modifier flags, so the first match is the only
// one. Letter keys are listed in lower case to match the lowered key value.
constexpr Binding kBindings[] = {
    {GDK_KEY_l, true, false, false, Shortcut::FocusAddress},
    {GDK_KEY_d, false, true, false, Shortcut::FocusAddress},
    {GDK_KEY_F6, false, false, false, Shortcut::FocusAddress},
    {GDK_KEY_t, true, false, false, Shortcut::NewTab},
    {GDK_KEY_w, true, false, false, Shortcut::CloseTab},
    {GDK_KEY_t, true, false, true, Shortcut::ReopenClosedTab},
    {GDK_KEY_Tab, true, false, false, Shortcut::NextTab},
    {GDK_KEY_Page_Down, true, false, false, Shortcut::NextTab},
    {GDK_KEY_Tab, true, false, true, Shortcut::PreviousTab},
    {GDK_KEY_Page_Up, true, false, false, Shortcut::PreviousTab},
    {GDK_KEY_F5, false, false, false, Shortcut::Reload},
    {GDK_KEY_r, true, false, false, Shortcut::Reload},
    {GDK_KEY_F5, true, false, false, Shortcut::ReloadBypassingCache},
    {GDK_KEY_r, true, false, true, Shortcut::ReloadBypassingCache},
    {GDK_KEY_Left, false, true, false, Shortcut::Back},
    {GDK_KEY_Right, false, true, false, Shortcut::Forward},
    {GDK_KEY_f, true, false, false, Shortcut::FindInPage},
    {GDK_KEY_plus, true, false, false, Shortcut::ZoomIn},
    {GDK_KEY_plus, true, false, true, Shortcut::ZoomIn},
    {GDK_KEY_equal, true, false, false, Shortcut::ZoomIn},
    {GDK_KEY_KP_Add, true, false, false, Shortcut::ZoomIn},
    {GDK_KEY_minus, true, false, false, Shortcut::ZoomOut},
    {GDK_KEY_KP_Subtract, true, false, false, Shortcut::ZoomOut},
    {GDK_KEY_0, true, false, false, Shortcut::ZoomReset},
    {GDK_KEY_KP_0, true, false, false, Shortcut::ZoomReset},
    {GDK_KEY_Escape, false, false, false, Shortcut::StopLoading},
};

}  // namespace

Shortcut ShortcutFor(unsigned keyval, GdkModifierType state) {
  // Letters count in either case; Shift+Tab arrives as ISO_Left_Tab.
  keyval = gdk_keyval_to_lower(keyval);
  // Shift+Tab still carries the Shift bit, so after this mapping it matches the Tab entry with
  // shift, which is PreviousTab.
  if (keyval == GDK_KEY_ISO_Left_Tab) keyval = GDK_KEY_Tab;
  // Only these three bits are read, so Caps Lock or Num Lock being on does not stop a match.
  const bool ctrl = state & GDK_CONTROL_MASK, alt = state & GDK_MOD1_MASK,
             shift = state & GDK_SHIFT_MASK;
  for (const Binding& binding : kBindings) {
    if (binding.keyval == keyval && binding.ctrl == ctrl && binding.alt == alt &&
        binding.shift == shift) {
      return binding.shortcut;
    }
  }
  return Shortcut::None;
}

bool MainWindow::RunShortcut(unsigned keyval, GdkModifierType state) {
  const Shortcut shortcut = ShortcutFor(keyval, state);
  switch (shortcut) {
    case Shortcut::None:
      return false;
    case Shortcut::FocusAddress:
      ui_.AddressBox.get_entry()->grab_focus();
      // Selects the whole text, so what is typed next replaces the address.
      ui_.AddressBox.get_entry()->select_region(0, -1);
      return true;
    case Shortcut::NewTab:
      NewTabOnHomePage();
      ui_.AddressBox.get_entry()->grab_focus();  // what is typed next is the new tab's address
      return true;
    case Shortcut::CloseTab:
      CloseTabOrProgram();
      return true;
    case Shortcut::ReopenClosedTab:
      ReopenClosedTab();
      return true;
    case Shortcut::NextTab:
    case Shortcut::PreviousTab:
      // +1 moves to the next shown tab and -1 to the previous one.
      MoveToShownTab(shortcut == Shortcut::NextTab ? 1 : -1);
      return true;
    case Shortcut::Reload:
    case Shortcut::ReloadBypassingCache:
      CurrentBrowser()->Reload(shortcut == Shortcut::ReloadBypassingCache);
      return true;
    case Shortcut::Back:
      GoBack();
      return true;
    case Shortcut::Forward:
      GoForward();
      return true;
    case Shortcut::FindInPage:
      lookup_.OpenFindBar();
      return true;
    case Shortcut::ZoomIn:
    case Shortcut::ZoomOut:
    case Shortcut::ZoomReset: {
      // The new zoom is computed from the current page's zoom; reset ignores it and sets 1.0.
      const double zoom = shortcut == Shortcut::ZoomReset ? 1.0
                          : shortcut == Shortcut::ZoomIn  ? CurrentBrowser()->Zoom() * kZoomStep
                                                          : CurrentBrowser()->Zoom() / kZoomStep;
      CurrentBrowser()->SetZoom(std::clamp(zoom, kZoomMin, kZoomMax));
      return true;
    }
    case Shortcut::StopLoading: {
      const Gtk::Widget* focus = get_focus();
      // Escape is taken only when the focus is the page widget or lies inside it and the page is
      // loading. Otherwise false is returned, so Escape in the address box or find bar is left to
      // them. A null focus counts as not focused.
      const bool page_focused =
          focus && (focus == &CurrentBrowser()->Widget() || focus->is_ancestor(CurrentBrowser()->Widget()));
      if (!page_focused || !CurrentBrowser()->Busy()) return false;
      CurrentBrowser()->Stop();
      return true;
    }
  }
  // Reached only for a value outside the listed enumerators.
  return false;
}

}  // namespace app
