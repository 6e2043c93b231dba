// Turns wildcard patterns or marked regular expressions into PCRE2 searches and remembers where
// the last search matched. FindPattern and MatchPattern strip leading stars, convert wildcards
// through WildcardToRegex and remove the marker. RegexSearch then prefixes the options,
// CompilePattern compiles the expression and reports errors, and ExecutePattern runs the search
// with one shared, bounded match context. Every search first resets last_match_start and
// last_match_end, which LastMatchStart and LastMatchEnd read back.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "util/pattern.h"

#include <pcre2.h>

#include "util/messages.h"

namespace util {
namespace {

const std::string kMarker = "KXRE:";
const std::string kOptions = "(?U)(?m)";

// Bounds that stop a runaway expression (nested unlimited repeats on a long text) within a
// fraction of a second, while leaving ordinary searches well clear of them.
constexpr uint32_t kMatchLimit = 3'000'000;
constexpr uint32_t kDepthLimit = 1'000'000;
// The heap limit is counted in kibibytes: 256 * 1024 KiB is 256 MiB.
constexpr PCRE2_SIZE kHeapLimitKiB = 256 * 1024;
constexpr PCRE2_SIZE kJitStackStart = 32 * 1024;
// The JIT stack starts at 32 KiB and may grow to 8 MiB.
constexpr PCRE2_SIZE kJitStackMax = 8 * 1024 * 1024;

int last_match_start = 0;
int last_match_end = 0;

std::string cached_wildcard;
// One-entry cache for WildcardToRegex: the last wildcard converted and its expression.
std::string cached_regex;

struct MatchContextDeleter {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct JitStackDeleter {
  void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// The match context shared by every search: the limits and, for JIT code, a bounded stack.
class MatchSettings {
 public:
  MatchSettings()
      : context_(pcre2_match_context_create(nullptr)),
        jit_stack_(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr)) {
    // Without a context every setting is skipped and get() gives null; pcre2_match with a null
    // context uses the library's defaults.
    if (!context_) return;
    pcre2_set_match_limit(context_.get(), kMatchLimit);
    pcre2_set_depth_limit(context_.get(), kDepthLimit);
    pcre2_set_heap_limit(context_.get(), kHeapLimitKiB);
    // A null callback with a stack makes JIT searches use this stack; when the stack could not be
    // created, the library's default JIT stack is used.
    if (jit_stack_) pcre2_jit_stack_assign(context_.get(), nullptr, jit_stack_.get());
  }
  pcre2_match_context* get() const { return context_.get(); }

