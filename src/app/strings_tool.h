// The strings tool. F9 shows the pick list over the page; the chosen string is typed, character
// by character, into this program's widget under the pointer's position at F9, then that point is
// clicked. The Strings button edits the list in the text display window. The list itself is a
// file beside the program (tools/strings_tool.h).
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/frame.h>
#include <gtkmm/listbox.h>
#include <gtkmm/window.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <string>

namespace dialogs {
class TextDisplayWindow;
}

namespace app {

class StringsTool : public sigc::trackable {
 public:
  // The window's widgets the tool works with: the Strings button and the pick list in its frame.
  struct Controls {
    Gtk::Window& window;
    Gtk::Button& edit_button;
    Gtk::Frame& frame;
    Gtk::ListBox& list;
  };
  explicit StringsTool(Controls controls);

  // The strings file beside the program.
  void SetFile(const std::string& file) { file_ = file; }
  const std::string& File() const { return file_; }
  // A new strings file: the user's full name and organisation, or the start address.
  void CreateFile(const std::string& start);
  // The list as one text (unscrambled).
  std::string Load() const;
  // The editor window; nullptr: the Strings button does nothing.
  void SetEditor(dialogs::TextDisplayWindow* display) { editor_ = display; }

  // F9: shows the pick list and returns; choosing a string or closing the list goes on with the
  // typing and the click. Does nothing while a run is in progress or without a strings file.
  void Run();
  // A key pressed in the pick list; true when the key was swallowed.
  bool OnPickListKey(unsigned keyval);
  // Takes the selected string and closes the list.
  void TakePickedString();
  void ClosePickList();
  // The Strings button: the list in the text display window, saved on Save.
  void Edit();

  // The string picked in the last run ("" when the list was closed without a choice).
  const std::string& Chosen() const { return chosen_; }
  // A pick-and-type run is in progress.
  bool Busy() const { return busy_; }
  // A run ended: the string typed and the point clicked.
  sigc::signal<void()>& signal_run_finished() { return run_finished_; }

 private:
  // The list closed: the run goes on once the key or click that closed it is handled.
  void OnListHidden();
  void TypeChosen();
  void ClickAndFinish();

  Gtk::Window& window_;
  Gtk::Frame& frame_;
  Gtk::ListBox& list_;
  std::string file_;
  dialogs::TextDisplayWindow* editor_ = nullptr;
  std::string chosen_;
  bool busy_ = false;
  bool waiting_for_choice_ = false;
  int pointer_x_ = 0, pointer_y_ = 0;  // where the pointer was at F9, on the screen
  sigc::signal<void()> run_finished_;
};

}  // namespace app
