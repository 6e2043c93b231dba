// TextDisplayWindow: the text display window. Shows a text in a memo under a title line, with an optional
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

class FindDialog;

// The answers of the program's modal windows.
enum ModalResult { mrNone = 0, mrOK = 1, mrCancel = 2 };

class TextDisplayWindow : public Gtk::Dialog {
 public:
  TextDisplayWindow(FindDialog& find, Gtk::Window* owner = nullptr);

  // Shows the window modally until a button with a modal result, Esc or closing ends it.
  ModalResult ShowModal();
  bool ShownModally() const { return modal_; }
  // Takes the click actions from the first three buttons, so that their modal results count.
  void ClearButtonHandlers();
  // The print dialog, then the caption, the title line and the text (or the selection) printed.
  void PrintText();
  // Copy button: the selection, or the whole text when nothing is selected, to the clipboard.
  void CopyText();
  // Copy button's right-click: sorts the selected lines of an editable memo.
  void SortSelectedLines();

  void SetTitleText(const std::string& text);
  std::string TitleText() const { return title_caption_.get_text(); }
  void SetTitleFont(const FontSpec& font);
  const FontSpec& TitleFont() const { return title_font_; }
  void SetMemoFont(const FontSpec& font);
  const FontSpec& MemoFont() const { return memo_font_; }

  Gtk::ScrolledWindow TextAreaScroller;
  Gtk::TextView TextArea;
  Gtk::Box TitleRow{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label KeysHint{"Ctrl+F Search, F3 Search Again, Ctrl+P Print"};
  Gtk::Box ButtonRow{Gtk::ORIENTATION_HORIZONTAL};
  // The row's buttons, numbered 1 … 8 (index 0 unused).
  std::array<Gtk::Button, 9> Buttons;
  // What a click on Buttons[n] does: its click action if it has one, else its modal result.
  std::array<std::function<void()>, 9> ButtonActions;
  std::array<ModalResult, 9> ButtonResults{};
  Gtk::CheckButton WordWrap{"_WordWrap", true};
  Gtk::Button CopyButton;

  // Runs the print operation; the program shows the print dialog, tests export to a file.
  std::function<Gtk::PrintOperationResult(const Glib::RefPtr<Gtk::PrintOperation>&)> RunPrint;

 private:
  bool OnMemoKey(GdkEventKey* event);
  void EndWindow();
  void ButtonClicked(int n);

  FindDialog& find_;
  bool modal_ = false;
  Gtk::Label title_caption_;
  Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
  FontSpec title_font_{"Lucida Console", 9, false, false, false, ""};
  FontSpec memo_font_{"Lucida Console", 9, false, false, false, ""};
};

// The lines of text (split at CR LF, CR or LF) sorted ignoring letter case in the user's locale,
// each followed by CR LF.
std::string SortLinesNoCase(const std::string& text);

}  // namespace dialogs
