// Keyboard shortcuts that users bring from other browsers, on top of the window's own keys.
#pragma once

#include <gdk/gdk.h>

namespace app {

enum class Shortcut {
  None,
  FocusAddress,          // Ctrl+L, Alt+D, F6
  NewTab,                // Ctrl+T
  CloseTab,              // Ctrl+W
  ReopenClosedTab,       // Ctrl+Shift+T
  NextTab,               // Ctrl+Tab, Ctrl+Page Down
  PreviousTab,           // Ctrl+Shift+Tab, Ctrl+Page Up
  Reload,                // F5, Ctrl+R
  ReloadBypassingCache,  // Ctrl+F5, Ctrl+Shift+R
  Back,                  // Alt+Left
  Forward,               // Alt+Right
  FindInPage,            // Ctrl+F
  ZoomIn,                // Ctrl+Plus, Ctrl+=
  ZoomOut,               // Ctrl+Minus
  ZoomReset,             // Ctrl+0
  StopLoading,           // Esc, when the page has the focus and is loading
};

// The shortcut for a key press; only Ctrl, Alt and Shift are looked at.
Shortcut ShortcutFor(unsigned keyval, GdkModifierType state);

}  // namespace app
