/*
 * Tests the lookup helpers in tools/lookup_addresses.h: building search, dictionary and
 * translation addresses from a base and a phrase, turning copied text into a phrase, and choosing
 * the prompt for an action. The cases fix each service's encoding.
 */
#include "tools/lookup_addresses.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kSearch = "http://search.test/search?q=";
constexpr const char* kDictionary = "http://dictionary.test/";
constexpr const char* kTranslate = "http://translate.test/#auto|en|";

struct AddressCase {
  std::string phrase;
  std::string search;      // after the search base
  std::string dictionary;  // after the dictionary base
  std::string translation; // after the translation base
};

TEST(LookupAddresses, EachServiceGetsThePhraseInItsOwnForm) {
  // Search and dictionary turn each blank into "+" (so two blanks give "++") and percent-encode
  // reserved characters and each UTF-8 byte in upper-case hex, for example "é" becomes %C3%A9.
  // *._-!() stay as they are. Search also appends &num=100, and translation appends the phrase
  // unchanged.
  const AddressCase cases[] = {
      {"a b&c", "a+b%26c&num=100", "a+b%26c", "a b&c"},
      {"  two lead", "++two+lead&num=100", "++two+lead", "  two lead"},
      {"word", "word&num=100", "word", "word"},
      {"new  york city", "new++york+city&num=100", "new++york+city", "new  york city"},
      {"x=1?y#z/", "x%3D1%3Fy%23z%2F&num=100", "x%3D1%3Fy%23z%2F", "x=1?y#z/"},
      {"caf\xC3\xA9", "caf%C3%A9&num=100", "caf%C3%A9", "caf\xC3\xA9"},
      {"*._-!()", "*._-!()&num=100", "*._-!()", "*._-!()"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tools::WebSearchAddress(kSearch, c.phrase), kSearch + c.search) << c.phrase;
    EXPECT_EQ(tools::DictionaryAddress(kDictionary, c.phrase), kDictionary + c.dictionary)
        << c.phrase;
    EXPECT_EQ(tools::TranslationAddress(kTranslate, c.phrase), kTranslate + c.translation)
        << c.phrase;
  }
}

TEST(LookupAddresses, LongPhrasesAreNotCut) {
  const std::string phrase(5000, 'q');
  // The extra 8 is the length of "&num=100".
  EXPECT_EQ(tools::WebSearchAddress(kSearch, phrase).size(),
            std::string(kSearch).size() + 5000 + 8);
}

TEST(LookupAddresses, CopiedTextLosesOnlyTrailingBlanksAndControlCharacters) {
  // Only the end is trimmed, including CR, LF, tab and NUL. Leading blanks and inner newlines
  // stay.
  const std::pair<std::string, std::string> cases[] = {
      {"word", "word"},
      {"  lead kept \t\r\n ", "  lead kept"},
      {"two\nlines\n", "two\nlines"},
      {" \r\n\t", ""},
      {"", ""},
      {std::string("nul\0", 4), "nul"},
  };
  for (const auto& [copied, phrase] : cases) {
    EXPECT_EQ(tools::PhraseFromCopiedText(copied), phrase) << '"' << copied << '"';
  }
}

TEST(LookupAddresses, OnlyLaunchAsksForACommand) {
  // The match is exact and case-sensitive, so "launch" gets the phrase prompt.
  EXPECT_EQ(tools::PhrasePromptFor("Launch"), "Enter Command to Launch :-");
  for (const char* action : {"Google Search", "Dictionary Search", "Google Translate", "Say",
                             "launch"}) {
    EXPECT_EQ(tools::PhrasePromptFor(action), "Enter Phrase to Look Up :-") << action;
  }
}

}  // namespace
