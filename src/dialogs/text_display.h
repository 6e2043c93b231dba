// Tkxdsply: the text display window. Shows a text in a memo under a title line, with an optional
// row of buttons, and offers copy, sort of selected lines, print and find. Made once and reused;
// callers set up its controls before showing it and restore what they changed afterwards.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/printoperation.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <array>
#include <functional>
#include <string>

#include "dialogs/style.h"

namespace dialogs {

class Tkxfind;

// The answers of the program's modal windows.
enum ModalResult { mrNone = 0, mrOK = 1, mrCancel = 2 };

class Tkxdsply : public Gtk::Dialog {
 public:
  Tkxdsply(Tkxfind& find, Gtk::Window* owner = nullptr);

  // Shows the window modally until a button with a modal result, Esc or closing ends it.
  ModalResult ShowModal();
  bool ShownModally() const { return modal_; }
  // Takes the click actions from Button1 … Button3, so that their modal results count.
  void ClearButtonHandlers();
  // The print dialog, then the caption, the title line and the text (or the selection) printed.
  void PrintText();
  // Copy button: the selection, or the whole text when nothing is selected, to the clipboard.
  void cpyClick();
  // Copy button's right-click: sorts the selected lines of an editable memo.
  void SortSelectedLines();

  void SetTitleText(const std::string& text);
  std::string TitleText() const { return titls_caption_.get_text(); }
  void SetTitleFont(const FontSpec& font);
  const FontSpec& TitleFont() const { return title_font_; }
  void SetMemoFont(const FontSpec& font);
  const FontSpec& MemoFont() const { return memo_font_; }

  Gtk::ScrolledWindow Memo1Scroller;
  Gtk::TextView Memo1;
  Gtk::Box titls{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label Label1{"Ctrl+F Search, F3 Search Again, Ctrl+P Print"};
  Gtk::Box buttonpanel{Gtk::ORIENTATION_HORIZONTAL};
  // Button1 … Button8 are Button[1] … Button[8].
  std::array<Gtk::Button, 9> Button;
  // What a click on Button[n] does: its click action if it has one, else its modal result.
  std::array<std::function<void()>, 9> ButtonClick;
  std::array<ModalResult, 9> ButtonModalResult{};
  Gtk::CheckButton CheckBox1{"_WordWrap", true};
  Gtk::Button cpy;

  // Runs the print operation; the program shows the print dialog, tests export to a file.
  std::function<Gtk::PrintOperationResult(const Glib::RefPtr<Gtk::PrintOperation>&)> RunPrint;

 private:
  bool OnMemoKey(GdkEventKey* event);
  void EndWindow();
  void ButtonClicked(int n);

  Tkxfind& find_;
  bool modal_ = false;
  Gtk::Label titls_caption_;
  Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
  FontSpec title_font_{"Lucida Console", 9, false, false, false, ""};
  FontSpec memo_font_{"Lucida Console", 9, false, false, false, ""};
};

// The lines of text (split at CR LF, CR or LF) sorted ignoring letter case in the user's locale,
// each followed by CR LF.
std::string SortLinesNoCase(const std::string& text);

}  // namespace dialogs
