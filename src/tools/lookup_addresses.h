// The addresses of the look-up services for a phrase. Pure text functions; the bases come from
// util/settings.h.
#pragma once

#include <string>

namespace tools {

// search base + the phrase encoded (blanks as "+") + "&num=100". The phrase is used as given.
std::string WebSearchAddress(const std::string& base, const std::string& phrase);
// dictionary base + the phrase encoded.
std::string DictionaryAddress(const std::string& base, const std::string& phrase);
// translation base (ending in "#auto|en|") + the phrase as it is, not encoded.
std::string TranslationAddress(const std::string& base, const std::string& phrase);

// The text copied from a page, as a phrase: trailing blanks and control characters removed.
std::string PhraseFromCopiedText(const std::string& copied);

// The prompt shown when nothing is selected, for an action name.
std::string PhrasePromptFor(const std::string& action);

}  // namespace tools
