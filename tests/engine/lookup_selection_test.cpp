// Search and look-up of text selected in a real page, with the look-up services on a loopback
// server of the test's own.
#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/find_bar.h"
#include "app/main_window.h"
#include "host/webkit_browser.h"
#include "support/http_server.h"
#include "support/clipboard_text.h"
#include "support/recording_launcher.h"
#include "support/recording_presenter.h"
#include "support/wait_until.h"
#include "unit/util_test_helpers.h"
#include "util/launch.h"
#include "util/paths.h"
#include "util/text.h"

namespace {

using testsupport::WaitUntil;

// Whether the server was asked for this target ("/search?q=…").
bool Received(testsupport::HttpServer& server, const std::string& target) {
  // Each request target is compared whole, query string included, so a search that adds or drops a
  // parameter does not count as received.
  const auto all = server.Requests();
  return std::find(all.begin(), all.end(), target) != all.end();
}

using testsupport::RecordingLauncher;

using testsupport::ClipboardText;

// Selects the whole 'words' paragraph and returns the selection text; the page decodes its entity,
// so the phrase is "alpha beta&gamma" followed by two spaces, which the tests expect to see
// trimmed in the last phrase.
constexpr const char* kSelectWords =
    "(function() { var range = document.createRange();"
    " range.selectNodeContents(document.getElementById('words'));"
    " var selection = window.getSelection(); selection.removeAllRanges();"
    " selection.addRange(range); return selection.toString(); })()";

// Members are built in declaration order, so the server exists before the three environment
// settings that point the look-up services at it; the window comes last and reads them when it is
// opened.
class LookupSelectionTest : public ::testing::Test {
 protected:
  LookupSelectionTest() {
    // The executable path is set before LibraryStartup and lies inside the scratch folder.
    util::SetExecutablePathForTesting(dir / "kxbrowser");
    util::LibraryStartup();
    utiltest::WriteBytes(dir / "page.html",
                         "<html><head><title>Words</title></head><body>"
                         "<p id='words'>alpha beta&amp;gamma  </p><p>other text</p>"
                         "</body></html>");
  }

  // The window on the page, the page's first tab current.
  app::MainWindow& Open() {
    // Each look-up service gets the same page, so any of them turns the new tab's title into
    // "Looked Up".
    const std::string looked_up = "<html><head><title>Looked Up</title></head><body>ok</body></html>";
    // The dictionary path is the phrase with spaces as "+" and "&" as "%26"; the translate base
    // ends in a fragment, so only "/translate" ever reaches the server.
    for (const char* path : {"/search", "/dict/alpha+beta%26gamma", "/translate"}) {
      server.Route(path, {.body = looked_up});
    }
    form = std::make_unique<app::MainWindow>(host::MakeWebKitBrowser,
                                         std::vector<std::string>{dir / "page.html"});
    form->RunStartup();
    // Every prompt is recorded as "caption: offered value" and answered with false, so the look-up
    // behaves as if the user cancelled it.
    form->LookUp().SetPhrasePrompt([this](const std::string& caption, const std::string&,
                                   std::string& value) {
      prompts.push_back(caption + ": " + value);
      return false;
    });
    EXPECT_TRUE(WaitUntil([&] { return form->get_title() == "KX Browser - Words"; }));
    return *form;
  }
  // Back to the page's tab, with the words selected (or nothing).
  void SelectOnPage(bool words) {
    // Notebook page 0 holds the tab the window numbers 1; the assert keeps the later TabAt(1)
    // comparisons meaningful.
    form->Ui().Pages.set_current_page(0);
    ASSERT_EQ(form->CurrentBrowser(), &form->TabAt(1).Browser());
    // The script runs only once the page has finished loading, so the selection lands on the
    // loaded paragraph.
    ASSERT_TRUE(WaitUntil([&] { return !form->CurrentBrowser()->Busy(); }));
    // Clearing also returns a value ('none'), so has_value checks both branches alike.
    const auto selected = form->CurrentBrowser()->RunScript(
        words ? kSelectWords : "window.getSelection().removeAllRanges(); 'none'");
    ASSERT_TRUE(selected.has_value());
  }

