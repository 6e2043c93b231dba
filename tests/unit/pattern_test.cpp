/*
 * Tests the text search used for finding in pages: plain wildcards, where '*' is any run and '?'
 * one character, or a regular expression after a "KXRE:" marker. FindPattern and MatchPattern only
 * return found or not found. The match bounds are then read from LastMatchStart and LastMatchEnd,
 * so each check must follow the call it belongs to. Compile errors and runaway matches are
 * reported as one message each, which recorder_ collects. Tests that expect silence check that it
 * stays empty.
 */
#include "util/pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_presenter.h"

namespace {

class PatternTest : public testing::Test {
 protected:
  testsupport::RecordingPresenter recorder_;
};

// start and end are the 1-based byte positions of the first and last matched byte, and both are 0
// when nothing is found.
struct FindCase {
  const char* name;
  std::string pattern;
  std::string subject;
  bool match_case;
  bool found;
  int start;
  int end;
};

TEST_F(PatternTest, FindPatternTable) {
  // For example, "a*c" in "xxABCxx" matches "ABC" at bytes 2 to 4 from zero, which gives 3 and 5.
  // The UTF-8 case gives 1 and 3 because one '?' spans both bytes of the first character.
  const FindCase cases[] = {
      {"wildcard ignoring case", "a*c", "xxABCxx", false, true, 3, 5},
      {"wildcard with case", "a*c", "xxABCxx", true, false, 0, 0},
      {"period is literal", "1.5", "version 1.5", true, true, 9, 11},
      {"period does not match any character", "1.5", "105", true, false, 0, 0},
      {"question mark is one character", "?cat", "a cat", true, true, 2, 5},
      {"question mark is one UTF-8 character", "?x", "\xC3\xA9x", true, true, 1, 3},
      {"leading stars are dropped", "**b", "abc", true, true, 2, 2},
      {"stars before the marker are dropped", "*KXRE:b+", "abbc", true, true, 2, 2},
      {"marker in any case", "kxre:B", "abc", false, true, 2, 2},
      {"special characters are literal", "(a+b)[1]^$|{}\\", "x(a+b)[1]^$|{}\\", true, true, 2, 15},
      {"empty pattern finds nothing", "", "abc", true, false, 0, 0},
      {"only stars find nothing", "***", "abc", false, false, 0, 0},
      {"empty subject", "a", "", true, false, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(util::FindPattern(c.pattern, c.subject, c.match_case), c.found) << c.name;
    EXPECT_EQ(util::LastMatchStart(), c.start) << c.name;
    EXPECT_EQ(util::LastMatchEnd(), c.end) << c.name;
  }
  EXPECT_TRUE(recorder_.messages.empty());
}

// MatchPattern never folds case. Regular expressions get "(?U)(?m)" in front, so quantifiers are
// lazy and ^ and $ work at line breaks: "a.*b" in "axbxb" stops at the first b, giving 1 and 3. An
// empty match reports an end one less than its start.
TEST_F(PatternTest, MatchPatternTable) {
  const FindCase cases[] = {
      {"multi-line start anchor", "KXRE:^b", "a\nb", true, true, 3, 3},
      {"multi-line end anchor", "KXRE:a$", "a\nb", true, true, 1, 1},
      {"lazy quantifier", "KXRE:a.*b", "axbxb", true, true, 1, 3},
      {"case is the pattern's own", "KXRE:(?i)ABC", "xabc", true, true, 2, 4},
      {"wildcard without case folding", "a*c", "xxABCxx", true, false, 0, 0},
      {"empty match at the start", "KXRE:x*", "abc", true, true, 1, 0},
      {"invalid UTF-8 in the subject", "KXRE:b", "a\xFF\xFE" "b", true, true, 4, 4},
      {"only stars find nothing", "*", "abc", true, false, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(util::MatchPattern(c.pattern, c.subject), c.found) << c.name;
    EXPECT_EQ(util::LastMatchStart(), c.start) << c.name;
    EXPECT_EQ(util::LastMatchEnd(), c.end) << c.name;
  }
  EXPECT_TRUE(recorder_.messages.empty());
}

// A miss resets the bounds left by the earlier match to 0.
TEST_F(PatternTest, FailedSearchClearsThePreviousMatch) {
  ASSERT_TRUE(util::MatchPattern("b", "abc"));
  EXPECT_FALSE(util::MatchPattern("z", "abc"));
  EXPECT_EQ(util::LastMatchStart(), 0);
  EXPECT_EQ(util::LastMatchEnd(), 0);
}

// The message gives the error text, then the pattern as compiled, with the added options, up to
// the error offset and " HERE-->", followed by the rest.
TEST_F(PatternTest, UnbalancedBracketReportsWhereTheErrorIs) {
  ASSERT_TRUE(util::MatchPattern("b", "abc"));
  EXPECT_FALSE(util::MatchPattern("KXRE:(ab", "abc"));
  EXPECT_EQ(util::LastMatchStart(), 0);
  EXPECT_EQ(util::LastMatchEnd(), 0);
  ASSERT_EQ(recorder_.messages.size(), 1u);
  EXPECT_EQ(recorder_.messages[0].text,
            "Regular Expression Error :-\r\nmissing closing parenthesis\r\n(?U)(?m)(ab HERE-->");
}

// Searching without case adds "(?i)" as well, and the offset still points into the longer text.
TEST_F(PatternTest, ErrorOffsetCountsTheAddedOptions) {
  EXPECT_FALSE(util::FindPattern("KXRE:a)b", "ab", false));
  ASSERT_EQ(recorder_.messages.size(), 1u);
  EXPECT_EQ(recorder_.messages[0].text,
            "Regular Expression Error :-\r\nunmatched closing parenthesis\r\n"
            "(?U)(?m)(?i)a HERE-->)b");
}

// An empty subject returns false before the pattern is compiled, so even a broken pattern reports
// nothing.
TEST_F(PatternTest, EmptySubjectNeitherCompilesNorReports) {
  EXPECT_FALSE(util::MatchPattern("KXRE:(", ""));
  EXPECT_FALSE(util::RegexSearch("(", ""));
  EXPECT_TRUE(recorder_.messages.empty());
}

// Each pattern backtracks without end on 10 million bytes, and each must stop with exactly one
// message instead of running on.
TEST_F(PatternTest, RunawayExpressionEndsWithTheMatchingErrorMessage) {
  const std::string subject(10'000'000, 'a');
  for (const std::string pattern : {"KXRE:(a*)*b", "KXRE:(a|a)*[bc]", "KXRE:(a+)+$x"}) {
    recorder_.messages.clear();
    EXPECT_FALSE(util::MatchPattern(pattern, subject)) << pattern;
    EXPECT_EQ(util::LastMatchStart(), 0);
    ASSERT_EQ(recorder_.messages.size(), 1u) << pattern;
    EXPECT_EQ(recorder_.messages[0].text, "Internal PCRE Matching Error");
  }
}

// 10,000 lines of 1,000 bytes place "needle" at byte index 10,000,000, so it starts at position
// 10,000,001. The failing search on "x?y" must also stay under the limits that stopped the runaway
// patterns.
TEST_F(PatternTest, OrdinarySearchesOnALargeTextStayWithinTheLimits) {
  std::string subject;
  for (int line = 0; line < 10'000; ++line) subject += std::string(999, 'x') + '\n';
  subject += "needle in the haystack";
  EXPECT_TRUE(util::FindPattern("needle*stack", subject, false));
  EXPECT_EQ(util::LastMatchStart(), 10'000'001);
  EXPECT_EQ(util::LastMatchEnd(), static_cast<int>(subject.size()));
  EXPECT_FALSE(util::FindPattern("x?y", subject, true));
  EXPECT_TRUE(recorder_.messages.empty());
}

// '*' becomes ".*", '?' becomes ".{1}", and each regular expression special character gets a
// backslash.
TEST(WildcardToRegex, EscapesAndTranslates) {
  EXPECT_EQ(util::WildcardToRegex("a*b?c.d"), "a.*b.{1}c\\.d");
  EXPECT_EQ(util::WildcardToRegex("\\^$.|+(){}[]"), "\\\\\\^\\$\\.\\|\\+\\(\\)\\{\\}\\[\\]");
  // The cached result is returned for a repeated wildcard, and a new one replaces it.
  EXPECT_EQ(util::WildcardToRegex("a*b?c.d"), "a.*b.{1}c\\.d");
  EXPECT_EQ(util::WildcardToRegex(""), "");
  EXPECT_EQ(util::WildcardToRegex("x"), "x");
}

// CompilePattern takes the full expression text without adding options. Here the lazy "o+" matches
// only the first 'o' of "foo", at position 2.
TEST_F(PatternTest, CompiledPatternCanBeRunAgain) {
  const util::CompiledPattern compiled = util::CompilePattern("(?U)(?m)o+");
  ASSERT_TRUE(compiled);
  EXPECT_TRUE(util::ExecutePattern(compiled, "foo"));
  EXPECT_EQ(util::LastMatchStart(), 2);
  EXPECT_EQ(util::LastMatchEnd(), 2);
  EXPECT_FALSE(util::ExecutePattern(compiled, "bar"));
  EXPECT_EQ(util::LastMatchEnd(), 0);
  EXPECT_FALSE(util::CompilePattern("["));
  EXPECT_EQ(recorder_.messages.size(), 1u);
}

}  // namespace
