// Search and look-up of the selection or a typed phrase, and the find bar, over fake browsers.
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <glibmm/main.h>
#include <gtkmm/clipboard.h>

#include <functional>
#include <string>
#include <vector>

#include "app/find_bar.h"
#include "dialogs/prompt_dialog.h"
#include "support/gui_fixture.h"
#include "support/clipboard_text.h"
#include "support/recording_launcher.h"
#include "util/launch.h"

namespace {

using testsupport::FakeBrowser;

using testsupport::ClipboardText;

using testsupport::RecordingLauncher;

// Records one call to the phrase prompt. "offered" holds the value the prompt received before any
// answer was written into it.
struct PromptCall {
  std::string caption, prompt, offered;
};

// The fixture points the search, dictionary and translation bases at test addresses and records
// launches instead of running them. It also makes PATH hold only the test's own folder, so the
// only command it can find is "mytool".
class LookupTest : public testsupport::MainWindowTest {
 protected:
  // Writes an executable script, given mode 0700, and a plain text file into the folder. It
  // returns the folder's path for use as PATH.
  static std::string MakeTools(const utiltest::TempDir& dir) {
    utiltest::WriteBytes(dir / "mytool", "#!/bin/sh\n");
    ::chmod((dir / "mytool").c_str(), 0700);
    utiltest::WriteBytes(dir / "notes.txt", "text");
    return dir.path().substr(0, dir.path().size() - 1);  // without the trailing "/"
  }
  // Starts the window with a prompt that records each call and takes answers from the front of
  // "answers". An empty queue or a nullopt answer returns false, which acts as a cancel. Any other
  // answer is written into "value" and returns true.
  app::MainWindow& StartWithRecordedPrompt() {
    app::MainWindow& window = Start();
    window.LookUp().SetPhrasePrompt([this](const std::string& caption, const std::string& prompt,
                                    std::string& value) {
      prompts.push_back({caption, prompt, value});
      if (answers.empty()) return false;
      const std::optional<std::string> answer = answers.front();
      answers.erase(answers.begin());
      if (!answer) return false;
      value = *answer;
      return true;
    });
    return window;
  }
  // The fixture's factory makes FakeBrowsers, so the current browser can be cast to one to reach
  // its test hooks.
  FakeBrowser& Current() { return *static_cast<FakeBrowser*>(form->CurrentBrowser()); }
  // The address the newest tab was sent to, "" when no new tab opened.
  std::string NewTabAddress(FakeBrowser* before) {
    // A new tab is detected only by the current browser changing. An action that navigated the
    // existing tab would therefore report "".
    if (form->CurrentBrowser() == before) return "";
    const auto navigations = Current().Navigations();
    return navigations.empty() ? "" : navigations.back();
  }

