/*
 * Maps GDK key values to the few keys the routing tells apart: both Enter keys to Enter, Tab and
 * Shift+Tab (ISO_Left_Tab) to Tab, and every other value to Other.
 */
#include "app/key_filter.h"

#include <gdk/gdkkeysyms.h>

namespace app {

tools::Key KeyFromKeyval(unsigned keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      return tools::Key::Enter;
    case GDK_KEY_space:
      return tools::Key::Space;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
      return tools::Key::Tab;
    case GDK_KEY_Escape:
      return tools::Key::Escape;
    case GDK_KEY_F9:
      return tools::Key::F9;
    default:
      return tools::Key::Other;
  }
}

}  // namespace app