  utiltest::TempDir dir;
  testsupport::RecordingPresenter presenter;
  testsupport::HttpServer server;
  utiltest::ScopedEnv search{"KXB_SEARCH_BASE", server.Url("") + "/search?q="};
  utiltest::ScopedEnv dictionary{"KXB_DICTIONARY_BASE", server.Url("") + "/dict/"};
  utiltest::ScopedEnv translate{"KXB_TRANSLATE_BASE", server.Url("") + "/translate#auto|en|"};
  RecordingLauncher launcher;
  std::vector<std::string> prompts;
  std::unique_ptr<app::MainWindow> form;
};

TEST_F(LookupSelectionTest, WebSearchOfTheSelectionOpensANewTabThatReachesTheSearchServer) {
  app::MainWindow& window = Open();
  SelectOnPage(true);
  // The clipboard is set after selecting and checked afterwards, so the look-up must read the
  // selection without overwriting the user's clipboard.
  Gtk::Clipboard::get()->set_text("the user's clipboard");
  window.LookUp().WebSearch();
  // A different current browser means the search opened a new tab.
  EXPECT_NE(window.CurrentBrowser(), &window.TabAt(1).Browser()) << "a new tab";
  // The search adds "&num=100" after the encoded phrase.
  EXPECT_TRUE(WaitUntil(
      [&] { return Received(server, "/search?q=alpha+beta%26gamma&num=100"); }))
      << ::testing::PrintToString(server.Requests());
  EXPECT_TRUE(WaitUntil([&] { return window.get_title() == "KX Browser - Looked Up"; }));
  EXPECT_EQ(ClipboardText(), "the user's clipboard");
  EXPECT_TRUE(prompts.empty());
}

TEST_F(LookupSelectionTest, DictionaryTranslationAndLaunchUseTheSelectionAndKeepTheClipboard) {
  app::MainWindow& window = Open();

  SelectOnPage(true);
  Gtk::Clipboard::get()->set_text("first clipboard text");
  window.LookUp().LookUpInDictionary();
  EXPECT_TRUE(WaitUntil([&] { return Received(server, "/dict/alpha+beta%26gamma"); }))
      << ::testing::PrintToString(server.Requests());
  EXPECT_EQ(ClipboardText(), "first clipboard text");

  SelectOnPage(true);
  Gtk::Clipboard::get()->set_text("second clipboard text");
  window.LookUp().Translate();
  host::BrowserControl* translation = window.CurrentBrowser();
  EXPECT_TRUE(WaitUntil([&] { return Received(server, "/translate"); }))
      << ::testing::PrintToString(server.Requests());
  EXPECT_TRUE(WaitUntil([&] {
    // g_uri_unescape_string gives null on a bad escape; an empty string then fails the comparison
    // instead of crashing.
    gchar* address = g_uri_unescape_string(translation->LocationURL().c_str(), nullptr);
    const std::string text = address ? address : "";
    g_free(address);
    // The phrase stays in the fragment, unencoded after unescaping: "/translate#auto|en|alpha
    // beta&gamma".
    return text == server.Url("") + "/translate#auto|en|alpha beta&gamma";
  })) << translation->LocationURL();
  EXPECT_EQ(ClipboardText(), "second clipboard text");

  SelectOnPage(true);
  Gtk::Clipboard::get()->set_text("third clipboard text");
  window.LookUp().LaunchSelection();
  // Neither a program nor a file: an address, which opens in a new tab.
  EXPECT_TRUE(launcher.actions.empty()) << ::testing::PrintToString(launcher.actions);
  EXPECT_NE(window.CurrentBrowser(), translation);
  EXPECT_EQ(ClipboardText(), "third clipboard text");
  EXPECT_TRUE(prompts.empty());
  EXPECT_EQ(window.LookUp().LastPhrase(), "alpha beta&gamma");
}

TEST_F(LookupSelectionTest, WithNothingSelectedThePromptOffersTheLastPhraseAndCancelKeepsIt) {
  app::MainWindow& window = Open();
  SelectOnPage(true);
  window.LookUp().LaunchSelection();  // "alpha beta&gamma" becomes the last phrase (and opens a tab)
  ASSERT_EQ(window.LookUp().LastPhrase(), "alpha beta&gamma");

  SelectOnPage(false);
  Gtk::Clipboard::get()->set_text("still mine");
  window.LookUp().WebSearch();
  // With no selection, the prompt offers the last phrase; since it is cancelled, nothing opens and
  // the phrase is kept.
  EXPECT_EQ(prompts, std::vector<std::string>{"Google Search: alpha beta&gamma"});
  EXPECT_EQ(window.CurrentBrowser(), &window.TabAt(1).Browser()) << "nothing opened";
  EXPECT_EQ(window.LookUp().LastPhrase(), "alpha beta&gamma");
  EXPECT_EQ(ClipboardText(), "still mine");

  window.LookUp().LookUpInDictionary();
  EXPECT_EQ(prompts.back(), "Dictionary Search: alpha beta&gamma");
}

}  // namespace

namespace {

TEST_F(LookupSelectionTest, FindBarCountsTheMatchesInThePage) {
  app::MainWindow& window = Open();
  SelectOnPage(false);
  window.LookUp().OpenFindBar();
  ASSERT_NE(window.LookUp().PageFindBar(), nullptr);
  app::FindBar& bar = *window.LookUp().PageFindBar();
  struct Case {
    const char* text;
    bool match_case;
    const char* shown;
  };
  // Worked counts for the page body "alpha beta&gamma" and "other text": "A" ignoring case is 2 +
  // 1 + 2 = 5, while "text" is found once; the title is not counted.
  const Case cases[] = {
      {"text", false, "1 match"}, {"A", false, "5 matches"}, {"ALPHA", true, "No matches"},
      {"ALPHA", false, "1 match"}, {"zzz", false, "No matches"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bar.MatchCase.set_active(c.match_case);
    bar.Text.set_text(c.text);
    // Counting can finish after the text is set, so the test polls the shown label for up to ten
    // seconds.
    EXPECT_TRUE(WaitUntil([&] { return bar.Matches.get_text() == c.shown; }, 10000))
        << bar.Matches.get_text();
  }
}

}  // namespace
