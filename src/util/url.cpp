/*
 * Tests whether text starts like an address, and converts text to and from percent-encoding.
 * Encoding looks each byte up in a 256-entry table built at compile time from the unreserved
 * characters. Decoding walks the text once, turning valid escapes into bytes and copying
 * everything else unchanged.
 */
#include "util/url.h"

#include <array>
#include <string_view>
#include <cstddef>


namespace util {
namespace {

constexpr const char* kAddressPrefixes[] = {"http://", "https://", "ftp://",
                                            "www.",    "news://",  "file://"};

constexpr std::string_view kUnreserved =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*._-!()";

constexpr char kHexDigits[] = "0123456789ABCDEF";

constexpr std::array<bool, 256> MakeUnreservedTable() {
  std::array<bool, 256> table{};
  // Iterating the string_view skips the literal's terminating zero, so byte 0 stays reserved and
  // is encoded as "%00".
  for (char c : kUnreserved) table[static_cast<unsigned char>(c)] = true;
  return table;
}

constexpr std::array<bool, 256> kIsUnreserved = MakeUnreservedTable();

// The value of one hexadecimal digit (either case), or -1.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool StartsWithAsciiNoCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    // Only the text is lowered, so every prefix must be given in lower case, as all of
    // kAddressPrefixes are.
    if (a != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsUrl(const std::string& text) {
  for (const char* prefix : kAddressPrefixes) {
    if (StartsWithAsciiNoCase(text, prefix)) return true;
  }
  return !text.empty() && text[0] == '/';
}

std::string UrlEncode(const std::string& text) {
  std::string result;
  result.reserve(text.size() + text.size() / 2);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ') {
      result += '+';
    } else if (kIsUnreserved[byte]) {
      result += c;
    } else {
      result += '%';
      // The high nibble comes first, so byte 0xE9 becomes "%E9".
      result += kHexDigits[byte >> 4];
      result += kHexDigits[byte & 0x0F];
    }
  }
  return result;
}

std::string UrlDecode(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c != '%') {
      result += c;
      ++i;
      continue;
    }
    // This is tested before the hex digits, so "%%41" yields "%41" rather than "%A".
    if (i + 1 < n && text[i + 1] == '%') {
      result += '%';
      i += 2;
      continue;
    }
    // Both digits must be present: a "%4" at the end stays as typed.
    if (i + 2 < n) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      // "%00" is refused and comes out unchanged, so no escape ever yields a zero byte.
      if (high >= 0 && low >= 0 && (high != 0 || low != 0)) {
        result += static_cast<char>(high * 16 + low);
        i += 3;
        continue;
      }
    }
    // Not an escape: the percent sign stays and the walk goes on after it.
    result += '%';
    ++i;
  }
  return result;
}

}  // namespace util
