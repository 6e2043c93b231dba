/*
 * Gives each web endpoint and the start address from its environment variable, or from the
 * built-in default.
 */
#include "util/settings.h"

#include <cstdlib>

namespace util {
namespace {

std::string FromEnvironment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one both fall back to the default.
  return value && *value ? value : fallback;
}

}  // namespace

std::string SearchBase() {
  return FromEnvironment("KXB_SEARCH_BASE", "http://www.google.com/search?q=");
}

std::string DictionaryBase() {
  return FromEnvironment("KXB_DICTIONARY_BASE", "http://www.thefreedictionary.com/");
}

std::string TranslateBase() {
  return FromEnvironment("KXB_TRANSLATE_BASE", "http://translate.google.com/#auto|en|");
}

std::string StartPage() {
  return FromEnvironment("KXB_START_PAGE", "https://duckduckgo.com/");
}

}  // namespace util