 private:
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context_;
  std::unique_ptr<pcre2_jit_stack, JitStackDeleter> jit_stack_;
};

pcre2_match_context* SharedMatchContext() {
  // Built on the first search and kept until the program ends, so every search shares one context
  // and one JIT stack.
  static const MatchSettings settings;
  return settings.get();
}

bool HasMarker(const std::string& pattern) {
  if (pattern.size() < kMarker.size()) return false;
  for (std::size_t i = 0; i < kMarker.size(); ++i) {
    char c = pattern[i];
    // Lower-case letters are raised before comparing, so "kxre:" and "KxRe:" also count as the
    // marker.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kMarker[i]) return false;
  }
  return true;
}

std::string WithoutLeadingStars(const std::string& pattern) {
  const std::size_t first = pattern.find_first_not_of('*');
  return first == std::string::npos ? std::string() : pattern.substr(first);
}

void ClearLastMatch() {
  last_match_start = 0;
  last_match_end = 0;
}

}  // namespace

void CompiledPatternDeleter::operator()(pcre2_real_code_8* code) const { pcre2_code_free(code); }

bool FindPattern(const std::string& pattern, const std::string& subject, bool matchCase) {
  std::string search = WithoutLeadingStars(pattern);
  if (search.empty()) {
    // Nothing left to look for: a search that finds nothing.
    ClearLastMatch();
    return false;
  }
  // Example: "*foo?" with matchCase false loses its star and becomes "KXRE:foo.{1}", then
  // "KXRE:(?i)foo.{1}"; MatchPattern strips this back to the expression.
  if (!HasMarker(search)) search = kMarker + WildcardToRegex(search);
  if (!matchCase) search.insert(kMarker.size(), "(?i)");
  return MatchPattern(search, subject);
}

bool MatchPattern(const std::string& pattern, const std::string& subject) {
  ClearLastMatch();
  if (subject.empty()) return false;
  std::string expression;
  if (HasMarker(pattern)) {
    expression = pattern.substr(kMarker.size());
  } else {
    const std::string wildcard = WithoutLeadingStars(pattern);
    if (wildcard.empty()) return false;
    expression = WildcardToRegex(wildcard);
  }
  return RegexSearch(expression, subject);
}

std::string WildcardToRegex(const std::string& wildcard) {
  if (wildcard == cached_wildcard) return cached_regex;
  std::string result;
  result.reserve(wildcard.size() * 2);
  for (char c : wildcard) {
    switch (c) {
      // Each regular-expression metacharacter except * and ? is escaped. For example, "a*b?.c"
      // becomes "a.*b.{1}\.c".
      case '\\': case '^': case '$': case '.': case '|': case '+':
      case '(': case ')': case '{': case '}': case '[': case ']':
        result += '\\';
        result += c;
        break;
      case '*':
        result += ".*";
        break;
      case '?':
        result += ".{1}";
        break;
      default:
        result += c;
    }
  }
  cached_wildcard = wildcard;
  cached_regex = result;
  return result;
}

bool RegexSearch(const std::string& expression, const std::string& subject) {
  if (subject.empty()) return false;
  // The compiled expression is freed when compiled leaves scope, so each call compiles anew.
  const CompiledPattern compiled = CompilePattern(kOptions + expression);
  if (!compiled) return false;
  return ExecutePattern(compiled, subject);
}

CompiledPattern CompilePattern(const std::string& expression) {
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  CompiledPattern compiled(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()),
                                         expression.size(), PCRE2_UTF | PCRE2_MATCH_INVALID_UTF,
                                         &error_code, &error_offset, nullptr));
  if (!compiled) {
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(error_code, buffer, sizeof buffer);
    const std::string engine_text =
        length > 0 ? std::string(reinterpret_cast<const char*>(buffer), length) : std::string();
    // Clamped so that substr never starts past the end of the expression; the report shows the
    // text before the offset, then " HERE-->", then the rest.
    if (error_offset > expression.size()) error_offset = expression.size();
    ReportMessage("Regular Expression Error :-\r\n" + engine_text + "\r\n" +
                  expression.substr(0, error_offset) + " HERE-->" +
                  expression.substr(error_offset));
    return nullptr;
  }
  // Where the machine has no JIT the interpreter runs the same code.
  pcre2_jit_compile(compiled.get(), PCRE2_JIT_COMPLETE);
  return compiled;
}

bool ExecutePattern(const CompiledPattern& compiled, const std::string& subject) {
  ClearLastMatch();
  if (!compiled) return false;
  const std::unique_ptr<pcre2_match_data, MatchDataDeleter> match_data(
      pcre2_match_data_create_from_pattern(compiled.get(), nullptr));
  if (!match_data) {
    ReportMessage("Internal PCRE Matching Error");
    return false;
  }
  const int result =
      pcre2_match(compiled.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                  0, match_data.get(), SharedMatchContext());
  // No match is an ordinary result and is not reported; any other negative code, such as a hit
  // limit, is reported.
  if (result == PCRE2_ERROR_NOMATCH) return false;
  if (result < 0) {
    ReportMessage("Internal PCRE Matching Error");
    return false;
  }
  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(match_data.get());
  // The ovector holds the 0-based start and the exclusive end. A match of "cd" in "abcdef" gives 2
  // and 4, so LastMatchStart is 3 and LastMatchEnd is 4.
  last_match_start = static_cast<int>(offsets[0]) + 1;
  last_match_end = static_cast<int>(offsets[1]);
  return true;
}

int LastMatchStart() { return last_match_start; }
int LastMatchEnd() { return last_match_end; }

}  // namespace util
