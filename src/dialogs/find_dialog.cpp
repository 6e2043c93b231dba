/*
 * Builds the find dialog and runs its searches over a text view. Three controls keep each other in
 * step: checking Regular Expression adds or strips the "kxre:" prefix and clears Match Whole Word,
 * typing the prefix checks the box, and checking Match Whole Word clears it. ShowFindDialog runs
 * the dialog modally and calls FindNext on OK, and HandleFindKey sends Ctrl+F, F3 and Ctrl+A to
 * these methods. FindNext reads the text through MemoText, which keeps a buffer's text until that
 * buffer changes, and selects each match through the edit_controls helpers.
 */
#include "dialogs/find_dialog.h"

#include <gtkmm/entry.h>

#include <algorithm>

#include "dialogs/style.h"
#include "dialogs/edit_controls.h"
#include "util/messages.h"
#include "util/pattern.h"
#include "util/text.h"

namespace dialogs {
namespace {

// Marks a find text as a regular expression. It is matched ignoring letter case, and its five
// characters are what RegexpToggled cuts off when the box is unchecked.
constexpr const char* kRegexPrefix = "kxre:";

// Shown in SyntaxHelp, which is visible only while the dialog is expanded, that is, while Regular
// Expression is checked.
constexpr const char* kSyntaxHelp =
    "Time Savers\n"
    "  \\d  a digit             \\D  not a digit\n"
    "  \\w  a word character    \\W  not a word character\n"
    "  \\s  white space         \\S  not white space\n"
    "  \\b  a word boundary     \\B  not a word boundary\n"
    "  .   any character except a line break\n"
    "\n"
    "Pattern Repeat Specifiers\n"
    "  *   0 or more times      +   1 or more times      ?   0 or 1 time\n"
    "  {n} exactly n times      {n,} n or more times     {n,m} n to m times\n"
    "\n"
    "Special Characters\n"
    "  ^   start of a line      $   end of a line\n"
    "  [ ] one of a set of characters, [^ ] one not in the set, a-z a range\n"
    "  ( ) a group              |   either the left or the right side\n"
    "  \\   takes away the special meaning of the next character: \\. \\* \\( \\\\\n"
    "\n"
    "Examples\n"
    "  kxre:colou?r            color or colour\n"
    "  kxre:^\\d+              a number at the start of a line\n"
    "  kxre:\\bthe\\b           the word \"the\" on its own\n"
    "  kxre:(cat|dog)s?        cat, cats, dog or dogs\n"
    "\n"
    "Matching is ungreedy (the shortest match is taken) unless the expression starts with "
    "(?-U).\n"
    "\n"
    "Flags, placed anywhere in the expression, apply from there on:\n"
    "  (?i)   ignore letter case\n"
    "  (?-i)  letter case counts\n"
    "  (?m)   ^ and $ match at every line start and end\n"
    "  (?-m)  ^ and $ match only at the start and end of the text\n"
    "  (?s)   . also matches line breaks\n"
    "  (?-s)  . does not match line breaks\n"
    "  (?x)   blanks in the expression are ignored, # starts a comment\n"
    "  (?-x)  blanks in the expression count\n"
    "  (?U)   ungreedy: repeats take as little as they can\n"
    "  (?-U)  greedy: repeats take as much as they can\n";

}  // namespace

FindDialog::FindDialog(Gtk::Window* owner) {
  set_name("kxfind");
  set_title("Find :-");
  set_modal(true);
  if (owner) set_transient_for(*owner);
  set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  set_resizable(false);
  set_default_size(539, kFindCollapsedHeight);

  FindLabel.set_halign(Gtk::ALIGN_START);
  FindTextBox.set_hexpand(true);
  // Enter in the entry activates the default widget. That is OKButton, once it is allowed to be
  // default and set_default runs below.
  FindTextBox.get_entry()->set_activates_default(true);
  RegularExpression.set_tooltip_text(
      "Toggles the find text prefix 'kxre:'\nwhich denotes a regular expression search");
  checks_.pack_start(MatchCase, Gtk::PACK_SHRINK);
  checks_.pack_start(MatchWholeWord, Gtk::PACK_SHRINK);
  checks_.pack_start(RegularExpression, Gtk::PACK_SHRINK);
  DirDown.join_group(DirUp);
  DirDown.set_active(true);
  directions_.pack_start(DirUp, Gtk::PACK_SHRINK, 6);
  directions_.pack_start(DirDown, Gtk::PACK_SHRINK, 6);
  DirectionFrame.add(directions_);
  DirectionFrame.set_valign(Gtk::ALIGN_START);
  OKButton.set_can_default(true);
  buttons_.set_spacing(4);
  buttons_.pack_start(OKButton, Gtk::PACK_SHRINK);
  buttons_.pack_start(CancelButton, Gtk::PACK_SHRINK);
  options_row_.set_spacing(12);
  options_row_.pack_start(checks_, Gtk::PACK_SHRINK);
  options_row_.pack_start(DirectionFrame, Gtk::PACK_SHRINK);
  options_row_.pack_end(buttons_, Gtk::PACK_SHRINK);

  SyntaxLabel.set_halign(Gtk::ALIGN_START);
  SetWidgetStyle(SyntaxLabel, "color: navy; font-weight: bold;");
  SyntaxHelp.set_editable(false);
  SyntaxHelp.set_cursor_visible(false);
  SyntaxHelp.set_monospace(true);
  SyntaxHelp.get_buffer()->set_text(kSyntaxHelp);
  help_scroller_.add(SyntaxHelp);
  help_.set_spacing(4);
  help_.pack_start(SyntaxLabel, Gtk::PACK_SHRINK);
  help_.pack_start(help_scroller_, Gtk::PACK_EXPAND_WIDGET);

  layout_.set_spacing(4);
  layout_.set_border_width(6);
  layout_.pack_start(FindLabel, Gtk::PACK_SHRINK);
  layout_.pack_start(FindTextBox, Gtk::PACK_SHRINK);
  layout_.pack_start(options_row_, Gtk::PACK_SHRINK);
  layout_.pack_start(help_, Gtk::PACK_EXPAND_WIDGET);
  get_content_area()->pack_start(layout_, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();
  set_default(OKButton);
  // show_all_children made everything visible, so the direction frame and the help are hidden
  // afterwards. expanded_ starts true so that this SetExpanded(false) gets past its early return
  // and really collapses the dialog.
  DirectionFrame.hide();
  SetExpanded(false);

  // OK closes the dialog only when there is a find text.
  OKButton.signal_clicked().connect([this] { OkClick(); });
  CancelButton.signal_clicked().connect([this] { response(Gtk::RESPONSE_CANCEL); });
  // These handlers call each other. RegexpToggled sets the text, which fires FindTextChanged,
  // whose set_active matches the state the box already has. GTK then emits no further toggle, and
  // the chain stops.
  RegularExpression.signal_toggled().connect([this] { RegexpToggled(); });
  MatchWholeWord.signal_toggled().connect([this] { WholeWordToggled(); });
  FindTextBox.get_entry()->signal_changed().connect([this] { FindTextChanged(); });
  // Clicking a direction gives focus back to the find text.
  for (Gtk::RadioButton* direction : {&DirUp, &DirDown}) {
    direction->signal_clicked().connect([this] {
      if (get_visible()) FindTextBox.get_entry()->grab_focus();
    });
  }
}

std::string FindDialog::FindText() const { return FindTextBox.get_entry()->get_text(); }

void FindDialog::SetFindText(const std::string& text) {
  FindTextBox.get_entry()->set_text(util::ToUtf8FromLegacy(text));
}

// Sets the size request as well as resizing, because the user cannot resize the dialog. The width
// is kept, or 539 is used when get_size reports none, and the height becomes 121 when collapsed or
// 430 when expanded.
void FindDialog::SetExpanded(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  help_.set_visible(expanded);
  int width = 0, height = 0;
  get_size(width, height);
  const int new_height = expanded ? kFindExpandedHeight : kFindCollapsedHeight;
  set_size_request(539, new_height);
  resize(width > 0 ? width : 539, new_height);
}

void FindDialog::RegexpToggled() {
  const std::string text = FindText();
  // Whole-word search builds its own regular expression, so a regular expression search turns it
  // off.
  if (RegularExpression.get_active() && !util::StartsWithNoCase(text, kRegexPrefix)) {
    SetFindText(kRegexPrefix + text);
    MatchWholeWord.set_active(false);
  } else if (!RegularExpression.get_active() && util::StartsWithNoCase(text, kRegexPrefix)) {
    SetFindText(text.substr(5));
  }
  SetExpanded(RegularExpression.get_active());
}

void FindDialog::WholeWordToggled() {
  if (MatchWholeWord.get_active()) RegularExpression.set_active(false);
}

void FindDialog::FindTextChanged() {
  RegularExpression.set_active(util::StartsWithNoCase(FindText(), kRegexPrefix));
}

void FindDialog::OkClick() {
  const std::string text = FindText();
  if (text.empty()) return;
  const bool present = std::any_of(history_.begin(), history_.end(), [&](const std::string& item) {
    return util::EqualsNoCase(item, text);
  });
  if (!present) {
    // history_ and the drop-down get the text at the same index, which keeps both sorted ignoring
    // case. With alpha and Gamma stored and the text Beta, upper_bound stops at Gamma, the first
    // entry whose lower case sorts after beta, so index is 1.
    const std::string lower = util::LowerCase(text);
    auto place = std::upper_bound(history_.begin(), history_.end(), lower,
                                  [](const std::string& value, const std::string& item) {
                                    return value < util::LowerCase(item);
                                  });
    const int index = static_cast<int>(place - history_.begin());
    history_.insert(place, text);
    FindTextBox.insert(index, text);
  }
  response(Gtk::RESPONSE_OK);
}

void FindDialog::ShowFindDialog(Gtk::TextView& memo) {
  // The direction choice shows only in this modal use. FindTextChanged brings the Regular
  // Expression box into line with the text kept from the last use.
  DirectionFrame.show();
  show();
  FindTextBox.get_entry()->grab_focus();
  FindTextChanged();
  const int answer = run();
  hide();
  if (memo.get_visible()) memo.grab_focus();
  DirectionFrame.hide();
  if (answer == Gtk::RESPONSE_OK) FindNext(memo);
}

const std::string& FindDialog::MemoText(Gtk::TextView& memo) {
  const Glib::RefPtr<Gtk::TextBuffer> buffer = memo.get_buffer();
  // The cached text is read again when a different buffer is searched, or after the cached one
  // changed. The change handler disconnects itself and empties the cache, freeing its memory, so
  // it fires at most once per read.
  if (buffer != searched_buffer_) {
    searched_buffer_changed_.disconnect();
    searched_buffer_ = buffer;
    searched_text_ = dialogs::EditText(memo);
    searched_buffer_changed_ = buffer->signal_changed().connect([this] {
      searched_buffer_changed_.disconnect();
      searched_buffer_.reset();
      searched_text_.clear();
      searched_text_.shrink_to_fit();
    });
  }
  return searched_text_;
}

bool FindDialog::FindNext(Gtk::TextView& memo) {
  // Each Yes to the restart question searches again from the far end of the text.
  for (;;) {
    const std::string find = FindText();
    // A find text that is only the prefix has no pattern to search for.
    if (find.empty() || util::LowerCase(find) == kRegexPrefix) return false;
    // Searching for the same text again starts one character after the selection start, so the
    // selected match is passed. A new text starts at the selection start, so a match at the caret
    // counts. With a match selected at 10, the next search starts at 11.
    const int repeat = find == LastFindText ? 1 : 0;
    LastFindText = find;
    std::string pattern = LastFindText;
    int start = dialogs::SelStart(memo);
    const std::string& text = MemoText(memo);
    // Characters up to the last one that is not a blank or control character (no copy of the
    // text: it may be large).
    std::size_t kept = text.size();
    while (kept > 0 && static_cast<unsigned char>(text[kept - 1]) <= ' ') --kept;
    const int length = dialogs::ByteToCharOffset(text, kept);
    // Whole word applies to wildcard text only: the text becomes a regular expression with word
    // boundaries on both sides. A text with the prefix is used as typed.
    if (MatchWholeWord.get_active() && !util::StartsWithNoCase(pattern, kRegexPrefix)) {
      pattern = std::string(kRegexPrefix) + "\\b" + util::WildcardToRegex(pattern) + "\\b";
    }
    const bool match_case = MatchCase.get_active();

    bool found = false;
    std::string restart_word;
    if (DirDown.get_active()) {
      restart_word = "Top";
      // At or near the end of the searched text, the downward search wraps. With length 100 and
      // the selection starting at 99, 99 > 98, so start becomes -repeat and the search begins at
      // offset 0.
      if (start > length - 2) {
        dialogs::SetSelection(memo, 0, 0);
        start = -repeat;
      }
      const int from = start + repeat;
      const std::string subject = text.substr(dialogs::CharToByteOffset(text, from));
      if (util::FindPattern(pattern, subject, match_case)) {
        // The match start comes back 1-based and becomes a 0-based byte offset in subject. The end
        // is used as the byte past the match, and both are turned into character counts before
        // from is added.
        const std::size_t match_start = util::LastMatchStart() - 1;
        const int first = dialogs::ByteToCharOffset(subject, match_start);
        const int matched = dialogs::CharCount(subject.substr(
            match_start, static_cast<std::size_t>(util::LastMatchEnd()) - match_start));
        dialogs::SelectAndReveal(memo, from + first, matched);
        found = true;
      }
    } else {
      restart_word = "Bottom";
      // The upward search takes whole lines, nearest first, beginning with the line above the
      // selection start. When the selection starts on the first line, it begins with the last line
      // instead.
      int line = dialogs::LineOfOffset(memo, start);
      if (line == 0) line = dialogs::LineCount(memo);
      for (int index = line - 1; index >= 0 && !found; --index) {
        const std::string line_text = dialogs::LineText(memo, index);
        if (!util::FindPattern(pattern, line_text, match_case)) continue;
        const int first = dialogs::ByteToCharOffset(line_text, util::LastMatchStart() - 1);
        const int past = dialogs::ByteToCharOffset(line_text, util::LastMatchEnd());
        dialogs::SelectAndReveal(memo, dialogs::LineStartOffset(memo, index) + first, past - first);
        found = true;
      }
    }
    if (found) return true;
    if (!util::AskQuestion("No More " + LastFindText + " Found\r\nStart Again from the " +
                           restart_word)) {
      return false;
    }
    // length is more than length - 2, so a downward search after Yes takes the wrap branch and
    // starts from offset 0.
    dialogs::SetSelection(memo, length, 0);
  }
}

bool FindDialog::HandleFindKey(Gtk::TextView& memo, unsigned keyval, Gdk::ModifierType state) {
  // Ctrl+F and Ctrl+A count only without Alt or Shift, and the capital keyvals cover Caps Lock.
  // Any other key returns false and goes on to the memo.
  const bool ctrl = (state & Gdk::CONTROL_MASK) != 0;
  const bool alt = (state & Gdk::MOD1_MASK) != 0;
  const bool shift = (state & Gdk::SHIFT_MASK) != 0;
  const bool ctrl_only = ctrl && !alt && !shift;
  if (ctrl_only && (keyval == GDK_KEY_f || keyval == GDK_KEY_F)) {
    ShowFindDialog(memo);
    return true;
  }
  if (keyval == GDK_KEY_F3 && !ctrl && !alt && !shift) {
    if (memo.get_visible()) memo.grab_focus();
    FindNext(memo);
    return true;
  }
  if (ctrl_only && (keyval == GDK_KEY_a || keyval == GDK_KEY_A)) {
    auto buffer = memo.get_buffer();
    buffer->select_range(buffer->begin(), buffer->end());
    return true;
  }
  return false;
}

}  // namespace dialogs
