// Which title changes become history entries.
#include "support/gui_fixture.h"
#include "util/files.h"
#include "util/settings.h"

namespace {

using testsupport::MainWindowTest;

// These helpers drive slot 1's page and read the history file kept beside the program. Listed
// looks for an exact HREF="address" entry in that file.
class HistoryRuleTest : public MainWindowTest {
 protected:
  // Raises a title change from slot 1's page at an address.
  void Title(const std::string& address, const std::string& title) {
    // The location is set before the title is raised, so the address read at title time is the one
    // given here.
    browsers[1].location = address;
    browsers[1].RaiseTitle(title);
  }
  std::string History() { return util::ReadTextFile(ProgramFile(".html")); }
  bool Listed(const std::string& address) {
    return History().find("HREF=\"" + address + "\"") != std::string::npos;
  }
};

TEST_F(HistoryRuleTest, RecordsRealTitlesOnceAndSkipsBareAddressesAndErrors) {
  Start();
  Title("http://a.test/", "http://a.test/");  // a bare address while loading
  // Nothing has been written yet: the only title so far was the bare address.
  EXPECT_TRUE(History().empty());
  Title("http://a.test/", "Page A");
  EXPECT_TRUE(Listed("http://a.test/"));
  Title("http://w.test/", "www.w.test");  // "www." titles count
  EXPECT_TRUE(Listed("http://w.test/"));

  Title("http://gone.test/", "404 Not Found");
  Title("http://gone.test/", "Now Found");  // the error address stays remembered
  EXPECT_FALSE(Listed("http://gone.test/"));

  Title("http://a.test/?again", "Page A again");  // same key
  Title("", "");
  const std::string history = History();
  EXPECT_EQ(history.find("a.test/?again"), std::string::npos);
  // An empty address with an empty title adds no entry, not even an empty HREF.
  EXPECT_EQ(history.find("HREF=\"\""), std::string::npos);
}

// Slot 1 raises the titles while the current tab is slot 2. Recording depends on what the current
// tab shows, not on which tab raised the title. It stops while that tab shows the history file or
// a page under the dictionary base, and it resumes once the tab shows an ordinary page.
TEST_F(HistoryRuleTest, NothingIsRecordedWhileTheCurrentTabShowsAnOwnPage) {
  app::MainWindow& form = Start();
  form.OpenInNewTab("history");
  browsers[2].RaiseComplete("file://" + ProgramFile(".html"));
  Title("http://other.test/", "Other");
  browsers[2].RaiseComplete(util::DictionaryBase() + "word");
  Title("http://other.test/", "Other");
  EXPECT_TRUE(History().empty());
  browsers[2].RaiseComplete("http://plain.test/");
  Title("http://other.test/", "Other");
  EXPECT_TRUE(Listed("http://other.test/"));
}

TEST_F(HistoryRuleTest, HistoryButtonOpensThePageBesideTheProgram) {
  app::MainWindow& form = Start();
  form.ShowHistory();
  EXPECT_EQ(browsers[1].Navigations().back(), ProgramFile(".html"));
}

// The first add is announced in the status bar. Adding the exact same address again stays silent.
// A different query on the same page is a duplicate and gets a message box, while a different
// fragment makes a new entry. The favourites file itself is never added.
TEST_F(HistoryRuleTest, FavouritesAddOnceReportDuplicatesAndIgnoreOwnPages) {
  app::MainWindow& form = Start();
  const auto add = [&](const std::string& address) {
    browsers[1].RaiseComplete(address);
    form.AddFavourite();
  };
  add("http://f.test/a?x=1");
  // The status label is read straight from the message area, as StatusText does in the downloads
  // tests.
  auto* status = dynamic_cast<Gtk::Container*>(form.Ui().StatusBar.get_message_area());
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(dynamic_cast<Gtk::Label*>(status->get_children().at(0))->get_text(),
            "Added to Favourites: http://f.test/a?x=1");
  add("http://f.test/a?x=1");  // second click on the same page: silent
  EXPECT_TRUE(presenter.messages.empty());
  add("http://f.test/a?x=2");
  ASSERT_EQ(presenter.messages.size(), 1u);
  EXPECT_EQ(presenter.messages[0].text, "Already have this Site Bookmarked");
  add("http://f.test/a#part");  // the fragment makes another key
  add("file://" + form.FavouritesFile());
  const std::string page = util::ReadTextFile(form.FavouritesFile());
  EXPECT_NE(page.find("HREF=\"http://f.test/a#part\""), std::string::npos);
  // This check finds no entry for the favourites file, the file whose name ends in
  // "KXFAVBRO.html".
  EXPECT_EQ(page.find("KXFAVBRO.html\""), std::string::npos);

  form.ShowFavourites();
  // ShowFavourites opens the file by its bare path, just as ShowHistory does.
  EXPECT_EQ(browsers[1].Navigations().back(), form.FavouritesFile());
}

}  // namespace
