/*
 * Reads and sets a Gtk::TextView's text, its selection (as a start and a length in characters),
 * its lines and its scrolling. There are also helpers that convert between byte and character
 * offsets in UTF-8 strings. Offsets are clamped to the buffer, so values out of range land at the
 * start or the end. SelectAndReveal combines them: it selects, brings the layout up to date,
 * scrolls as little as needed, then scrolls further when the caret line lies far below the top.
 */
#include "dialogs/edit_controls.h"

#include <gtkmm/scrolledwindow.h>

#include <algorithm>

#include "util/text.h"

namespace dialogs {
namespace {

// UTF-8 continuation bytes have the form 10xxxxxx, so the bytes that are not continuations mark
// where characters start.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

Gtk::TextIter IterAt(Gtk::TextView& edit, int offset) {
  auto buffer = edit.get_buffer();
  return buffer->get_iter_at_offset(std::clamp(offset, 0, buffer->get_char_count()));
}

// Runs pending layout work so that line positions and scroll ranges are current.
void SettleLayout(Gtk::TextView& edit) {
  if (!edit.get_realized()) return;
  Gtk::TextIter end = edit.get_buffer()->end();
  Gdk::Rectangle location;
  edit.get_iter_location(end, location);  // validates the layout down to the end
}

// Scrolls at once (the view's own scrolling may animate, which would leave the position behind).
void SetScrollValue(const Glib::RefPtr<Gtk::Adjustment>& adjustment, double value) {
  if (!adjustment) return;
  // The largest scroll value is upper minus page size, and 0 when the content is shorter than the
  // view.
  const double limit = std::max(adjustment->get_upper() - adjustment->get_page_size(), 0.0);
  adjustment->set_value(std::clamp(value, 0.0, limit));
}

// The least scrolling that shows the character at iter.
void ScrollIntoView(Gtk::TextView& edit, const Gtk::TextIter& iter) {
  if (!edit.get_realized()) {
    // Before the view is realized there is no geometry to measure, so it scrolls to the caret mark
    // instead.
    edit.scroll_to(edit.get_buffer()->get_insert());
    return;
  }
  Gdk::Rectangle visible, place;
  edit.get_visible_rect(visible);
  edit.get_iter_location(iter, place);
  if (place.get_y() < visible.get_y()) {
    SetScrollValue(edit.get_vadjustment(), place.get_y());
  } else if (place.get_y() + place.get_height() > visible.get_y() + visible.get_height()) {
    SetScrollValue(edit.get_vadjustment(),
                   place.get_y() + place.get_height() - visible.get_height());
  }
  if (place.get_x() < visible.get_x()) {
    SetScrollValue(edit.get_hadjustment(), place.get_x());
  } else if (place.get_x() + 1 > visible.get_x() + visible.get_width()) {
    SetScrollValue(edit.get_hadjustment(), place.get_x() + 1 - visible.get_width());
  }
}

}  // namespace

int CharCount(const std::string& text) {
  return ByteToCharOffset(text, text.size());
}

int ByteToCharOffset(const std::string& text, std::size_t byte_offset) {
  // A byte offset inside a multibyte character still counts that character: in "aé", byte 2 gives
  // 2.
  byte_offset = std::min(byte_offset, text.size());
  int chars = 0;
  for (std::size_t i = 0; i < byte_offset; ++i) {
    if (!IsContinuationByte(text[i])) ++chars;
  }
  return chars;
}

std::size_t CharToByteOffset(const std::string& text, int char_offset) {
  if (char_offset <= 0) return 0;
  int chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsContinuationByte(text[i])) {
      // The result is the lead byte of the character_offset-th character: in "aéb", character 2 is
      // at byte 3. Offsets past the end give the text's size.
      if (chars == char_offset) return i;
      ++chars;
    }
  }
  return text.size();
}

std::string EditText(Gtk::TextView& edit) {
  auto buffer = edit.get_buffer();
  return buffer->get_text(buffer->begin(), buffer->end(), true);
}

int SelStart(Gtk::TextView& edit) {
  Gtk::TextIter start, end;
  edit.get_buffer()->get_selection_bounds(start, end);
  // With no selection, both bounds are the caret, so the start is the caret's offset and the
  // length is 0.
  return start.get_offset();
}

int SelLength(Gtk::TextView& edit) {
  Gtk::TextIter start, end;
  edit.get_buffer()->get_selection_bounds(start, end);
  return end.get_offset() - start.get_offset();
}

