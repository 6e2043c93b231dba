// Address coding on arbitrary bytes: decoding never grows a text, and every text without blanks
// and NUL bytes comes back unchanged from encoding and decoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "util/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string decoded = util::UrlDecode(text);
  if (decoded.size() > text.size()) std::abort();
  const std::string encoded = util::UrlEncode(text);
  if (encoded.size() < text.size() || encoded.size() > 3 * text.size()) std::abort();
  if (text.find(' ') == std::string::npos && text.find('\0') == std::string::npos &&
      util::UrlDecode(encoded) != text) {
    std::abort();
  }
  (void)util::IsUrl(text);
  return 0;
}
