/*
 * Tests RecordVisit and AddFavourite, which append one dated link line per page to an HTML file
 * and create that file's fixed header when it is new. Each test gets an empty folder of its own
 * and checks the whole file byte for byte. A line is skipped when its key, the address cut at a
 * query or fragment, is already written. Every text is escaped to pure ASCII. A failed write
 * leaves the file as it was. IsErrorTitle is checked separately against a table of titles.
 */
#include "tools/page_entries.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/fake_clock.h"
#include "util_test_helpers.h"

namespace {

namespace fs = std::filesystem;

// The expected start of a new history page, made of two pieces of 76 and 35 bytes; these are the
// lengths checked for HistoryLayout below.
const std::string kHistoryHeader =
    "<HTML><HEAD><TITLE>KX Browser History</TITLE></HEAD><BODY BGCOLOR=\"#FCEDFC\">"
    "\r\n<H2>KX Browser History</H2><HR>\r\n";
const std::string kFavouritesHeader =
    "<HTML><HEAD><TITLE>KX Browser Favourites</TITLE></HEAD><BODY BGCOLOR=\"#FAEB9C\">"
    "\r\n<H2>KX Browser Favourites</H2><HR>\r\n";
// A fixed date text, so that whole entries can be compared exactly; without it the writers use the
// local date and time.
const std::string kWhen = "01/02/24 10:11:12";

class PageEntriesTest : public testing::Test {
 protected:
  // The folder name joins the process id and the test name, so parallel runs and separate tests
  // never share files; remove_all first empties a folder that an interrupted run left behind.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kxpages" + std::to_string(getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    history_ = (dir_ / "kxbrowser.html").string();
    favourites_ = (dir_ / "KXFAVBRO.html").string();
  }
  void TearDown() override {
    fs::remove_all(dir_);
  }

  // Binary mode keeps CR LF exactly as written; a missing file reads as an empty string.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  // Builds the exact line expected: the date, the link with the full address and the title, then
  // the key in square brackets and CR LF. The address and the key differ whenever a query or
  // fragment was cut off.
  static std::string Entry(const std::string& address, const std::string& title,
                           const std::string& key) {
    return kWhen + " <A HREF=\"" + address + "\">" + title + "</A> [" + key + "]<BR>\r\n";
  }

  testsupport::FakeClock clock_;  // retries pass without real waiting
  fs::path dir_;
  std::string history_;
  std::string favourites_;
};

TEST_F(PageEntriesTest, HeaderTextsHaveTheirFixedLengths) {
  EXPECT_EQ(tools::HistoryLayout().header_first.size(), 76u);
  EXPECT_EQ(tools::HistoryLayout().header_second.size(), 35u);
  EXPECT_EQ(tools::FavouritesLayout().header_first.size(), 79u);
  EXPECT_EQ(tools::FavouritesLayout().header_second.size(), 38u);
}

TEST_F(PageEntriesTest, FirstVisitCreatesTheHeaderAndOneEntry) {
  EXPECT_EQ(tools::RecordVisit(history_, "http://a.com/x?q=1#f", "Title", kWhen),
            tools::AppendResult::Added);
  EXPECT_EQ(Read(history_),
            kHistoryHeader + Entry("http://a.com/x?q=1#f", "Title", "http://a.com/x"));
}

TEST_F(PageEntriesTest, HistoryKeyIgnoresQueryAndFragmentAndKeepsLetterCase) {
  ASSERT_EQ(tools::RecordVisit(history_, "http://a.com/x?q=1", "One", kWhen),
            tools::AppendResult::Added);
  const struct {
    std::string address;
    tools::AppendResult expected;
  } cases[] = {
      {"http://a.com/x?other", tools::AppendResult::AlreadyPresent},
      {"http://a.com/x#part", tools::AppendResult::AlreadyPresent},
      {"http://a.com/x", tools::AppendResult::AlreadyPresent},
      {"http://a.com/X", tools::AppendResult::Added},
      {"HTTP://a.com/x", tools::AppendResult::Added},
      {"http://a.com/X#again", tools::AppendResult::AlreadyPresent},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tools::RecordVisit(history_, c.address, "T", kWhen), c.expected) << c.address;
  }
  EXPECT_EQ(Read(history_), kHistoryHeader + Entry("http://a.com/x?q=1", "One", "http://a.com/x") +
                                Entry("http://a.com/X", "T", "http://a.com/X") +
                                Entry("HTTP://a.com/x", "T", "HTTP://a.com/x"));
}

