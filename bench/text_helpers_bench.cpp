// Measures ReplaceSubstring, GetDelimitedField and GetCsvField on a 10 MB text (wall time each).
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "util/text.h"

namespace {

// About 10 MB of short comma-separated lines, some fields quoted.
std::string MakeText() {
  // Each line holds a plain field, a quoted field with a comma inside, a field with doubled blanks
  // and one with an ampersand, ending in \r\n; the loop stops once the text reaches 10 << 20 bytes
  // or more.
  std::string text;
  text.reserve(10u << 20);
  for (int i = 0; text.size() < (10u << 20); ++i) {
    text += "field" + std::to_string(i) + ",\"quoted, with comma\",  double  blanks  ,a&b\r\n";
  }
  return text;
}

// Runs the work once and prints its wall time in milliseconds beside the returned size, so each
// case reports a figure that depends on its result.
void Time(const char* what, const std::function<std::size_t()>& run) {
  const auto start = std::chrono::steady_clock::now();
  const std::size_t result = run();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::printf("%-44s %10.1f ms  (result %zu)\n", what, took.count(), result);
}

}  // namespace

int main() {
  const std::string text = MakeText();
  std::printf("text: %zu bytes\n", text.size());

  Time("ReplaceSubstring & -> && (one pass)", [&] {
    return util::ReplaceSubstring(text, "&", "&&", true).size();
  });
  Time("ReplaceSubstring \"  \" -> \" \" (repeat passes)", [&] {
    return util::ReplaceSubstring(text, "  ", " ", true).size();
  });
  Time("ReplaceSubstring QUOTED -> Q (no case)", [&] {
    return util::ReplaceSubstring(text, "QUOTED", "Q", false).size();
  });
  Time("ReplaceSubstring , -> ; (in place)", [&] {
    return util::ReplaceSubstring(text, ",", ";", true).size();
  });
  Time("GetDelimitedField last line (whole scan)", [&] {
    // Every generated line ends in \r\n, so the count of '\n' equals the count of lines and is
    // asked for as the field number.
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return util::GetDelimitedField(text, "\n", static_cast<int>(lines)).size();
  });
  Time("GetCsvField every field in order", [&] {
    std::size_t fields = 0;
    // Counts the fields until GetCsvField returns kEndOfFields; both comma and newline act as
    // separators here.
    for (int n = 1; util::GetCsvField(text, ",\n", n) != util::kEndOfFields; ++n) ++fields;
    return fields;
  });
  return 0;
}