  // These variables are set as the fixture is built, before any test calls Start, so the window
  // sees the test bases from the start.
  utiltest::ScopedEnv search{"KXB_SEARCH_BASE", std::string("http://search.test/search?q=")};
  utiltest::ScopedEnv dictionary{"KXB_DICTIONARY_BASE", std::string("http://dict.test/")};
  utiltest::ScopedEnv translate{"KXB_TRANSLATE_BASE",
                                std::string("http://translate.test/#auto|en|")};
  // Each request is recorded as a string such as "run:<full path> <arguments>" or "open:<path>".
  RecordingLauncher launcher;
  // Programs of the test's own, the only ones on PATH.
  utiltest::TempDir tools_dir;
  // Members are built in the order they are declared. tools_dir is declared above this line, so it
  // exists, and holds its files, before MakeTools runs here.
  utiltest::ScopedEnv path{"PATH", MakeTools(tools_dir)};
  std::vector<PromptCall> prompts;
  // Answers are used from the front, one for each prompt.
  std::vector<std::optional<std::string>> answers;  // nullopt cancels
};

// One look-up action together with the selection it runs on and what it must open or launch.
struct ActionCase {
  const char* name;
  std::function<void(app::MainWindow&)> action;
  std::string selection;
  std::string new_tab;   // the address opened in a new tab, "" for none
  std::string launched;  // what the launcher was asked to do, "" for nothing
};

// Search trims only trailing blanks and line ends, then turns spaces into "+" and "&" into "%26"
// before appending "&num=100", so "  two" becomes "q=++two". The dictionary trims both ends.
// Translation trims both ends but leaves the inner double space unencoded. Launch runs a first
// word found on PATH with its full path, opens an existing file, and sends any other text,
// unchanged, to a new tab.
TEST_F(LookupTest, EachActionUsesTheSelectionWithoutAPromptAndGivesTheClipboardBack) {
  app::MainWindow& window = StartWithRecordedPrompt();
  const utiltest::TempDir& tools_dir = this->tools_dir;
  const ActionCase cases[] = {
      {"search", [](app::MainWindow& w) { w.LookUp().WebSearch(); }, "a b&c  \r\n",
       "http://search.test/search?q=a+b%26c&num=100", ""},
      {"search keeps leading blanks", [](app::MainWindow& w) { w.LookUp().WebSearch(); }, "  two",
       "http://search.test/search?q=++two&num=100", ""},
      {"dictionary", [](app::MainWindow& w) { w.LookUp().LookUpInDictionary(); }, "  a b&c\t",
       "http://dict.test/a+b%26c", ""},
      {"translation", [](app::MainWindow& w) { w.LookUp().Translate(); }, " le  chat noir\n",
       "http://translate.test/#auto|en|le  chat noir", ""},
      {"launch an address", [](app::MainWindow& w) { w.LookUp().LaunchSelection(); }, " www.example.test ",
       "www.example.test", ""},
      {"launch a command", [](app::MainWindow& w) { w.LookUp().LaunchSelection(); },
       "mytool notes.txt\r\n", "", "run:" + tools_dir / "mytool" + " notes.txt"},
      {"launch a file", [](app::MainWindow& w) { w.LookUp().LaunchSelection(); }, tools_dir / "notes.txt",
       "", "open:" + tools_dir / "notes.txt"},
      {"launch what is neither", [](app::MainWindow& w) { w.LookUp().LaunchSelection(); },
       "\"a.txt\" --gtk-module=/x/evil.so", "\"a.txt\" --gtk-module=/x/evil.so", ""},
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The clipboard is filled before each case, so that every case on its own must put the user's
    // text back after copying the selection.
    Gtk::Clipboard::get()->set_text("the user's own text");
    Current().selection = c.selection;
    FakeBrowser* before = &Current();
    // The recorded launches are cleared so each case sees only its own.
    launcher.actions.clear();
    c.action(window);
    EXPECT_EQ(NewTabAddress(before), c.new_tab);
    EXPECT_EQ(launcher.actions, c.launched.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{c.launched});
    EXPECT_EQ(ClipboardText(), "the user's own text");
    // The selection on the tab used is cleared, so a tab that becomes current again offers no
    // leftover selection.
    before->selection.clear();
  }
  // Every case had a selection, so none of them needed a prompt, and none of them raised a message
  // box.
  EXPECT_TRUE(prompts.empty());
  EXPECT_TRUE(presenter.messages.empty());
}

// When the clipboard held nothing, the copied selection stays there untrimmed. The remembered
// phrase is the trimmed text, so "copied words  " is remembered as "copied words".
TEST_F(LookupTest, AnEmptyClipboardKeepsWhatTheCopyPutThere) {
  app::MainWindow& window = StartWithRecordedPrompt();
  Gtk::Clipboard::get()->set_text("");
  Current().selection = "copied words  ";
  window.LookUp().WebSearch();
  EXPECT_EQ(ClipboardText(), "copied words  ");
  EXPECT_EQ(window.LookUp().LastPhrase(), "copied words");
}

// With nothing selected, each action asks for a phrase and offers the last phrase remembered. A
// cancel opens nothing and keeps that phrase. A confirmed answer becomes the new last phrase.
TEST_F(LookupTest, WithNothingSelectedThePromptOffersTheLastPhraseAndACancelKeepsIt) {
  app::MainWindow& window = StartWithRecordedPrompt();
  Current().selection = "first phrase";
  window.LookUp().WebSearch();
  EXPECT_TRUE(prompts.empty());
  // The first search opened a results tab, which is now current and has no selection, so the
  // actions that follow must prompt.
  FakeBrowser* results_tab = &Current();  // nothing is selected there

  answers = {std::nullopt};
  window.LookUp().LookUpInDictionary();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].caption, "Dictionary Search");
  EXPECT_EQ(prompts[0].prompt, "Enter Phrase to Look Up :-");
  EXPECT_EQ(prompts[0].offered, "first phrase");
  EXPECT_EQ(form->CurrentBrowser(), results_tab) << "a cancel opens nothing";
  EXPECT_EQ(window.LookUp().LastPhrase(), "first phrase");

  // A typed address given to Launch opens in a new tab, just as a selected one would.
  answers = {std::string("www.typed.test")};
  window.LookUp().LaunchSelection();
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[1].caption, "Launch");
  EXPECT_EQ(prompts[1].prompt, "Enter Command to Launch :-");
  EXPECT_EQ(prompts[1].offered, "first phrase");
  EXPECT_EQ(NewTabAddress(results_tab), "www.typed.test");
  EXPECT_EQ(window.LookUp().LastPhrase(), "www.typed.test");

  answers = {std::string("  typed")};  // a typed search is not trimmed
  FakeBrowser* before = &Current();
  window.LookUp().WebSearch();
  ASSERT_EQ(prompts.size(), 3u);
  EXPECT_EQ(prompts[2].caption, "Google Search");
  EXPECT_EQ(prompts[2].offered, "www.typed.test");
  // The leading blanks of the typed "  typed" survive and turn into "++".
  EXPECT_EQ(NewTabAddress(before), "http://search.test/search?q=++typed&num=100");

  // An answer of blanks only counts as nothing to look up, so it neither opens a tab nor launches
  // anything.
  answers = {std::string("   ")};  // blanks only: nothing to look up
  before = &Current();
  window.LookUp().Translate();
  EXPECT_EQ(NewTabAddress(before), "");
  EXPECT_TRUE(launcher.actions.empty());
}

