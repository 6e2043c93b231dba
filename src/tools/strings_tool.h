// The strings tool's file: a short list of texts that the user often types into web forms, one
// per line, stored beside the program. It is read in either of two forms: plain text, or "@"
// followed by three decimal digits per byte, scrambled with StringsKey. It is always written
// scrambled.
#pragma once

#include <string>
#include <vector>

namespace tools {

// The fixed scrambling key: 123 bytes (109 printable ASCII characters, 13 bytes above 127 and
// one TAB).
const std::string& StringsKey();

// The list as one text: "" for an absent or empty file, the unscrambled text of a file that
// starts with "@", otherwise the file as it is.
std::string LoadStrings(const std::string& strings_file);

// What Save in the editor writes: "@" + the scrambled text, trimmed of leading and trailing
// blanks and control characters.
std::string StringsFileContent(const std::string& text);
// Writes StringsFileContent(text), replacing the file; false when the write failed (reported).
bool SaveStrings(const std::string& strings_file, const std::string& text);


}  // namespace tools
