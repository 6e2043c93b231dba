// The find dialog on a text view: FindNext down and up, the restart question, whole words, the
// "kxre:" box coupling, the history and the keys it takes.
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "dialogs/find_dialog.h"
#include "support/recording_presenter.h"
#include "support/wait_until.h"
#include "dialogs/edit_controls.h"

namespace {

// Fixture with a text view inside a scrolled window, shown on screen so that selections and
// scrolling act on a laid-out widget. The recording presenter is declared first, so it is built
// before the dialog and outlives it; tests read its recorded questions and queue its answers.
class FindDialogTest : public ::testing::Test {
 protected:
  // The window gets a fixed 400 by 200 size, so a long text does not fit and the scrolling test
  // has a real viewport to move.
  FindDialogTest() {
    scroller.add(memo);
    window.add(scroller);
    window.set_default_size(400, 200);
    window.show_all();
  }
  ~FindDialogTest() override { window.hide(); }

  // Searches with the given settings from a caret position.
  bool Find(const std::string& text, bool down = true) {
    // Only the text and direction change here; whole-word and other boxes keep whatever the test
    // set on the shared dialog, and the dialog's remembered state carries over between calls.
    find.SetFindText(text);
    (down ? find.DirDown : find.DirUp).set_active(true);
    return find.FindNext(memo);
  }
  // Collapses the selection to a character offset with length zero, so the next search starts from
  // there.
  void Caret(int offset) { dialogs::SetSelection(memo, offset, 0); }
  std::pair<int, int> Selection() { return {dialogs::SelStart(memo), dialogs::SelLength(memo)}; }
  // Keeps only what follows the first blank line (CR LF CR LF) of a question, so tests compare the
  // question itself; a body without a blank line is returned whole.
  static std::string QuestionText(const testsupport::RecordingPresenter::Question& q) {
    const auto at = q.body.find("\r\n\r\n");
    return at == std::string::npos ? q.body : q.body.substr(at + 4);
  }