// This prompt starts closing the window before it answers. Both the launch path and the search
// path must then drop the typed answer, opening no tab and launching nothing.
TEST_F(LookupTest, AWindowThatBeganToCloseWhileThePromptWasUpOpensAndLaunchesNothing) {
  app::MainWindow& window = Start();
  std::string typed;
  window.LookUp().SetPhrasePrompt([&](const std::string&, const std::string&, std::string& value) {
    window.BeginClose();
    value = typed;
    return true;
  });
  const std::pair<std::string, std::function<void()>> cases[] = {
      {"mytool notes.txt", [&] { window.LookUp().LaunchSelection(); }},
      {"typed words", [&] { window.LookUp().WebSearch(); }},
  };
  for (const auto& [text, action] : cases) {
    SCOPED_TRACE(text);
    typed = text;
    FakeBrowser* before = &Current();
    action();
    EXPECT_TRUE(window.Closing());
    EXPECT_EQ(NewTabAddress(before), "");
    EXPECT_TRUE(launcher.actions.empty());
  }
}

// Answers the input prompt once it is on screen: records what it offers, then confirms with
// the given text or cancels.
void AnswerPromptWhenShown(dialogs::PromptDialog& prompt, std::vector<std::string>& offered,
                           std::optional<std::string> answer) {
  // The prompt is shown modally after this function returns, so a timer checks every 10 ms and
  // keeps running, by returning true, until the dialog is visible. It then records "title | label
  // | offered text", fills in and confirms the answer or presses Cancel, and returns false to
  // stop. The answer is captured by value because the callback runs after this function has ended.
  Glib::signal_timeout().connect(
      [&prompt, &offered, answer] {
        if (!prompt.get_visible()) return true;  // look again
        offered.push_back(prompt.get_title() + " | " + prompt.PromptLabel.get_text() + " | " +
                          prompt.AnswerBox.get_entry()->get_text());
        if (answer) {
          prompt.AnswerBox.get_entry()->set_text(*answer);
          prompt.OKButton->clicked();
        } else {
          prompt.CancelButton->clicked();
        }
        return false;
      },
      10);
}

