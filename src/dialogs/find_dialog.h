// FindDialog: the find dialog. Searches the text of a multi-line text view for plain text with "*"
// and "?" wildcards, whole words, or regular expressions after the prefix "kxre:", up or down,
// with or without letter case. Made once and reused; its settings carry over between uses.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <string>
#include <vector>

namespace dialogs {

inline constexpr int kFindCollapsedHeight = 121;
inline constexpr int kFindExpandedHeight = 430;

class FindDialog : public Gtk::Dialog {
 public:
  explicit FindDialog(Gtk::Window* owner = nullptr);

  // Shows the dialog (with the direction choice) modally; on OK searches the memo.
  void ShowFindDialog(Gtk::TextView& memo);
  // Searches the memo with the dialog's find text and settings; true when a match was selected.
  bool FindNext(Gtk::TextView& memo);
  // Ctrl+F, F3 and Ctrl+A for the memo; true when the key was taken (and is to be consumed).
  bool HandleFindKey(Gtk::TextView& memo, unsigned keyval, Gdk::ModifierType state);

  std::string FindText() const;
  void SetFindText(const std::string& text);
  // The history of find texts: sorted ignoring letter case, no two equal ignoring letter case.
  const std::vector<std::string>& FindHistory() const { return history_; }
  bool Expanded() const { return expanded_; }
  // The OK button's action: with a find text, records it and closes with OK.
  void OkClick();

  // The find text of the previous search.
  std::string LastFindText;

  Gtk::Label FindLabel{"Text to Find :-"};
  Gtk::ComboBoxText FindTextBox{true};
  Gtk::CheckButton MatchCase{"Match _Case", true};
  Gtk::CheckButton MatchWholeWord{"Match _Whole Word", true};
  Gtk::CheckButton RegularExpression{"_Regular Expression", true};
  Gtk::Frame DirectionFrame{"Direction :-"};
  Gtk::RadioButton DirUp{"Up"};
  Gtk::RadioButton DirDown{"Down"};
  Gtk::Button OKButton{"OK"};
  Gtk::Button CancelButton{"Cancel"};
  Gtk::Label SyntaxLabel{"Regular Expression Syntax :-"};
  Gtk::TextView SyntaxHelp;

 private:
  void RegexpToggled();
  void WholeWordToggled();
  void FindTextChanged();
  void SetExpanded(bool expanded);
  // The memo's whole text, read again only after it changed: reading a large text out of the
  // widget costs more than searching it.
  const std::string& MemoText(Gtk::TextView& memo);

  Glib::RefPtr<Gtk::TextBuffer> searched_buffer_;  // whose text searched_text_ holds
  std::string searched_text_;
  sigc::connection searched_buffer_changed_;
  std::vector<std::string> history_;
  bool expanded_ = true;
  Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box options_row_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box checks_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box directions_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box buttons_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box help_{Gtk::ORIENTATION_VERTICAL};
  Gtk::ScrolledWindow help_scroller_;
};

}  // namespace dialogs
