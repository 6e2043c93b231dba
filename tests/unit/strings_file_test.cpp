// The strings file: its key, the scrambled form written by Save, and reading either form.
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/strings_tool.h"
#include "unit/util_test_helpers.h"
#include "util/text.h"

namespace {

using tools::LoadStrings;
using tools::StringsKey;

// Counts the key's bytes by kind: 109 + 13 + 1 = 123. Bytes above 127 fall outside the printable
// range whether char is signed or not.
TEST(StringsKey, Has123BytesOfWhich109PrintableAscii13AboveAsciiAndOneTab) {
  const std::string& key = StringsKey();
  ASSERT_EQ(key.size(), 123u);
  const auto count = [&](auto predicate) { return std::count_if(key.begin(), key.end(), predicate); };
  EXPECT_EQ(count([](char c) { return c >= 0x20 && c <= 0x7E; }), 109);
  EXPECT_EQ(count([](char c) { return static_cast<unsigned char>(c) > 127; }), 13);
  EXPECT_EQ(count([](char c) { return c == '\t'; }), 1);
}

// Save trims leading and trailing spaces, tabs and line ends but keeps inner blank lines. It then
// writes '@' and three decimal digits for each byte left, so the file is 1 + 3 × 55 bytes here.
TEST(StringsFile, SaveWritesAtSignAndThreeDigitsPerByteAndReadsBackTheTrimmedText) {
  utiltest::TempDir dir;
  const std::string file = dir / "kxbrowser.txt";
  const std::string text = "\r\n  Jane Smith\r\nCaf\xC3\xA9 \xE2\x82\xAC 5\r\n\r\nlast\t\r\n\r\n";
  const std::string trimmed = "Jane Smith\r\nCaf\xC3\xA9 \xE2\x82\xAC 5\r\n\r\nlast";
  ASSERT_TRUE(tools::SaveStrings(file, text));

  const std::string bytes = utiltest::ReadBytes(file);
  ASSERT_EQ(bytes.size(), 1 + 3 * trimmed.size());
  EXPECT_EQ(bytes[0], '@');
  EXPECT_TRUE(std::all_of(bytes.begin() + 1, bytes.end(), [](char c) { return c >= '0' && c <= '9'; }));
  // The first byte is combined with the key's second byte.
  const int first = (static_cast<unsigned char>('J') ^ static_cast<unsigned char>(StringsKey()[1]));
  EXPECT_EQ(bytes.substr(1, 3), std::string(first < 100 ? "0" : "") + (first < 10 ? "0" : "") +
                                    std::to_string(first));
  EXPECT_EQ(LoadStrings(file), trimmed);
}

// 400 bytes exceed the 123-byte key, so the key index wraps and reading back must follow the same
// wrap.
TEST(StringsFile, LongTextsWrapAroundTheKey) {
  utiltest::TempDir dir;
  const std::string file = dir / "kxbrowser.txt";
  std::string text;
  for (int n = 0; n < 400; ++n) text += static_cast<char>('!' + n % 90);
  ASSERT_TRUE(tools::SaveStrings(file, text));
  EXPECT_EQ(utiltest::ReadBytes(file).size(), 1 + 3 * text.size());
  EXPECT_EQ(LoadStrings(file), text);
}

// Whitespace alone trims to nothing, leaving only the '@' marker.
TEST(StringsFile, BlankTextIsStoredAsTheSingleAtSignAndReadsBackEmpty) {
  utiltest::TempDir dir;
  const std::string file = dir / "kxbrowser.txt";
  ASSERT_TRUE(tools::SaveStrings(file, " \r\n\t \r\n"));
  EXPECT_EQ(utiltest::ReadBytes(file), "@");
  EXPECT_EQ(LoadStrings(file), "");
}

// A file without the leading '@' is returned as it stands, untrimmed; an empty or missing file
// reads as empty.
TEST(StringsFile, PlainAbsentAndEmptyFiles) {
  utiltest::TempDir dir;
  utiltest::WriteBytes(dir / "plain.txt", "  first line\r\n\r\nthird\n");
  utiltest::WriteBytes(dir / "empty.txt", "");
  EXPECT_EQ(LoadStrings(dir / "plain.txt"), "  first line\r\n\r\nthird\n");
  EXPECT_EQ(LoadStrings(dir / "empty.txt"), "");
  EXPECT_EQ(LoadStrings(dir / "missing.txt"), "");
}

// Digits are read in groups of three, and a shorter final group counts as it is. Group n uses key
// index n % 123, starting at 1.
TEST(StringsFile, BrokenScrambledFilesDecodeByTheGroupRulesWithoutError) {
  const std::string& key = StringsKey();
  // Builds the byte expected for a group value, keeping only its low 8 bits, as the reader does.
  const auto mixed = [&](int value, std::size_t group) {
    return std::string(1, static_cast<char>((value ^ static_cast<unsigned char>(key[group % 123])) & 0xFF));
  };
  struct Case {
    std::string digits;
    std::string expected;
  };
  // "ab1" yields 0, not 1, and "-12" yields -12: a group is read as a signed number that stops at
  // its first non-digit.
  const Case cases[] = {
      {"", ""},
      {"7", mixed(7, 1)},                                    // a short final group
      {"07", mixed(7, 1)},
      {"065ab1", mixed(65, 1) + mixed(0, 2)},                // non-digits read as 0
      {"0650661", mixed(65, 1) + mixed(66, 2) + mixed(1, 3)},
      {"999", mixed(999, 1)},                                // only the low byte counts
      {"-12", mixed(-12, 1)},
  };
  utiltest::TempDir dir;
  for (const Case& c : cases) {
    utiltest::WriteBytes(dir / "s.txt", "@" + c.digits);
    EXPECT_EQ(LoadStrings(dir / "s.txt"), c.expected) << c.digits;
  }
}

// CR LF, a lone CR and a lone LF each end a line. A final line end adds no empty line, but "\n\n"
// after "c" leaves one.
TEST(StringsList, LinesEndAtCrLfCrOrLfAndEmptyLinesStay) {
  using V = std::vector<std::string>;
  EXPECT_EQ(util::SplitLines(""), V{});
  EXPECT_EQ(util::SplitLines("one"), V{"one"});
  EXPECT_EQ(util::SplitLines("one\r\ntwo\r\n"), (V{"one", "two"}));
  EXPECT_EQ(util::SplitLines("a\r\rb\nc\n\n"), (V{"a", "", "b", "c", ""}));
  EXPECT_EQ(util::SplitLines("\r\nx"), (V{"", "x"}));
}

}  // namespace