// Uses the real prompt dialog instead of a recorded lambda, answered by AnswerPromptWhenShown.
TEST_F(LookupTest, TheInputPromptAsksWhenNothingIsSelected) {
  app::MainWindow& window = Start();
  dialogs::PromptDialog prompt(&window);
  // Only the prompt dialog is installed; the other two are null.
  window.SetDialogs(&prompt, nullptr, nullptr);
  Current().selection = "earlier";
  // This search runs on a selection, so it opens no prompt but makes "earlier" the phrase the
  // later prompts offer.
  window.LookUp().WebSearch();
  std::vector<std::string> offered;

  FakeBrowser* before = &Current();
  AnswerPromptWhenShown(prompt, offered, std::nullopt);
  window.LookUp().WebSearch();
  EXPECT_EQ(offered,
            std::vector<std::string>{"Google Search | Enter Phrase to Look Up :- | earlier"});
  // The cancel left the same tab current, so no tab was opened.
  EXPECT_EQ(form->CurrentBrowser(), before);

  AnswerPromptWhenShown(prompt, offered, std::string("typed word"));
  window.LookUp().LookUpInDictionary();
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[1], "Dictionary Search | Enter Phrase to Look Up :- | earlier");
  EXPECT_EQ(NewTabAddress(before), "http://dict.test/typed+word");
  EXPECT_EQ(window.LookUp().LastPhrase(), "typed word");
  // The dialog is a local that dies when the test ends, so the window is told to drop it first.
  window.SetDialogs(nullptr, nullptr, nullptr);
}

// A key press as the display would deliver it to the main window.
void PressKey(app::MainWindow& window, unsigned keyval, unsigned state = 0) {
  // Builds a raw key-press event for the main window's display window and hands it to GTK
  // directly.
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  // The window is referenced here because freeing the event releases the window reference it
  // holds.
  event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
  event->key.keyval = keyval;
  event->key.state = state;
  event->key.time = GDK_CURRENT_TIME;
  // Key bindings (Enter, End) go by the hardware key code.
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // The first key code the keymap gives for this key is used. If the key has no entry, the
  // hardware keycode is left at 0.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                        keyval, &keys, &count) &&
      count > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  }
  // Frees the entry array that gdk_keymap_get_entries_for_keyval allocated.
  g_free(keys);
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  // The event is given the default seat's keyboard as its device.
  gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
  // GTK handles the event synchronously, so its effects can be checked as soon as this returns.
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// Opening the bar focuses its entry. Each edit searches again, and "Match case" puts "Case" into
// the search. Return and Shift+Return go to next and previous, and keys meant for the page land in
// the bar's entry. Esc belongs to the bar: it hides the bar, calls FindFinish and leaves the
// address box alone.
TEST_F(LookupTest, FindBarSearchesTheCurrentPageAndEscCloses) {
  app::MainWindow& window = StartWithRecordedPrompt();
  window.LookUp().OpenFindBar();
  // Settle lets the bar be shown and focused before the checks below.
  Settle();
  ASSERT_NE(window.LookUp().PageFindBar(), nullptr);
  app::FindBar& bar = *window.LookUp().PageFindBar();
  EXPECT_TRUE(bar.get_visible());
  EXPECT_TRUE(bar.Text.has_focus());
  FakeBrowser& page = Current();
  // Clearing the recorded calls makes back() reflect only the calls the bar makes.
  page.calls.clear();

  bar.Text.set_text("needle");
  EXPECT_EQ(page.calls.back(), "FindText needle");
  page.RaiseFindMatches(3);
  EXPECT_EQ(bar.Matches.get_text(), "3 matches");
  bar.MatchCase.set_active(true);
  EXPECT_EQ(page.calls.back(), "FindText Case needle");
  bar.Next.clicked();
  EXPECT_EQ(page.calls.back(), "FindNext");
  bar.Previous.clicked();
  EXPECT_EQ(page.calls.back(), "FindPrevious");
  PressKey(window, GDK_KEY_Return);
  EXPECT_EQ(page.calls.back(), "FindNext");
  PressKey(window, GDK_KEY_Return, GDK_SHIFT_MASK);
  EXPECT_EQ(page.calls.back(), "FindPrevious");

  // Keys the window would otherwise send to the page reach the bar's entry.
  PressKey(window, GDK_KEY_End);
  PressKey(window, GDK_KEY_space);
  // End moved the cursor to the end of the entry, so the space was added after "needle".
  EXPECT_EQ(bar.Text.get_text(), "needle ");
  EXPECT_TRUE(page.keys_received.empty());

  PressKey(window, GDK_KEY_Escape);
  EXPECT_FALSE(bar.get_visible());
  EXPECT_EQ(page.calls.back(), "FindFinish");
  EXPECT_EQ(window.Ui().AddressBox.get_entry()->get_text(), "http://start.test/") << "Esc was the bar's";

  window.LookUp().OpenFindBar();  // opens again with the same text, searched again
  EXPECT_TRUE(bar.get_visible());
  // Opening the bar again repeats the search with the kept text, including the space typed
  // earlier.
  EXPECT_EQ(page.calls.back(), "FindText Case needle ");
}

