// Searching texts with wildcard patterns or, after the marker "KXRE:", regular expressions.
// Every expression is compiled with "(?U)(?m)" in front (lazy quantifiers, multi-line anchors),
// in UTF-8 mode; bytes that are not valid UTF-8 in a subject never fail a search. Positions are
// byte positions.
#pragma once

#include <memory>
#include <string>

struct pcre2_real_code_8;

namespace util {

struct CompiledPatternDeleter {
  void operator()(pcre2_real_code_8* code) const;
};
// Owns one compiled expression.
using CompiledPattern = std::unique_ptr<pcre2_real_code_8, CompiledPatternDeleter>;

// The find dialog's search: leading "*" removed, wildcard patterns turned into expressions, and
// "(?i)" added after the marker when matchCase is false.
bool FindPattern(const std::string& pattern, const std::string& subject, bool matchCase);

// "KXRE:" + expression, or a wildcard pattern ("*" any run, "?" one character).
bool MatchPattern(const std::string& pattern, const std::string& subject);

// The expression for a wildcard pattern, without marker or options (the last one is cached).
std::string WildcardToRegex(const std::string& wildcard);

// Compiles "(?U)(?m)" + expression, searches once and releases the expression.
bool RegexSearch(const std::string& expression, const std::string& subject);

// The compiled expression, or null after reporting the compilation error.
CompiledPattern CompilePattern(const std::string& expression);

// One unanchored search over the whole subject; sets the last-match values. A search that runs
// into the engine's match or depth limits reports "Internal PCRE Matching Error".
bool ExecutePattern(const CompiledPattern& compiled, const std::string& subject);

// 1-based position of the first byte of the last match, 0 after a search that found nothing.
int LastMatchStart();
// Offset just past the last match (the 1-based position of its last byte), 0 when none.
int LastMatchEnd();

}  // namespace util
