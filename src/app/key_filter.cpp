#include "app/key_filter.h"

#include <gdk/gdkkeysyms.h>

#include "util/text.h"

namespace app {

KeyRoute RouteKey(const KeyEventInfo& event) {
  if (event.text_display_visible) return KeyRoute::Leave;
  if (!(event.key_down || event.wheel) || event.prompt_visible) return KeyRoute::Leave;

  const bool enter =
      event.key_down && (event.keyval == GDK_KEY_Return || event.keyval == GDK_KEY_KP_Enter);
  bool as_character = !event.text_field_focused && enter &&
                      util::LowerCase(event.address_text).find(kEnterExemptDomain) ==
                          std::string::npos;
  const bool space = event.key_down && event.keyval == GDK_KEY_space;

  if (!event.button_focused) {
    if (event.key_down && event.keyval == GDK_KEY_F9) return KeyRoute::StartStrings;
    if (space) {
      as_character = true;
    } else if (!as_character) {
      return KeyRoute::Leave;
    }
  } else if (event.key_down && (event.keyval == GDK_KEY_Tab || event.keyval == GDK_KEY_ISO_Left_Tab ||
                                event.keyval == GDK_KEY_Escape || space)) {
    return KeyRoute::Leave;
  }
  return as_character ? KeyRoute::ForwardAsCharacter : KeyRoute::ForwardToPage;
}

}  // namespace app
