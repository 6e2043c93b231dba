// Fuzzes UnscrambleText with arbitrary digit texts and keys, and checks that scrambling any bytes
// with any non-empty key unscrambles to the same bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "util/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string key = input.ConsumeRandomLengthString(32);
  const std::string text = input.ConsumeRemainingBytesAsString();

  const std::string plain = util::UnscrambleText(text, key);
  if (key.empty() ? !plain.empty() : plain.size() != (text.size() + 2) / 3) std::abort();

  const std::string digits = util::ScrambleText(text, key);
  if (key.empty()) {
    if (!digits.empty()) std::abort();
    return 0;
  }
  if (digits.size() != text.size() * 3) std::abort();
  if (digits.find_first_not_of("0123456789") != std::string::npos) std::abort();
  if (util::UnscrambleText(digits, key) != text) std::abort();
  return 0;
}