TEST_F(PageEntriesTest, FavouritesKeyKeepsTheFragment) {
  const struct {
    std::string address;
    tools::AppendResult expected;
  } cases[] = {
      {"http://b.org/p?x=1#top", tools::AppendResult::Added},
      {"http://b.org/p?z", tools::AppendResult::AlreadyPresent},
      {"http://b.org/p#top", tools::AppendResult::Added},
      {"http://b.org/p#top?y", tools::AppendResult::AlreadyPresent},
      {"http://b.org/P", tools::AppendResult::Added},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tools::AddFavourite(favourites_, c.address, "Bee", kWhen), c.expected) << c.address;
  }
  EXPECT_EQ(Read(favourites_), kFavouritesHeader +
                                   Entry("http://b.org/p?x=1#top", "Bee", "http://b.org/p") +
                                   Entry("http://b.org/p#top", "Bee", "http://b.org/p#top") +
                                   Entry("http://b.org/P", "Bee", "http://b.org/P"));
}

// The old 25 bytes are not kept: the file ends up as only the header and the new entry.
TEST_F(PageEntriesTest, ShortFileIsGivenTheHeaderOverItsFirstBytes) {
  Write(history_, "old bytes of a short file");
  EXPECT_EQ(tools::RecordVisit(history_, "http://c.net/", "C", kWhen), tools::AppendResult::Added);
  EXPECT_EQ(Read(history_), kHistoryHeader + Entry("http://c.net/", "C", "http://c.net/"));
}

// A 50-byte file is kept whole and the entry follows it directly, with no header inserted.
TEST_F(PageEntriesTest, FileOfFiftyBytesIsNeverGivenAHeader) {
  const std::string edited(50, 'e');
  Write(favourites_, edited);
  EXPECT_EQ(tools::AddFavourite(favourites_, "http://c.net/", "C", kWhen),
            tools::AppendResult::Added);
  EXPECT_EQ(Read(favourites_), edited + Entry("http://c.net/", "C", "http://c.net/"));
}

// Each title gets its own address so that every call adds a line. Markup becomes entities, and
// each non-ASCII character becomes a decimal reference of its code point. Each byte outside a
// valid UTF-8 sequence becomes one reference of its own, as 0xE9 gives &#233; and 0x80 gives
// &#8364;. So overlong and surrogate forms never become a single character.
TEST_F(PageEntriesTest, TextsAreEscapedSoThePageIsPureAscii) {
  const struct {
    const char* name;
    std::string title;
    std::string written;
  } cases[] = {
      {"percent signs are literal", "100% %s %n %%", "100% %s %n %%"},
      {"markup", "<script>alert(\"x\")</script> & co", "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; co"},
      {"UTF-8 text", "Caf\xC3\xA9 \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
       "Caf&#233; &#8211; &#26085;&#26412; &#128512;"},
      {"bytes that are not UTF-8", "\xE9t\xE9 \x80 \xC3", "&#233;t&#233; &#8364; &#195;"},
      {"overlong and surrogate forms", "\xC0\xAF \xED\xA0\x80", "&#192;&#175; &#237;&#160;&#8364;"},
      {"line breaks stay inside the entry", "a\r\nb", "a&#13;&#10;b"},
  };
  int n = 0;
  std::string expected = kHistoryHeader;
  for (const auto& c : cases) {
    const std::string address = "http://d.com/" + std::to_string(++n);
    EXPECT_EQ(tools::RecordVisit(history_, address, c.title, kWhen), tools::AppendResult::Added)
        << c.name;
    expected += Entry(address, c.written, address);
  }
  EXPECT_EQ(Read(history_), expected);
}

// The key is taken from the escaped address cut at '?'. The second call therefore compares the
// same escaped text and finds it.
TEST_F(PageEntriesTest, EscapedAddressMakesTheKeyThatIsFoundAgain) {
  const std::string address = "http://e.com/a&b\"<c>/\xC3\xBC?q=\"1\"";
  const std::string written = "http://e.com/a&amp;b&quot;&lt;c&gt;/&#252;";
  EXPECT_EQ(tools::RecordVisit(history_, address, "E", kWhen), tools::AppendResult::Added);
  EXPECT_EQ(tools::RecordVisit(history_, address, "E", kWhen),
            tools::AppendResult::AlreadyPresent);
  EXPECT_EQ(Read(history_),
            kHistoryHeader + Entry(written + "?q=&quot;1&quot;", "E", written));
}

