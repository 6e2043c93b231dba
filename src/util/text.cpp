#include "util/text.h"

#include <glib.h>
#include <sys/time.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <climits>
#include <cstdint>
#include <ctime>
#include <random>

#include "util/paths.h"

namespace util {
namespace {

std::mt19937& Generator() {
  static std::mt19937 generator;
  return generator;
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The part of a text that C string searches see: up to the first zero byte.
std::size_t SearchableLength(const std::string& text) {
  const std::size_t zero = text.find('\0');
  return zero == std::string::npos ? text.size() : zero;
}

// Marks the delimiter characters of a field split.
class DelimiterSet {
 public:
  explicit DelimiterSet(const std::string& delimiters) {
    for (char c : delimiters) member_[static_cast<unsigned char>(c)] = true;
  }
  bool Contains(char c) const { return member_[static_cast<unsigned char>(c)]; }

 private:
  std::array<bool, 256> member_{};
};

// Reads the quoted fields of one text from left to right, each field once.
class CsvReader {
 public:
  void Start(const std::string& text) {
    text_ = text;
    cursor_ = 0;
    field_ = 0;
    finished_ = false;
  }
  std::size_t TextSize() const { return text_.size(); }
  int FieldNumber() const { return field_; }

  // Reads the next field into field; false after the last one.
  bool Next(const DelimiterSet& delimiters, std::string& field) {
    field.clear();
    if (finished_) return false;
    ++field_;
    bool quoted = false;
    std::size_t run = cursor_;  // start of the bytes not yet copied into field
    while (cursor_ < text_.size()) {
      const char c = text_[cursor_];
      if (c == '"') {
        field.append(text_, run, cursor_ - run);
        quoted = !quoted;
        run = ++cursor_;
      } else if (!quoted && delimiters.Contains(c)) {
        field.append(text_, run, cursor_ - run);
        ++cursor_;
        return true;
      } else {
        ++cursor_;
      }
    }
    field.append(text_, run, cursor_ - run);
    finished_ = true;
    return true;
  }

 private:
  std::string text_;
  std::size_t cursor_ = 0;
  int field_ = 0;
  bool finished_ = true;
};

CsvReader& SharedCsvReader() {
  static CsvReader reader;
  return reader;
}

// Windows-1252 bytes 0x80..0x9F; the five undefined ones map to the C1 controls, as Windows does.
constexpr std::array<std::uint16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Valid UTF-8, zero bytes allowed (GLib's check stops at them).
bool IsValidUtf8(const std::string& text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t zero = text.find('\0', start);
    if (zero == std::string::npos) zero = text.size();
    if (zero > start && !g_utf8_validate(text.data() + start, zero - start, nullptr)) return false;
    start = zero + 1;
  }
  return true;
}

}  // namespace

void LibraryStartup() {
  FixProgramFolder();
  std::setlocale(LC_ALL, "");
  SeedRandomFromClock();
}

void SeedRandomFromClock() {
  // The fraction of the local day, times 10^9, its digits reversed: the fastest-changing digits
  // become the most significant ones.
  timeval now{};
  ::gettimeofday(&now, nullptr);
  std::tm local{};
  const std::time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  const double day_fraction =
      (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_usec / 1e6) / 86400.0;
  const auto scaled = static_cast<std::int32_t>(day_fraction * 1e9);
  std::string digits = std::to_string(scaled);
  std::reverse(digits.begin(), digits.end());
  Generator().seed(static_cast<std::uint32_t>(std::stoll(digits)));
}

int NextRandom() { return static_cast<int>(Generator()() >> 1); }

std::string Trim(const std::string& text) { return TrimLeft(TrimRight(text)); }

std::string TrimLeft(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  return text.substr(start);
}

std::string TrimRight(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return text.substr(0, end);
}

std::string LowerCase(const std::string& text) {
  std::string result = text;
  for (char& c : result) c = LowerChar(c);
  return result;
}

std::string UpperCase(const std::string& text) {
  std::string result = text;
  for (char& c : result) c = UpperChar(c);
  return result;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerChar(a[i]) != LowerChar(b[i])) return false;
  }
  return true;
}

int StrToIntDef(const std::string& text, int fallback) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return fallback;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return fallback;
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) return fallback;
  }
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) return fallback;
  return static_cast<int>(value);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

