// The main window's key rerouting: before normal dispatch, a key press or wheel event of the
// window may go to the current page instead, and F9 asks for the strings pick list. The decision
// is plain logic (tools/key_routing.h); this class gathers what it looks at and carries it out.
#pragma once

#include <gdk/gdk.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <functional>
#include <vector>

#include "app/key_filter.h"
#include "host/browser_control.h"

namespace app {

class KeyRouter : public sigc::trackable {
 public:
  // The window's controls the routing tells apart.
  struct Controls {
    Gtk::Entry* address = nullptr;            // the address box's text field
    Gtk::Widget* pick_list = nullptr;         // the strings pick list: a text field too
    std::vector<const Gtk::Widget*> buttons;  // the toolbar's bitmap buttons
  };
  // current: the browser of the current tab, asked at every event (nullptr: none yet).
  KeyRouter(Gtk::Window& window, Controls controls,
            std::function<host::BrowserControl*()> current);

  // The program's own dialogs: while the input prompt or the text display window is on screen,
  // keys are not rerouted. Either may be nullptr.
  void SetDialogs(const Gtk::Window* prompt, const Gtk::Window* text_display);
  // Takes the window's key presses and wheel events before normal dispatch. first sees each key
  // press before the routing (the shortcuts); true from it consumes the key.
  void Connect(std::function<bool(GdkEventKey* event)> first);

  // Routes one key press or wheel event of the window and says what was done with it.
  KeyRoute Route(GdkEvent* event);
  // Delivers a copy of the event to the current page.
  void DeliverToPage(GdkEvent* event);
  // A key press and release of keyval, delivered to the window as the keyboard would.
  void SendKeyToFocus(unsigned keyval);

  // F9 outside the toolbar's buttons: the strings pick list is wanted.
  sigc::signal<void()>& signal_strings_wanted() { return strings_wanted_; }

 private:
  bool ButtonFocused() const;
  bool TextFieldFocused() const;

  Gtk::Window& window_;
  Controls controls_;
  std::function<host::BrowserControl*()> current_;
  const Gtk::Window* prompt_ = nullptr;
  const Gtk::Window* text_display_ = nullptr;
  sigc::signal<void()> strings_wanted_;
};

}  // namespace app
