/*
 * Loads and saves the strings tool's text. LoadStrings unscrambles a file that starts with "@"
 * using the fixed StringsKey, and returns any other file as it is. StringsFileContent trims and
 * scrambles the text behind an "@", and SaveStrings writes that content.
 */
#include "tools/strings_tool.h"

#include "util/files.h"
#include "util/text.h"

namespace tools {

// Built once on first use and returned by reference, so loading and saving share the same key
// bytes.
const std::string& StringsKey() {
  static const std::string key =
      "8bfvvA6^" "\xE0" "1u1WX5J&" "\xA3" "sad-n5Bl" "\xC5" "3}x{t5KU" "\x80" "%ri#%8K1" "\xB9"
      "%J&0@XaA" "\x97" "1_Qg`bRu" "\xA4" "\t" "C|HD*'72" "\x89" "yhB_,<~N" "\xBD" "f)17gW:/"
      "\xA8" "wc|;=jF6" "\xDD" "MN/g]&q3" "\xE8" "BV*h+4^)" "\xF3" "@=Vk&";
  return key;
}

std::string LoadStrings(const std::string& strings_file) {
  const std::string content = util::ReadTextFile(strings_file);
  // The leading "@" alone marks the scrambled form, so a plain text that itself starts with "@"
  // would be read as scrambled.
  if (!content.empty() && content[0] == '@') {
    return util::UnscrambleText(content.substr(1), StringsKey());
  }
  return content;
}

std::string StringsFileContent(const std::string& text) {
  // The text is trimmed before scrambling, so loading gives back the trimmed text rather than the
  // text as typed.
  return "@" + util::ScrambleText(util::Trim(text), StringsKey());
}

bool SaveStrings(const std::string& strings_file, const std::string& text) {
  return util::WriteTextFile(strings_file, StringsFileContent(text));
}



}  // namespace tools
