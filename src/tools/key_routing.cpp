/*
 * Chooses a route by early returns: open windows and dialogs that take keys, and events that are
 * neither key presses nor wheel turns, keep normal dispatch before any key is looked at.
 */
#include "tools/key_routing.h"

#include "util/text.h"

namespace tools {

KeyRoute RouteKey(const KeyEventInfo& event) {
  if (event.text_display_visible || event.script_dialog_open) return KeyRoute::Leave;
  if (!(event.key_down || event.wheel) || event.prompt_visible) return KeyRoute::Leave;

  const bool enter = event.key_down && event.key == Key::Enter;
  bool as_character = !event.text_field_focused && enter &&
                      util::LowerCase(event.address_text).find(kEnterExemptDomain) ==
                          std::string::npos;
  const bool space = event.key_down && event.key == Key::Space;

  // Without button focus only F9, Space and an Enter outside text fields and off the exempt domain
  // are taken; a wheel event is left to normal dispatch.
  if (!event.button_focused) {
    if (event.key_down && event.key == Key::F9) return KeyRoute::StartStrings;
    if (space) {
      as_character = true;
    } else if (!as_character) {
      return KeyRoute::Leave;
    }
  } else if (event.key_down && (event.key == Key::Tab || event.key == Key::Escape || space)) {
    return KeyRoute::Leave;
  }
  return as_character ? KeyRoute::ForwardAsCharacter : KeyRoute::ForwardToPage;
}

}  // namespace tools