// The bar works on whichever tab is current. After a switch, the next action ends the search on
// the old page and searches again on the new page. Match counts from the old page are ignored from
// then on.
TEST_F(LookupTest, FindBarFollowsTheCurrentTab) {
  app::MainWindow& window = StartWithRecordedPrompt();
  FakeBrowser& first = Current();
  window.LookUp().OpenFindBar();
  window.LookUp().PageFindBar()->Text.set_text("word");
  window.NewTab();
  FakeBrowser& second = Current();
  ASSERT_NE(&first, &second);
  first.calls.clear();
  window.LookUp().PageFindBar()->Next.clicked();
  EXPECT_EQ(first.calls, std::vector<std::string>{"FindFinish"});
  EXPECT_EQ(second.calls.back(), "FindText word");
  first.RaiseFindMatches(7);  // late news from the old page is not shown
  EXPECT_EQ(window.LookUp().PageFindBar()->Matches.get_text(), "");
  second.RaiseFindMatches(1);
  // One match is reported in the singular form.
  EXPECT_EQ(window.LookUp().PageFindBar()->Matches.get_text(), "1 match");
}

// The bar adds its own listener beside any other listener. When the bar is destroyed, that
// connection is removed, so the signal keeps only the test's listener.
TEST_F(LookupTest, FindBarListensBesideOthersAndStopsListeningWhenItGoes) {
  app::MainWindow& window = StartWithRecordedPrompt();
  FakeBrowser& page = Current();
  std::vector<unsigned> heard;
  page.signal_find_matches().connect(
      [&](host::BrowserControl&, unsigned matches) { heard.push_back(matches); });
  {
    // The bar is given the window and a function returning the page it should search.
    app::FindBar bar(window, [&page]() -> host::BrowserControl* { return &page; });
    bar.show();
    bar.Text.set_text("word");
    page.RaiseFindMatches(2);
    EXPECT_EQ(bar.Matches.get_text(), "2 matches");
  }
  page.RaiseFindMatches(5);  // the bar is gone: only the other listener hears it
  EXPECT_EQ(heard, (std::vector<unsigned>{2, 5}));
  // Only the test's own listener is still connected after the bar is gone.
  EXPECT_EQ(page.signal_find_matches().size(), 1u);
}

// 0 is reported as "No matches" and 1 in the singular. Counts up to 1000 are shown as numbers, and
// anything above 1000 is shown as "More than 1000 matches".
TEST(MatchCountText, NamesTheNumberOfMatches) {
  EXPECT_EQ(app::MatchCountText(0), "No matches");
  EXPECT_EQ(app::MatchCountText(1), "1 match");
  EXPECT_EQ(app::MatchCountText(42), "42 matches");
  EXPECT_EQ(app::MatchCountText(1000), "1000 matches");
  EXPECT_EQ(app::MatchCountText(1001), "More than 1000 matches");
}

}  // namespace