std::string ReplaceSubstring(const std::string& text, const std::string& find,
                             const std::string& replacement, bool match_case) {
  if (find.empty() || text.empty()) return text;
  // Searches work on zero-terminated forms: the search text ends at its first zero byte.
  const std::string wanted =
      match_case ? find.substr(0, SearchableLength(find)) : LowerCase(find.substr(0, SearchableLength(find)));
  if (wanted.empty()) return text;
  const std::string replacement_form = match_case ? replacement : LowerCase(replacement);
  const bool replacement_holds_find =
      std::string_view(replacement_form.data(), SearchableLength(replacement_form))
          .find(wanted) != std::string_view::npos;

  std::string current = text;
  // Joining pieces can form new occurrences, and then the text is worked on again. A pass that
  // makes the text longer ends this (such a replacement can keep forming occurrences for ever),
  // and no more passes follow the first than the original text has characters.
  std::size_t passes_left = text.size() + 1;
  for (;;) {
    const std::string searched = match_case ? std::string() : LowerCase(current);
    const std::string_view haystack(match_case ? current.data() : searched.data(),
                                    SearchableLength(match_case ? current : searched));
    std::size_t found = haystack.find(wanted);
    if (found == std::string_view::npos) return current;

    if (find.size() == 1 && replacement.size() == 1) {
      for (; found != std::string_view::npos; found = haystack.find(wanted, found + 1)) {
        current[found] = replacement[0];
      }
      return current;
    }

    std::string result;
    result.reserve(current.size());
    std::size_t copied = 0;
    for (; found != std::string_view::npos; found = haystack.find(wanted, copied)) {
      result.append(current, copied, found - copied);
      result += replacement;
      copied = found + wanted.size();
    }
    result.append(current, copied, std::string::npos);

    if (replacement_holds_find || --passes_left == 0 || result.size() > current.size()) {
      return result;
    }
    current = std::move(result);
  }
}

std::string GetDelimitedField(const std::string& text, const std::string& delimiters, int n) {
  if (n < 1) return kEndOfFields;
  const DelimiterSet set(delimiters);
  int field = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!set.Contains(text[i])) continue;
    if (field == n) return text.substr(start, i - start);
    ++field;
    start = i + 1;
  }
  return field == n ? text.substr(start) : kEndOfFields;
}

std::string GetCsvField(const std::string& text, const std::string& delimiters, int n) {
  if (n < 1) return kEndOfFields;
  CsvReader& reader = SharedCsvReader();
  // n = 1 starts the text; a call that does not continue the started text (another text, or a
  // field already passed) starts again from the beginning instead of reading the wrong text.
  if (n == 1 || text.size() != reader.TextSize() || n <= reader.FieldNumber()) reader.Start(text);
  const DelimiterSet set(delimiters);
  std::string field;
  while (reader.FieldNumber() < n) {
    if (!reader.Next(set, field)) return kEndOfFields;
  }
  return field;
}

std::string ScrambleText(const std::string& text, const std::string& key) {
  if (key.empty()) return "";
  std::string result;
  result.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned value = static_cast<unsigned char>(text[i]) ^
                           static_cast<unsigned char>(key[(i + 1) % key.size()]);
    result += static_cast<char>('0' + value / 100);
    result += static_cast<char>('0' + value / 10 % 10);
    result += static_cast<char>('0' + value % 10);
  }
  return result;
}

std::string UnscrambleText(const std::string& digits, const std::string& key) {
  if (key.empty()) return "";
  std::string result;
  result.reserve(digits.size() / 3 + 1);
  std::size_t group = 1;
  for (std::size_t start = 0; start < digits.size(); start += 3, ++group) {
    const int value = StrToIntDef(digits.substr(start, 3), 0);
    const int mixed = value ^ static_cast<unsigned char>(key[group % key.size()]);
    result += static_cast<char>(mixed & 0xFF);
  }
  return result;
}

std::string SpeechProsodyTag(int pitch_base) {
  const int pitch = pitch_base + NextRandom() % 7 - 3;
  const int rate = NextRandom() % 2 - 1;
  return "<PITCH ABSMIDDLE=\"" + std::to_string(pitch) + "\"><RATE ABSSPEED=\"" +
         std::to_string(rate) + "\">";
}

std::string AddSpeechProsody(const std::string& text, int max_piece, int pitch_base) {
  if (text.find('<') != std::string::npos && text.find('>') != std::string::npos) return text;
  // A reader of its own: the shared GetCsvField cursor of a caller stays where it was.
  CsvReader words;
  words.Start(text);
  const DelimiterSet blank(" ");
  std::string result;
  std::string piece;
  // The reader tells the end itself: a word that is just a line feed does not end the text.
  std::string word;
  while (words.Next(blank, word)) {
    word = Trim(word);
    if (word.empty()) continue;
    piece += word;
    piece += ' ';
    if (piece.size() > static_cast<std::size_t>(std::max(max_piece, 0))) {
      result += SpeechProsodyTag(pitch_base) + Trim(piece) + "</RATE></PITCH> ";
      piece.clear();
    }
  }
  if (!piece.empty()) result += SpeechProsodyTag(pitch_base) + Trim(piece) + "</RATE></PITCH>";
  return result;
}

std::string ToUtf8FromLegacy(const std::string& text) {
  if (IsValidUtf8(text)) return text;
  std::string result;
  result.reserve(text.size() + text.size() / 2);
  std::size_t at = 0;
  while (at < text.size()) {
    // The longest valid UTF-8 run from here is kept as it is.
    const char* end = nullptr;
    g_utf8_validate(text.data() + at, static_cast<gssize>(text.size() - at), &end);
    const std::size_t valid = static_cast<std::size_t>(end - (text.data() + at));
    result.append(text, at, valid);
    at += valid;
    if (at >= text.size()) break;
    // A byte that starts no valid sequence (a zero byte stops the check, and is kept).
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      result += text[at];
    } else if (byte < 0xA0) {
      AppendUtf8(result, kCp1252High[byte - 0x80]);
    } else {
      AppendUtf8(result, byte);
    }
    ++at;
  }
  return result;
}

}  // namespace util
