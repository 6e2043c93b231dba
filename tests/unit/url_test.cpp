/*
 * Checks util::IsUrl, util::UrlEncode and util::UrlDecode against tables of inputs and expected
 * results, then checks that decoding undoes encoding. The last test also checks that inputs of
 * hundreds of thousands of bytes are coded in full.
 */
#include "util/url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct IsUrlCase {
  std::string text;
  bool expected;
};

TEST(IsUrl, RecognisesAddressPrefixesOnly) {
  const IsUrlCase cases[] = {
      {"HTTP://example.com", true},  {"https://x", true},      {"ftp://host", true},
      {"www.example.com", true},     {"WWW.x", true},          {"news://group", true},
      {"File:///tmp/a", true},       {"/path", true},          {"/", true},
      {"ftp.x", false},              {"someone@example.com", false},
      {"", false},                   {" http://x", false},     {"http:/x", false},
      {"www", false},                {"example.com/www.", false},
  };
  for (const auto& c : cases) EXPECT_EQ(util::IsUrl(c.text), c.expected) << '"' << c.text << '"';
}

struct CodingCase {
  std::string input;
  std::string expected;
};

// Each byte of a multi-byte UTF-8 character is escaped on its own, in upper-case hex. The embedded
// NUL is only in the input because the string is built with an explicit length of 3.
TEST(UrlEncode, KeepsTheUnreservedSetAndEscapesEveryOtherByte) {
  const CodingCase cases[] = {
      {"a b&c", "a+b%26c"},
      {"a~b", "a%7Eb"},
      {"\xE9", "%E9"},
      {"it's", "it%27s"},
      {"AZaz09*._-!()", "AZaz09*._-!()"},
      {"\xC3\xA9 %+/", "%C3%A9+%25%2B%2F"},
      {std::string("a\0b", 3), "a%00b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(util::UrlEncode(c.input), c.expected) << c.input;
}

// "%%" gives one '%', so "%%41" becomes "%41" and not "%A". Escapes that are incomplete, not hex,
// or "%00" stay as typed, and '+' is not turned into a blank.
TEST(UrlDecode, DecodesValidEscapesAndKeepsEverythingElse) {
  const CodingCase cases[] = {
      {"a%20b", "a b"},  {"100%%", "100%"}, {"%41%4a", "AJ"},  {"%zz", "%zz"},
      {"%00", "%00"},    {"a+b", "a+b"},    {"50%", "50%"},    {"50%4", "50%4"},
      {"%4", "%4"},      {"%", "%"},        {"%%41", "%41"},   {"%4z%41", "%4zA"},
      {"%C3%A9", "\xC3\xA9"}, {"%e9", "\xE9"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(util::UrlDecode(c.input), c.expected) << c.input;
}

// The blank is left out because it encodes to '+', which decoding keeps as '+'. The loop starts at
// 1 because "%00" is not decoded back to a NUL byte.
TEST(UrlCoding, DecodingAnEncodedTextGivesItBackApartFromBlanksAndNul) {
  std::string all;
  for (int byte = 1; byte < 256; ++byte) {
    if (byte != ' ' && byte != '+') all += static_cast<char>(byte);
  }
  EXPECT_EQ(util::UrlDecode(util::UrlEncode(all)), all);
}

// 300000 blanks become 300000 '+' signs, and 100000 "%41" escapes decode to 100000 'A's, so
// neither direction is cut short.
TEST(UrlCoding, LargeTextsAreCodedWhole) {
  const std::string text(300'000, ' ');
  const std::string encoded = util::UrlEncode(text);
  EXPECT_EQ(encoded, std::string(300'000, '+'));
  const std::string escapes = [] {
    std::string s;
    for (int i = 0; i < 100'000; ++i) s += "%41";
    return s;
  }();
  EXPECT_EQ(util::UrlDecode(escapes), std::string(100'000, 'A'));
}

}  // namespace
