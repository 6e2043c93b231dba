// Endpoints and the start address: defaults in the code, overridable from the environment.
#pragma once

#include <string>

namespace util {

// KXB_SEARCH_BASE: the web search up to the query value ("…/search?q=").
std::string SearchBase();
// KXB_DICTIONARY_BASE: the dictionary root, all lower case, ending in "/".
std::string DictionaryBase();
// KXB_TRANSLATE_BASE: the translator's page ending in "#auto|en|".
std::string TranslateBase();
// KXB_START_PAGE: the built-in start address, also the home page.
std::string StartPage();

}  // namespace util
