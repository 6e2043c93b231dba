// Helpers for the multi-line text controls of the dialogs (a Gtk::TextView): the whole text, the
// selection, lines, and the program's replace / reload / reveal operations. Positions here are
// 0-based character offsets, as the text view counts them; texts are UTF-8 byte strings.
#pragma once

#include <gtkmm/textview.h>

#include <string>

namespace dialogs {

// Character count of a UTF-8 text (a byte that is not valid UTF-8 counts as one character).
int CharCount(const std::string& text);
// Character offset of a byte offset in text (clamped to the text).
int ByteToCharOffset(const std::string& text, std::size_t byte_offset);
// Byte offset of a character offset in text (clamped to the text).
std::size_t CharToByteOffset(const std::string& text, int char_offset);

// The control's whole text, hidden characters included.
std::string EditText(Gtk::TextView& edit);
int SelStart(Gtk::TextView& edit);
int SelLength(Gtk::TextView& edit);
std::string SelectedText(Gtk::TextView& edit);
// Selects length characters from start (clamped to the text); the caret goes to the end.
void SetSelection(Gtk::TextView& edit, int start, int length);
// Number of lines (an empty control has one).
int LineCount(Gtk::TextView& edit);
// Text of the 0-based line, without its line break.
std::string LineText(Gtk::TextView& edit, int line);
// The line that holds the character offset.
int LineOfOffset(Gtk::TextView& edit, int offset);
// The character offset at which the line starts.
int LineStartOffset(Gtk::TextView& edit, int line);
// The first line that shows at the top of the control.
int FirstVisibleLine(Gtk::TextView& edit);

// Selects the whole text and replaces it in one edit, caret at the start, scrolled into view.
void ReplaceEditText(Gtk::TextView& edit, const std::string& text);
// Changes word wrap keeping the text and the selection; scroll bars become vertical only when
// wrapping (when the control sits in a Gtk::ScrolledWindow).
void LoadMemoText(Gtk::TextView& memo, bool word_wrap);
// Selects and scrolls the selection into view, then, when it lies more than five lines below
// the top line shown, five lines further.
void SelectAndReveal(Gtk::TextView& edit, int start, int length);
// The 0-based line that holds the selection start.
int MemoCaretLine(Gtk::TextView& edit);

}  // namespace dialogs
