/*
 * Checks the text helpers with tables and targeted cases: repeated substring replacement, plain
 * and quote-aware field splitting, the digit scrambling round trip, speech prosody markup,
 * trimming, ASCII case handling, strict integer parsing, legacy text conversion and grouped
 * digits. GetCsvField keeps its place between calls, so its tests also fix the order in which
 * fields are asked for. The prosody tests seed the random source first and check only ranges,
 * because the tag values vary. The last test changes the process-wide numeric locale and puts it
 * back before it returns.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "util/file_checks.h"
#include "util/text.h"

namespace {

using util::kEndOfFields;

struct ReplaceCase {
  std::string text, find, replacement;
  // When false, the find text is matched without regard to case, but the replacement is inserted
  // exactly as written.
  bool match_case;
  std::string expected;
};

TEST(ReplaceSubstringTest, Table) {
  const std::vector<ReplaceCase> cases = {
      {"a&b", "&", "&&", true, "a&&b"},          // replacement holds the text: one pass
      {"aaaa", "aa", "a", true, "a"},            // aaaa -> aa -> a
      {"xABCx", "abc", "Yz", false, "xYzx"},     // found without case, inserted unchanged
      {"xABCx", "abc", "Yz", true, "xABCx"},     // with case: not found
      {"abab", "ab", "", true, ""},
      {"aab", "ab", "b", true, "b"},             // each pass joins a new occurrence
      {"a  b   c", "  ", " ", true, "a b c"},    // blank runs collapse
      {"a.b.c", ".", "/", true, "a/b/c"},        // one character for one, in place
      {"A.B", "a", "x", false, "x.B"},           // in place, without case
      {"", "a", "b", true, ""},
      {"abc", "", "x", true, "abc"},
      {"abc", "z", "x", true, "abc"},
      {std::string("ab\0ab", 5), "ab", "X", true, std::string("X\0ab", 4)},  // search ends at 0
  };
  for (const ReplaceCase& c : cases) {
    // The streamed message names the failing row, since the whole table runs inside one test.
    EXPECT_EQ(util::ReplaceSubstring(c.text, c.find, c.replacement, c.match_case), c.expected)
        << "text=" << c.text << " find=" << c.find << " repl=" << c.replacement;
  }
}

TEST(ReplaceSubstringTest, GrowingReplacementThatKeepsFormingOccurrencesEnds) {
  // "ab" -> "bbaa" joins a new "ab" on every pass, for ever; the repetition stops once a pass
  // makes the text longer.
  const std::string result = util::ReplaceSubstring("aab", "ab", "bbaa", true);
  // "aab" becomes "abbaa" on the first pass; that is 5 characters against 3, so the repetition
  // stops there, even though "ab" is still present.
  EXPECT_EQ(result, "abbaa");
}

TEST(ReplaceSubstringTest, LargeTextIsHandled) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "ab ";
  const std::string result = util::ReplaceSubstring(text, "ab", "xyz", true);
  // Each 3-byte "ab " becomes the 4-byte "xyz ", so 200000 copies give 800000 bytes. No pass joins
  // a new "ab", so a single pass finishes the job.
  EXPECT_EQ(result.size(), 200000u * 4);
  EXPECT_EQ(result.substr(0, 8), "xyz xyz ");
}

// Fields are numbered from 1. Asking for field 0, or for one past the last, gives kEndOfFields and
// not an empty string, so an empty field can be told apart from the end. Adjacent delimiters give
// an empty field, and a trailing delimiter adds an empty last field.
TEST(DelimitedFieldTest, Table) {
  struct Case {
    std::string text, delimiters;
    int n;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a;;b", ";", 1, "a"},  {"a;;b", ";", 2, ""},   {"a;;b", ";", 3, "b"},
      {"a;;b", ";", 4, kEndOfFields},
      {"a,b;c", ",;", 2, "b"}, {"a,b;c", ",;", 3, "c"},  // any one of the delimiters
      {"a;", ";", 2, ""},     {"a;", ";", 3, kEndOfFields},
      {"", ";", 1, ""},       {"", ";", 2, kEndOfFields},
      {"abc", ";", 0, kEndOfFields},
      {"\"a;b\";c", ";", 1, "\"a"},  // no quoting here
  };
  for (const Case& c : cases) {
    EXPECT_EQ(util::GetDelimitedField(c.text, c.delimiters, c.n), c.expected)
        << "text=" << c.text << " n=" << c.n;
  }
}

// Asks for fields 1, 2, 3 and so on in order until kEndOfFields, so an empty text still yields one
// empty field.
std::vector<std::string> AllCsvFields(const std::string& text, const std::string& delimiters) {
  std::vector<std::string> fields;
  for (int n = 1;; ++n) {
    std::string field = util::GetCsvField(text, delimiters, n);
    if (field == kEndOfFields) return fields;
    fields.push_back(field);
  }
}

TEST(CsvFieldTest, QuotesGroupAndAreDropped) {
  using Fields = std::vector<std::string>;
  EXPECT_EQ(AllCsvFields("a,\"b,c\",d", ","), (Fields{"a", "b,c", "d"}));
  EXPECT_EQ(AllCsvFields("say \"hello there\" now", " "), (Fields{"say", "hello there", "now"}));
  EXPECT_EQ(AllCsvFields("a,,\"\",b", ","), (Fields{"a", "", "", "b"}));
  // A quote inside a field is removed, and the characters on both sides of it join into one field.
  EXPECT_EQ(AllCsvFields("x\"y\"z", ","), (Fields{"xyz"}));
  // An unclosed quote groups everything up to the end of the text.
  EXPECT_EQ(AllCsvFields("\"open,to the end", ","), (Fields{"open,to the end"}));
  EXPECT_EQ(AllCsvFields("a,", ","), (Fields{"a", ""}));
  EXPECT_EQ(AllCsvFields("", ","), (Fields{""}));
}

// n = 1 starts over on whichever text is passed. Asking past the end keeps returning kEndOfFields,
// and a higher n continues from the place already kept.
TEST(CsvFieldTest, ReadsSequentiallyAndRestartsWithFieldOne) {
  const std::string first = "1,2,3";
  const std::string second = "x;y";
  EXPECT_EQ(util::GetCsvField(first, ",", 1), "1");
  EXPECT_EQ(util::GetCsvField(first, ",", 2), "2");
  EXPECT_EQ(util::GetCsvField(second, ";", 1), "x");  // n = 1 starts the other text
  EXPECT_EQ(util::GetCsvField(second, ";", 2), "y");
  EXPECT_EQ(util::GetCsvField(second, ";", 3), kEndOfFields);
  EXPECT_EQ(util::GetCsvField(second, ";", 3), kEndOfFields);
  // Skipping ahead reads the fields in between; going back starts again.
  EXPECT_EQ(util::GetCsvField(first, ",", 1), "1");
  EXPECT_EQ(util::GetCsvField(first, ",", 3), "3");
  EXPECT_EQ(util::GetCsvField(first, ",", 2), "2");
}

TEST(ScrambleTest, ThreeDigitsPerByteWithKeyFromSecondCharacter) {
  // 'A' (65) ^ 'e' (101) = 36, so "036"; the second byte takes the key's first character:
  // 'B' (66) ^ 'k' (107) = 41.
  EXPECT_EQ(util::ScrambleText("A", "key"), "036");
  EXPECT_EQ(util::ScrambleText("AB", "ke"), "036041");
  // Every byte becomes exactly three decimal digits, zero-padded as in "036", so 5 bytes give 15
  // characters.
  EXPECT_EQ(util::ScrambleText("hello", "key").size(), 15u);
  EXPECT_EQ(util::ScrambleText("", "key"), "");
}

// Covers all 256 byte values, including 0 and bytes above 127, under three keys, one of them
// holding a multibyte UTF-8 character. The output must be digits only, three per byte, and must
// unscramble back to the input.
TEST(ScrambleTest, RoundTripsEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (const std::string key : {"k", "ab", "a longer key \xC3\xA9"}) {
    const std::string digits = util::ScrambleText(all, key);
    ASSERT_EQ(digits.size(), all.size() * 3);
    EXPECT_TRUE(std::regex_match(digits, std::regex("[0-9]+")));
    EXPECT_EQ(util::UnscrambleText(digits, key), all) << key;
  }
}

TEST(ScrambleTest, UnscrambleReadsOddInput) {
  const std::string key = "key";
  // A non-number group counts as 0; a short last group is a shorter number.
  EXPECT_EQ(util::UnscrambleText("abc", key), std::string(1, static_cast<char>(0 ^ 'e')));
  EXPECT_EQ(util::UnscrambleText("03", key), std::string(1, static_cast<char>(3 ^ 'e')));
  // 999 does not fit in a byte, so only the low 8 bits of 999 ^ 'e' are kept; 'e' is the key's
  // second character, where the cycle starts.
  EXPECT_EQ(util::UnscrambleText("999", key), std::string(1, static_cast<char>((999 ^ 'e') & 0xFF)));
  // An empty key has nothing to combine with.
  EXPECT_EQ(util::ScrambleText("abc", ""), "");
  EXPECT_EQ(util::UnscrambleText("123", ""), "");
}

// Matches the opening markup placed before each piece and captures the pitch and the rate. The
// tests replace it with "[" so the rest of the output can be compared exactly.
const std::regex kTag(R"re(<PITCH ABSMIDDLE="(-?\d+)"><RATE ABSSPEED="(-?\d+)">)re");

// 500 draws with argument 10 must keep pitch in 7..13 and rate at -1 or 0. The seed comes from the
// clock, so only the ranges can be asserted.
TEST(SpeechProsodyTest, TagValuesStayInTheirRanges) {
  util::SeedRandomFromClock();
  for (int i = 0; i < 500; ++i) {
    const std::string tag = util::SpeechProsodyTag(10);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(tag, m, kTag)) << tag;
    const int pitch = std::stoi(m[1]), rate = std::stoi(m[2]);
    EXPECT_GE(pitch, 7);
    EXPECT_LE(pitch, 13);
    EXPECT_TRUE(rate == -1 || rate == 0) << rate;
  }
}

TEST(SpeechProsodyTest, TextWithMarkupPassesUnchanged) {
  const std::string marked = "say <b>this</b> now";
  // Text that already holds markup is returned without any prosody tags.
  EXPECT_EQ(util::AddSpeechProsody(marked, 5, 0), marked);
}

TEST(SpeechProsodyTest, ShortSentenceIsOnePieceWithoutTrailingBlank) {
  // Leading and trailing blanks are dropped and runs of spaces shrink to one, but the tab between
  // words is kept, and no blank comes before the closing tags.
  const std::string result = util::AddSpeechProsody("  Hello   big\tworld  ", 1000, 0);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(result, m,
                               std::regex(R"(<PITCH ABSMIDDLE="-?\d+"><RATE ABSSPEED="-?\d+">)"
                                          "Hello big\tworld</RATE></PITCH>")))
      << result;
}

TEST(SpeechProsodyTest, LongTextIsSplitIntoGroups) {
  // A piece closes as soon as it grows past 6 characters; the quoted phrase stays one word.
  const std::string result = util::AddSpeechProsody("one two \"three four\" five", 6, 0);
  const std::string stripped = std::regex_replace(result, kTag, "[");
  EXPECT_EQ(stripped, "[one two</RATE></PITCH> [three four</RATE></PITCH> [five</RATE></PITCH>");
}

TEST(SpeechProsodyTest, ALineFeedWordDoesNotEndTheText) {
  const std::string result = util::AddSpeechProsody("first \n second", 1000, 0);
  // A word made only of a line feed is dropped, and the words after it still go into the same
  // piece.
  EXPECT_EQ(std::regex_replace(result, kTag, "["), "[first second</RATE></PITCH>");
}

TEST(TrimTest, BlanksAndControlCharacters) {
  // Control characters such as \x01 are trimmed along with blanks.
  EXPECT_EQ(util::Trim("  \t\r\nab c\r\n\x01"), "ab c");
  EXPECT_EQ(util::TrimLeft("  a  "), "a  ");
  EXPECT_EQ(util::TrimRight("  a  "), "  a");
  EXPECT_EQ(util::Trim(" \t "), "");
  EXPECT_EQ(util::Trim("\xC3\xA9"), "\xC3\xA9");  // bytes above 127 are kept
}

TEST(CaseTest, AsciiOnly) {
  EXPECT_EQ(util::UpperCase("abc\xC3\xA9z"), "ABC\xC3\xA9Z");
  EXPECT_EQ(util::LowerCase("ABC"), "abc");
  EXPECT_TRUE(util::StartsWithNoCase("KXRE:abc", "kxre:"));
  EXPECT_FALSE(util::StartsWithNoCase("KX", "kxre:"));
  EXPECT_TRUE(util::EqualsNoCase("Hello", "hELLO"));
  EXPECT_FALSE(util::EqualsNoCase("Hello", "Hell"));
}

TEST(StrToIntDefTest, Table) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"0", 0}, {"42", 42}, {"-17", -17}, {"+5", 5}, {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1}, {"2147483648", -1}, {"", -1}, {"-", -1},
      {"12a", -1}, {" 1", -1}, {"99999999999999999999", -1}};
  // Parsing is strict: a leading blank, trailing characters, a bare sign or any value outside int
  // (even 2147483648) gives the default. A leading plus sign is accepted.
  for (const auto& [text, expected] : cases) EXPECT_EQ(util::StrToIntDef(text, -1), expected) << text;
}

TEST(LegacyTextTest, Utf8StaysAndWindows1252IsConverted) {
  EXPECT_EQ(util::ToUtf8FromLegacy("caf\xC3\xA9 \xC2\xB7"), "caf\xC3\xA9 \xC2\xB7");
  // Bytes that are not valid UTF-8 are read as Windows-1252 and re-encoded.
  EXPECT_EQ(util::ToUtf8FromLegacy("caf\xE9 \xB7 \x80"), "caf\xC3\xA9 \xC2\xB7 \xE2\x82\xAC");
  // An embedded zero byte does not cut the text short.
  EXPECT_EQ(util::ToUtf8FromLegacy(std::string("a\0\xC3\xA9", 4)), std::string("a\0\xC3\xA9", 4));
  // A stray byte changes only itself.
  EXPECT_EQ(util::ToUtf8FromLegacy("caf\xC3\xA9\r\nbad \xE9\r\n\xC2\xB7"),
            "caf\xC3\xA9\r\nbad \xC3\xA9\r\n\xC2\xB7");
}

// Each byte of the grouping string is a group size, read from the right. With {3, 2}, 12345678
// gives 678 first and then groups of 2, because the last size repeats. INT64_MIN checks that the
// most negative value is formatted in full.
TEST(GroupedDigitsTest, Table) {
  const std::string three(1, 3);
  EXPECT_EQ(util::GroupedDigits(1234567, ",", three), "1,234,567");
  EXPECT_EQ(util::GroupedDigits(-1234, ".", three), "-1.234");
  EXPECT_EQ(util::GroupedDigits(999, ",", three), "999");
  EXPECT_EQ(util::GroupedDigits(0, ",", three), "0");
  EXPECT_EQ(util::GroupedDigits(INT64_MIN, ",", three), "-9,223,372,036,854,775,808");
  EXPECT_EQ(util::GroupedDigits(12345678, ",", std::string{3, 2}), "1,23,45,678");
  EXPECT_EQ(util::GroupedDigits(1234567, "\xE2\x80\xAF", three),
            "1\xE2\x80\xAF" "234\xE2\x80\xAF" "567");
  EXPECT_EQ(util::GroupedDigits(1234567, "", three), "1234567");
}

TEST(GroupedDigitsTest, TheCLocaleHasNoSeparator) {
  // The numeric locale is process-wide, so it is saved here and restored at the end for the other
  // tests.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(util::Int64ToGroupedText(1234567), "1234567");
  EXPECT_EQ(util::Int64ToGroupedText(-5), "-5");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
