// Search and look-up: the page's selection (or a phrase typed into the prompt when nothing is
// selected) searched on the web, looked up in the dictionary, translated or launched, each in a
// new tab; and the find bar that searches the current page.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>

#include "host/browser_control.h"

namespace dialogs {
class PromptDialog;
}

namespace app {

class FindBar;

class LookUpTool {
 public:
  struct Parts {
    Gtk::Window& window;    // owns the prompt and the find bar's keys
    Gtk::Box& bottom_bars;  // where the find bar goes, made on first use
    std::function<host::BrowserControl*()> current;         // the current tab's browser
    std::function<void(const std::string&)> open_in_new_tab;  // an address in a new tab
    std::function<bool()> closing;  // the window has begun to close: nothing more is started
  };
  explicit LookUpTool(Parts parts);

  // The toolbar's buttons of the tool. right_click connects a right-click action to a button.
  struct Buttons {
    Gtk::Button& search;      // click: web search; right-click: find in page
    Gtk::Button& dictionary;  // click: dictionary; right-click: translate
    Gtk::Button& open_file;   // right-click: launch the selection
  };
  void ConnectButtons(Buttons buttons,
                      const std::function<void(Gtk::Button&, std::function<void()>)>& right_click);

  // The question for a phrase: caption, prompt, value in and out; true when confirmed.
  using PhraseQuestion =
      std::function<bool(const std::string&, const std::string&, std::string&)>;
  // Replaces the program's prompt for a phrase (tests).
  void SetPhrasePrompt(PhraseQuestion ask) { ask_phrase_ = std::move(ask); }
  // The program's input prompt; without one a plain input box asks.
  void SetPrompt(dialogs::PromptDialog* prompt) { prompt_ = prompt; }

  // The page's selection, or a phrase typed into the prompt when nothing is selected; "" when
  // the prompt was cancelled. The clipboard's text is kept across the copy.
  std::string GetPhrase(const std::string& action);
  void WebSearch();
  void LookUpInDictionary();
  void Translate();
  // A command or an existing file is started outside; anything else opens as an address.
  void LaunchSelection();
  void OpenFindBar();

  const std::string& LastPhrase() const { return last_phrase_; }
  FindBar* PageFindBar() const { return find_bar_; }  // made on first use

 private:
  Parts parts_;
  PhraseQuestion ask_phrase_;
  dialogs::PromptDialog* prompt_ = nullptr;
  std::string last_phrase_;
  FindBar* find_bar_ = nullptr;  // lives in the bottom bars
};

}  // namespace app
