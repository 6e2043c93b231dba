// Text helpers: trimming, case, numbers, replacement, fields, scrambling and speech markup.
// Results are built linearly, whatever the size of the text.
#pragma once

#include <string>
#include <vector>

namespace util {

// Runs once before any window exists: fixes ProgramFolder, takes the user's locale, seeds the
// random generator.
void LibraryStartup();
void SeedRandomFromClock();
// The next value of the program's pseudo-random generator, 0 .. 2^31-1.
int NextRandom();

// Blanks and control characters (bytes 0..32) removed from both ends / one end.
std::string Trim(const std::string& text);
std::string TrimLeft(const std::string& text);
std::string TrimRight(const std::string& text);
// ASCII letter case.
std::string LowerCase(const std::string& text);
std::string UpperCase(const std::string& text);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
bool EqualsNoCase(const std::string& a, const std::string& b);
// A whole decimal integer (optional sign, 32-bit range) or fallback.
int StrToIntDef(const std::string& text, int fallback);

std::string ReplaceSubstring(const std::string& text, const std::string& find,
                             const std::string& replacement, bool match_case);

// The lines of a text, split at CR LF, CR or LF; empty lines kept, a final line end ends the last
// line ("a\r\n" is one line, "" none).
std::vector<std::string> SplitLines(const std::string& text);

// Returned by the field readers when the asked-for field does not exist.
inline const std::string kEndOfFields = "\n";

// Field n (from 1) of text split at any one of the delimiter characters.
std::string GetDelimitedField(const std::string& text, const std::string& delimiters, int n);
// Like GetDelimitedField with double quotes grouping; sequential: n = 1 starts at the beginning,
// each later call continues where the previous one stopped.
std::string GetCsvField(const std::string& text, const std::string& delimiters, int n);

std::string ScrambleText(const std::string& text, const std::string& key);
std::string UnscrambleText(const std::string& digits, const std::string& key);

std::string SpeechProsodyTag(int pitch_base);
std::string AddSpeechProsody(const std::string& text, int max_piece, int pitch_base);

// Text that is valid UTF-8 is returned as is. Otherwise every byte that does not belong to a
// valid UTF-8 sequence is taken as Windows-1252 and converted; the valid sequences stay. So a
// Windows-1252 text is converted whole, and one stray byte changes only itself.
std::string ToUtf8FromLegacy(const std::string& text);

}  // namespace util