// The date text is escaped like the title.
TEST_F(PageEntriesTest, DateTimeIsEscapedToo) {
  EXPECT_EQ(tools::RecordVisit(history_, "http://f.com/", "F", "d\xC3\xA9" "c <1>"),
            tools::AppendResult::Added);
  EXPECT_EQ(Read(history_), kHistoryHeader +
                                "d&#233;c &lt;1&gt; <A HREF=\"http://f.com/\">F</A> "
                                "[http://f.com/]<BR>\r\n");
}

// The real date varies, so only the part after it is compared; ASSERT_GT makes sure some date text
// stands before that part.
TEST_F(PageEntriesTest, LocalDateAndTimeAreUsedByDefault) {
  EXPECT_FALSE(tools::LocalDateTimeText().empty());
  EXPECT_EQ(tools::RecordVisit(history_, "http://g.com/", "G"), tools::AppendResult::Added);
  const std::string content = Read(history_);
  const std::string tail = " <A HREF=\"http://g.com/\">G</A> [http://g.com/]<BR>\r\n";
  ASSERT_GT(content.size(), kHistoryHeader.size() + tail.size());
  EXPECT_EQ(content.substr(content.size() - tail.size()), tail);
}

TEST_F(PageEntriesTest, FileThatCannotBeOpenedRecordsNothing) {
  const std::string missing_folder = (dir_ / "no such folder" / "kxbrowser.html").string();
  EXPECT_EQ(tools::RecordVisit(missing_folder, "http://h.com/", "H", kWhen),
            tools::AppendResult::Failed);
  EXPECT_EQ(tools::AddFavourite(missing_folder, "http://h.com/", "H", kWhen),
            tools::AppendResult::Failed);
  // A failed open must not create the missing folder or the file.
  EXPECT_FALSE(fs::exists(missing_folder));
}

// After the failed append the file must equal its earlier bytes exactly, so no cut-off part of the
// line may remain.
TEST_F(PageEntriesTest, AnAppendThatRunsOutOfRoomLeavesTheFileAsItWas) {
  ASSERT_EQ(tools::RecordVisit(history_, "http://a.com/", "A", kWhen), tools::AppendResult::Added);
  const std::string before = Read(history_);
  std::string reason;
  tools::AppendResult result;
  {
    // Room for a few more bytes only: the entry would be cut in the middle of its line.
    const utiltest::FileSizeLimit room(before.size() + 10);
    result = tools::RecordVisit(history_, "http://b.com/", "B", kWhen, &reason);
  }
  EXPECT_EQ(result, tools::AppendResult::Failed);
  // The reason is the system's text for a file grown too large.
  EXPECT_EQ(reason, std::strerror(EFBIG));
  EXPECT_EQ(Read(history_), before);
  // The next entry starts a line of its own.
  ASSERT_EQ(tools::RecordVisit(history_, "http://c.com/", "C", kWhen), tools::AppendResult::Added);
  EXPECT_EQ(Read(history_), before + Entry("http://c.com/", "C", "http://c.com/"));
}

// 20 bytes is less than the 117-byte favourites header, so even creating the page fails. Neither
// the page nor a temporary file may remain.
TEST_F(PageEntriesTest, ANewPageThatCannotBeWrittenWholeLeavesNothingBehind) {
  std::string reason;
  {
    const utiltest::FileSizeLimit room(20);
    EXPECT_EQ(tools::AddFavourite(favourites_, "http://a.com/", "A", kWhen, &reason),
              tools::AppendResult::Failed);
  }
  EXPECT_EQ(reason, std::strerror(EFBIG));
  EXPECT_FALSE(fs::exists(favourites_));
  EXPECT_TRUE(fs::is_empty(dir_)) << "no temporary file is left";
}

// A phrase counts wherever it stands in the title, as "page not found - example" shows. "404"
// alone and an empty title do not count.
TEST(IsErrorTitle, KnowsTheFiveErrorPhrases) {
  const struct {
    std::string title;
    bool expected;
  } cases[] = {
      {"the page cannot be found", true},   {"page not found - example", true},
      {"404 not found", true},              {"cannot find server", true},
      {"no page to display", true},         {"a found page", false},
      {"404", false},                       {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(tools::IsErrorTitle(c.title), c.expected) << c.title;
}

}  // namespace