  testsupport::RecordingPresenter presenter;
  dialogs::FindDialog find;
  Gtk::Window window;
  Gtk::ScrolledWindow scroller;
  Gtk::TextView memo;
};

TEST_F(FindDialogTest, SearchingDownAgainFindsTheNextOccurrenceAndANewTextStartsAtTheCaret) {
  dialogs::ReplaceEditText(memo, "abc x abc y abc\r\nend");
  Caret(0);
  ASSERT_TRUE(Find("abc"));
  EXPECT_EQ(Selection(), std::make_pair(0, 3));
  // Same text again: the search continues past the current selection, so the match at 6 follows
  // the one at 0.
  ASSERT_TRUE(Find("abc"));
  EXPECT_EQ(Selection(), std::make_pair(6, 3));
  ASSERT_TRUE(Find("ABC"));  // a changed text: from the selection start itself, case ignored
  EXPECT_EQ(Selection(), std::make_pair(6, 3));
  EXPECT_TRUE(presenter.questions.empty());
}

// Each edit moves or removes the match, so a search that reused an old copy of the text would
// select the wrong place.
TEST_F(FindDialogTest, AnEditedTextIsSearchedAsItIsNow) {
  // The text is read once and kept between searches: every kind of change must be seen.
  dialogs::ReplaceEditText(memo, "one abc two");
  Caret(0);
  ASSERT_TRUE(Find("abc"));
  EXPECT_EQ(Selection(), std::make_pair(4, 3));
  // These bytes are two characters, so the match moves from character 4 to character 6.
  memo.get_buffer()->insert(memo.get_buffer()->begin(), "\xC3\xA9\xC3\xA9");
  Caret(0);
  ASSERT_TRUE(Find("abc"));
  EXPECT_EQ(Selection(), std::make_pair(6, 3));
  Gtk::TextIter from = memo.get_buffer()->begin();
  // Offsets 6 to 9 are exactly the "abc" found before, so after erasing it no occurrence is left.
  from.forward_chars(6);
  Gtk::TextIter to = from;
  to.forward_chars(3);
  memo.get_buffer()->erase(from, to);
  Caret(0);
  EXPECT_FALSE(Find("abc"));  // gone: asks whether to start again, and the answer is no
  dialogs::ReplaceEditText(memo, "x abc");
  Caret(0);
  ASSERT_TRUE(Find("abc"));
  EXPECT_EQ(Selection(), std::make_pair(2, 3));
  // Another text view's text is searched, not the one read before.
  Gtk::TextView other;
  dialogs::ReplaceEditText(other, "xx abc");
  // FindNext is called directly on a view that was never searched; the selection it sets shows
  // which view's text was read.
  ASSERT_TRUE(find.FindNext(other));
  Gtk::TextIter start, end;
  other.get_buffer()->get_selection_bounds(start, end);
  EXPECT_EQ(start.get_offset(), 3);
}

// The expected start of 10 counts characters, with CR and LF as two of them; counting bytes would
// give a larger number.
TEST_F(FindDialogTest, PositionsCountCharactersNotBytes) {
  dialogs::ReplaceEditText(memo, "\xC3\xA9\xE2\x82\xAC\r\nna\xC3\xAFve abc");
  Caret(0);
  ASSERT_TRUE(Find("abc"));
  EXPECT_EQ(Selection(), std::make_pair(10, 3));
  Caret(0);
  // The "?" wildcard matches one whole character even when that character takes more than one
  // byte.
  ASSERT_TRUE(Find("na?ve"));
  EXPECT_EQ(dialogs::SelectedText(memo), "na\xC3\xAFve");
}

// Offset 10 is the final "c" of the only match-bearing line; nothing after it can match, and the
// search wraps to offset 0 without a question.
TEST_F(FindDialogTest, WithTheCaretOnTheLastCharacterTheSearchStartsAtTheTopWithoutAsking) {
  dialogs::ReplaceEditText(memo, "abc one abc\r\n\r\n");
  Caret(10);
  ASSERT_TRUE(Find("abc"));
  EXPECT_EQ(Selection(), std::make_pair(0, 3));
  EXPECT_TRUE(presenter.questions.empty());
}

TEST_F(FindDialogTest, SearchingUpSkipsTheCaretsLineAndWrapsFromTheFirstLineToTheLast) {
  dialogs::ReplaceEditText(memo, "abc one\r\nabc two abc\r\nthree");
  // The first line with its CR LF is 9 characters and "abc two abc" is 11, so the caret sits after
  // both matches on the second line.
  Caret(9 + 11);  // end of the second line, right of both of its matches
  ASSERT_TRUE(Find("abc", false));
  EXPECT_EQ(Selection(), std::make_pair(0, 3));
  ASSERT_TRUE(Find("abc", false));  // from the first line: the last line, then upwards
  // The search wraps to "three", finds nothing there and moves up to the second line; the expected
  // 9 is that line's first match, not the one at 17.
  EXPECT_EQ(Selection(), std::make_pair(9, 3));
  EXPECT_TRUE(presenter.questions.empty());
}

TEST_F(FindDialogTest, TheRestartQuestionNamesTheTextAsTypedAndEveryYesAsksAgain) {
  dialogs::ReplaceEditText(memo, "one two\r\nthree");
  Caret(0);
  find.MatchWholeWord.set_active(true);
  // Three queued answers give three questions: after each yes the search restarts, fails again and
  // asks again; the final no ends it with false.
  presenter.QueueAnswers({true, true, false});
  EXPECT_FALSE(Find("z*z"));
  ASSERT_EQ(presenter.questions.size(), 3u);
  EXPECT_EQ(QuestionText(presenter.questions[0]), "No More z*z Found\r\nStart Again from the Top ?");

  presenter.questions.clear();
  // Searching up asks about the bottom instead of the top.
  EXPECT_FALSE(Find("z*z", false));
  ASSERT_EQ(presenter.questions.size(), 1u);
  EXPECT_EQ(QuestionText(presenter.questions[0]),
            "No More z*z Found\r\nStart Again from the Bottom ?");
}

TEST_F(FindDialogTest, WholeWordsKeepWildcardsAndJustThePrefixSearchesNothing) {
  dialogs::ReplaceEditText(memo, "cart carpet car c-r");
  Caret(0);
  find.MatchWholeWord.set_active(true);
  // With whole words, "cart" and "carpet" are skipped; the three-character words "car" at 12 and
  // "c-r" at 16 match the wildcard.
  ASSERT_TRUE(Find("c?r"));
  EXPECT_EQ(Selection(), std::make_pair(12, 3));
  ASSERT_TRUE(Find("c?r"));
  EXPECT_EQ(Selection(), std::make_pair(16, 3));

  // The prefix alone leaves an empty pattern, which finds nothing without asking to restart, just
  // like an empty text.
  EXPECT_FALSE(Find("KXRE:"));
  EXPECT_FALSE(Find(""));
  EXPECT_TRUE(presenter.questions.empty());
}

TEST_F(FindDialogTest, TheExpressionBoxFollowsThePrefixAndExpandsTheDialog) {
  find.SetFindText("abc");
  find.MatchWholeWord.set_active(true);
  find.RegularExpression.set_active(true);
  // Ticking the expression box adds the lowercase prefix, clears whole word and expands the
  // dialog.
  EXPECT_EQ(find.FindText(), "kxre:abc");
  EXPECT_FALSE(find.MatchWholeWord.get_active());
  EXPECT_TRUE(find.Expanded());

  find.MatchWholeWord.set_active(true);  // whole word clears the expression box and its prefix
  EXPECT_FALSE(find.RegularExpression.get_active());
  EXPECT_EQ(find.FindText(), "abc");
  EXPECT_FALSE(find.Expanded());

  // Typing the prefix in any letter case ticks the box, and removing it unticks it.
  find.SetFindText("KXRE:a+");
  EXPECT_TRUE(find.RegularExpression.get_active());
  find.SetFindText("a+");
  EXPECT_FALSE(find.RegularExpression.get_active());
}

TEST_F(FindDialogTest, OkKeepsASortedHistoryWithoutCaseDuplicatesAndIgnoresAnEmptyText) {
  // The first spelling entered is kept: "alpha" and "BETA" count as duplicates of "Alpha" and
  // "beta".
  for (const char* text : {"beta", "Alpha", "alpha", "gamma", "BETA"}) {
    find.SetFindText(text);
    find.OkClick();
  }
  EXPECT_EQ(find.FindHistory(), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  find.SetFindText("");
  find.OkClick();
  EXPECT_EQ(find.FindHistory().size(), 3u);
}

TEST_F(FindDialogTest, CtrlFShowsTheDialogAndOkSearchesF3SearchesAgainCtrlASelectsAll) {
  dialogs::ReplaceEditText(memo, "x needle y needle");
  Caret(0);
  // F3 with no search text is taken as handled but selects nothing.
  EXPECT_TRUE(find.HandleFindKey(memo, GDK_KEY_F3, Gdk::ModifierType(0)));  // nothing to find yet
  EXPECT_EQ(Selection(), std::make_pair(0, 0));

  bool direction_shown = false;
  // HandleFindKey shows the dialog and does not return until it closes, so this idle callback runs
  // while the dialog is up; it records the direction frame's visibility and presses OK.
  Glib::signal_idle().connect_once([&] {
    direction_shown = find.DirectionFrame.get_visible();
    find.SetFindText("needle");
    find.OKButton.clicked();
  });
  EXPECT_TRUE(find.HandleFindKey(memo, GDK_KEY_f, Gdk::CONTROL_MASK));
  EXPECT_TRUE(direction_shown);
  EXPECT_FALSE(find.DirectionFrame.get_visible());
  // OK searches from the caret at 0: "needle" starts at 2 and is 6 characters long.
  EXPECT_EQ(Selection(), std::make_pair(2, 6));
  EXPECT_TRUE(find.HandleFindKey(memo, GDK_KEY_F3, Gdk::ModifierType(0)));
  EXPECT_EQ(Selection(), std::make_pair(11, 6));
  EXPECT_TRUE(find.HandleFindKey(memo, GDK_KEY_a, Gdk::CONTROL_MASK));
  EXPECT_EQ(Selection(), std::make_pair(0, 17));
  // Keys with an extra Shift are not taken, and false lets them pass on.
  EXPECT_FALSE(find.HandleFindKey(memo, GDK_KEY_f, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK));
  EXPECT_FALSE(find.HandleFindKey(memo, GDK_KEY_F3, Gdk::SHIFT_MASK));
}

TEST_F(FindDialogTest, CancelSearchesNothing) {
  dialogs::ReplaceEditText(memo, "x needle");
  Caret(0);
  // Cancel is pressed after a text is typed, so the unchanged selection shows that Cancel starts
  // no search.
  Glib::signal_idle().connect_once([&] {
    find.SetFindText("needle");
    find.CancelButton.clicked();
  });
  find.ShowFindDialog(memo);
  EXPECT_EQ(Selection(), std::make_pair(0, 0));
}

TEST_F(FindDialogTest, RevealingAMatchFarDownScrollsItIntoViewAndFiveLinesFurther) {
  std::string text;
  for (int n = 0; n < 200; ++n) text += "line " + std::to_string(n) + "\r\n";
  dialogs::ReplaceEditText(memo, text);
  testsupport::WaitUntil([this] { return memo.get_vadjustment()->get_upper() > 1000; });
  Caret(0);
  ASSERT_TRUE(Find("line 40"));
  EXPECT_EQ(dialogs::MemoCaretLine(memo), 40);
  const int top = dialogs::FirstVisibleLine(memo);
  EXPECT_GT(top, 5);
  EXPECT_LE(top, 40);
}

}  // namespace
