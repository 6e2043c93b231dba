// The history and favourites pages: HTML files beside the program that only ever grow by one
// entry line per site. Both share the append routine; they differ in their header texts and in
// where an address is cut to make its key. The pages are pure ASCII: every text of an entry is
// HTML-escaped and non-ASCII characters are written as numeric character references.
#pragma once

#include <string>

namespace tools {

enum class AppendResult {
  Added,           // one entry line was written
  AlreadyPresent,  // the key was already in the file; nothing written
  Failed,          // the file could not be opened, read or written
};

struct PageLayout {
  std::string header_first;
  std::string header_second;
  // Whether the short address is also cut at "#" (history) or only at "?" (favourites).
  bool cut_at_fragment;
};

const PageLayout& HistoryLayout();
const PageLayout& FavouritesLayout();

// The local date and time in the user's short date and long time formats ("%x %X").
std::string LocalDateTimeText();

// The text with & < > " escaped, control characters and every non-ASCII character as "&#N;".
// UTF-8 sequences give their code point; other bytes are taken as Windows-1252.
std::string EscapeForPage(const std::string& text);

// The address cut before its first "?" (and, when asked, its first "#").
std::string ShortAddress(const std::string& address, bool cut_at_fragment);

// Appends "dateTime <A HREF="address">title</A> [key\r\n" unless the key (escaped short address
// + "]<BR>") is in the file. A file under 50 bytes is given the header over its first bytes and
// is replaced whole (temporary file, sync, rename). An append that fails (a full disk) cuts the
// file back to its old length. Failed gives the system's reason in *error when asked.
AppendResult AppendPageEntry(const std::string& file, const PageLayout& layout,
                             const std::string& address, const std::string& title,
                             const std::string& dateTime, std::string* error = nullptr);

// One visit on the history page.
AppendResult RecordVisit(const std::string& historyFile, const std::string& address,
                         const std::string& title, const std::string& dateTime = LocalDateTimeText(),
                         std::string* error = nullptr);

// One page on the favourites page; AlreadyPresent is for the caller to report.
AppendResult AddFavourite(const std::string& favouritesFile, const std::string& address,
                          const std::string& title, const std::string& dateTime = LocalDateTimeText(),
                          std::string* error = nullptr);

// True when the lower-cased title is one of the error pages that are never recorded.
bool IsErrorTitle(const std::string& lowercasedTitle);

}  // namespace tools
