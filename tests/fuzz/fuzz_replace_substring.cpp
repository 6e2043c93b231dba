// Fuzzes ReplaceSubstring with arbitrary texts, search texts and replacements in both case modes,
// and checks the result against a plain one-pass replacement where one pass is all there is.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "util/text.h"

namespace {

// One left-to-right pass without overlap, case sensitive, on texts without zero bytes.
std::string OnePass(const std::string& text, const std::string& find, const std::string& with) {
  std::string result;
  std::size_t from = 0;
  for (std::size_t at = text.find(find); at != std::string::npos; at = text.find(find, from)) {
    result.append(text, from, at - from);
    result += with;
    from = at + find.size();
  }
  result.append(text, from, std::string::npos);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool match_case = input.ConsumeBool();
  const std::string find = input.ConsumeRandomLengthString(16);
  const std::string replacement = input.ConsumeRandomLengthString(16);
  const std::string text = input.ConsumeRemainingBytesAsString();

  const std::string result = util::ReplaceSubstring(text, find, replacement, match_case);
  if (find.empty() && result != text) std::abort();

  const bool plain = text.find('\0') == std::string::npos &&
                     find.find('\0') == std::string::npos &&
                     replacement.find('\0') == std::string::npos && !find.empty();
  if (match_case && plain && replacement.find(find) != std::string::npos &&
      result != OnePass(text, find, replacement)) {
    std::abort();
  }
  // When every pass shrinks the text, repeating ends only once no occurrence is left.
  if (match_case && plain && replacement.size() < find.size() &&
      result.find(find) != std::string::npos) {
    std::abort();
  }
  return 0;
}