std::string SelectedText(Gtk::TextView& edit) {
  Gtk::TextIter start, end;
  edit.get_buffer()->get_selection_bounds(start, end);
  return edit.get_buffer()->get_text(start, end, true);
}

void SetSelection(Gtk::TextView& edit, int start, int length) {
  Gtk::TextIter from = IterAt(edit, start);
  // A negative length is treated as 0, which places the caret at start.
  Gtk::TextIter to = IterAt(edit, start + std::max(length, 0));
  edit.get_buffer()->select_range(to, from);  // the caret ("insert") at the end
}

int LineCount(Gtk::TextView& edit) { return edit.get_buffer()->get_line_count(); }

std::string LineText(Gtk::TextView& edit, int line) {
  auto buffer = edit.get_buffer();
  if (line < 0 || line >= buffer->get_line_count()) return "";
  Gtk::TextIter start = buffer->get_iter_at_line(line);
  Gtk::TextIter end = start;
  // forward_to_line_end on an iterator already at a line end would go on to the next line's end,
  // so an empty line is left alone.
  if (!end.ends_line()) end.forward_to_line_end();
  return buffer->get_text(start, end, true);
}

int LineOfOffset(Gtk::TextView& edit, int offset) { return IterAt(edit, offset).get_line(); }

int LineStartOffset(Gtk::TextView& edit, int line) {
  auto buffer = edit.get_buffer();
  line = std::clamp(line, 0, std::max(buffer->get_line_count() - 1, 0));
  return buffer->get_iter_at_line(line).get_offset();
}

int FirstVisibleLine(Gtk::TextView& edit) {
  Gdk::Rectangle visible;
  edit.get_visible_rect(visible);
  Gtk::TextIter top;
  int line_top = 0;
  // The line under the top pixel of the visible area is taken as the first visible line.
  edit.get_line_at_y(top, visible.get_y(), line_top);
  return top.get_line();
}

void ReplaceEditText(Gtk::TextView& edit, const std::string& text) {
  auto buffer = edit.get_buffer();
  // GtkTextBuffer accepts only valid UTF-8, so the text is converted before it is inserted.
  const std::string valid = util::ToUtf8FromLegacy(text);
  // Grouping the erase and the insert makes them one user action.
  buffer->begin_user_action();
  buffer->erase(buffer->begin(), buffer->end());
  buffer->insert(buffer->begin(), valid);
  buffer->end_user_action();
  buffer->place_cursor(buffer->begin());
  edit.scroll_to(buffer->get_insert());
}

void LoadMemoText(Gtk::TextView& memo, bool word_wrap) {
  // The selection is saved as character offsets; the same text is put back below, so these offsets
  // stay valid.
  const int start = SelStart(memo);
  const int length = SelLength(memo);
  const std::string text = EditText(memo);
  ReplaceEditText(memo, "Loading ..");
  memo.set_wrap_mode(word_wrap ? Gtk::WRAP_WORD_CHAR : Gtk::WRAP_NONE);
  if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(memo.get_parent())) {
    // With word wrap on, no horizontal scroll bar is offered; without it, lines may scroll
    // sideways.
    scroller->set_policy(word_wrap ? Gtk::POLICY_NEVER : Gtk::POLICY_AUTOMATIC,
                         Gtk::POLICY_AUTOMATIC);
  }
  memo.queue_draw();
  ReplaceEditText(memo, text);
  if (memo.get_visible()) memo.grab_focus();
  SelectAndReveal(memo, start, length);
}

void SelectAndReveal(Gtk::TextView& edit, int start, int length) {
  SetSelection(edit, start, length);
  SettleLayout(edit);
  ScrollIntoView(edit, IterAt(edit, start));
  const int line = MemoCaretLine(edit);
  const int top = FirstVisibleLine(edit);
  if (top + 5 < line) {
    // Five more lines: the line five below the current top line goes to the top.
    Gtk::TextIter target = edit.get_buffer()->get_iter_at_line(top + 5);
    int y = 0, height = 0;
    edit.get_line_yrange(target, y, height);
    SetScrollValue(edit.get_vadjustment(), y);
  }
}

int MemoCaretLine(Gtk::TextView& edit) { return LineOfOffset(edit, SelStart(edit)); }

}  // namespace dialogs
