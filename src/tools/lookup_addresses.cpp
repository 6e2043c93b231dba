/*
 * Builds each service address by appending the phrase to a base string; search and dictionary
 * encode it with util::UrlEncode while translation adds it raw, and search also asks for 100
 * results.
 */
#include "tools/lookup_addresses.h"

#include "util/text.h"
#include "util/url.h"

namespace tools {

std::string WebSearchAddress(const std::string& base, const std::string& phrase) {
  return base + util::UrlEncode(phrase) + "&num=100";
}

std::string DictionaryAddress(const std::string& base, const std::string& phrase) {
  return base + util::UrlEncode(phrase);
}

std::string TranslationAddress(const std::string& base, const std::string& phrase) {
  return base + phrase;
}

std::string PhraseFromCopiedText(const std::string& copied) { return util::TrimRight(copied); }

std::string PhrasePromptFor(const std::string& action) {
  // Only the exact name "Launch" gets the command prompt; any other action gets the look-up
  // prompt.
  return action == "Launch" ? "Enter Command to Launch :-" : "Enter Phrase to Look Up :-";
}

}  // namespace tools
