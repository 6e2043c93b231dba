/*
 * Turns text typed into the address box into a loadable address by trying each form in a fixed
 * order: local path, scheme, host-like name, then a search. The text is trimmed first, so
 * surrounding blanks affect none of the tests. GLib builds the file URIs and the percent-encoded
 * search text.
 */
#include "util/typed_address.h"

#include <glib.h>

#include <memory>

namespace util {
namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool IsSchemeChar(char c, bool first) {
  if (g_ascii_isalpha(c)) return true;
  return !first && (g_ascii_isdigit(c) || c == '+' || c == '-' || c == '.');
}

// "scheme:" followed by "//" or by something that is not a port number.
bool HasScheme(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!IsSchemeChar(text[i], i == 0)) return false;
  }
  const std::string rest = text.substr(colon + 1);
  if (rest.rfind("//", 0) == 0) return true;
  if (rest.empty()) return false;
  // "localhost:8080/x" is a host and port, not a scheme.
  std::size_t digits = 0;
  while (digits < rest.size() && g_ascii_isdigit(rest[digits])) ++digits;
  // For "localhost:8080/x", rest is "8080/x": four digits and then '/', so this is no scheme. For
  // "mailto:a@b", rest has no leading digits, so it counts as one.
  return !(digits > 0 && (digits == rest.size() || rest[digits] == '/'));
}

bool LooksLikeHostName(const std::string& text) {
  if (text.find_first_of(" \t") != std::string::npos) return false;
  const std::string host = text.substr(0, text.find_first_of("/?#"));
  if (host.empty()) return false;
  // The name ends at the host's last colon, so "localhost:8080" is compared as "localhost".
  const std::string name = host.substr(0, host.rfind(':') == std::string::npos ? host.size()
                                                                                : host.rfind(':'));
  if (name == "localhost") return true;
  const auto dot = name.find('.');
  return dot != std::string::npos && dot > 0 && dot + 1 < name.size();
}

std::string FileUri(const std::string& path) {
  std::unique_ptr<gchar, decltype(&g_free)> uri(g_filename_to_uri(path.c_str(), nullptr, nullptr),
                                                &g_free);
  return uri ? uri.get() : "file://" + path;
}

std::string Escaped(const std::string& text) {
  std::unique_ptr<gchar, decltype(&g_free)> escaped(
      g_uri_escape_string(text.c_str(), nullptr, FALSE), &g_free);
  return escaped.get();
}

}  // namespace

std::string AddressFromTypedText(const std::string& typed, const std::string& search_base) {
  const std::string text = Trimmed(typed);
  if (text.empty()) return "";
  if (text[0] == '/') return FileUri(text);
  // Only the tilde is dropped, so the appended rest still begins with '/'.
  if (text.rfind("~/", 0) == 0) return FileUri(g_get_home_dir() + text.substr(1));
  if (HasScheme(text)) return text;
  if (LooksLikeHostName(text)) return "http://" + text;
  return search_base + Escaped(text);
}

}  // namespace util
