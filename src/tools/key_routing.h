// Where a key or wheel event of the main window goes before normal dispatch: arrow, page and wheel
// events reach the page while a toolbar button has the focus, Enter and Space reach the page as
// typed characters, and F9 starts the strings tool. The program's own dialogs and the page's
// script dialogs get their keys as typed.
#pragma once

#include <string>

namespace tools {

enum class KeyRoute {
  Leave,               // normal dispatch
  ForwardToPage,       // delivered to the current page instead
  ForwardAsCharacter,  // delivered to the current page as a typed character
  StartStrings,        // consumed; starts the strings pick list
};

// The keys the routing tells apart; every other key is Other.
enum class Key {
  Other,
  Enter,   // Return or the keypad's Enter
  Space,
  Tab,     // Tab or Shift+Tab
  Escape,
  F9,
};

struct KeyEventInfo {
  bool text_display_visible = false;  // the text display window is on screen
  bool prompt_visible = false;        // the input prompt is on screen
  bool script_dialog_open = false;    // the current page shows its own alert, confirm or prompt
  bool key_down = false;              // a key press
  bool wheel = false;                 // a mouse-wheel event
  Key key = Key::Other;               // the key of a key press
  bool text_field_focused = false;    // address box, pick list or text display area has the focus
  bool button_focused = false;        // one of the toolbar's bitmap buttons has the focus
  std::string address_text;           // the address box's text
};

// The site whose pages handle Enter themselves.
inline constexpr const char* kEnterExemptDomain = "facebook.com";

KeyRoute RouteKey(const KeyEventInfo& event);

}  // namespace tools
