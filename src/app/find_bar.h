// The find bar: searches the text of the current page with the engine's find controller. A text
// entry (every change searches again, Enter goes to the next match and Shift+Enter to the
// previous one), next and previous buttons, "Match Case", the number of matches, and a close
// button; Esc closes the bar. It lives under the pages, above the status bar.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>

#include "host/browser_control.h"

namespace app {

// The text shown for a number of matches of a non-empty search.
std::string MatchCountText(unsigned matches);

class FindBar : public Gtk::Box {
 public:
  // window: the window the bar lives in (its keys reach the bar first while the bar has the
  // focus); current: the browser to search, asked at every search.
  FindBar(Gtk::Window& window, std::function<host::BrowserControl*()> current);
  ~FindBar() override;

  // Shows the bar with the focus in its entry; a text already there is searched again.
  void Open();
  // Hides the bar and removes the highlighting from the page.
  void Close();
  void Search();
  void FindNext();
  void FindPrevious();

  Gtk::Label Caption{"Find in Page:"};
  Gtk::Entry Text;
  Gtk::Button Previous, Next;
  Gtk::CheckButton MatchCase{"Match Case"};
  Gtk::Label Matches;
  Gtk::Button CloseButton;

 private:
  bool OnWindowEvent(GdkEvent* event);
  void ShowMatches(host::BrowserControl& sender, unsigned matches);
  // The browser to search; a change of tab starts a fresh search on the new page.
  host::BrowserControl* Target();

  Gtk::Window& window_;
  std::function<host::BrowserControl*()> current_;
  host::BrowserControl* target_ = nullptr;  // the browser searched last
  sigc::connection matches_connection_;     // to target_'s match counts
};

}  // namespace app
