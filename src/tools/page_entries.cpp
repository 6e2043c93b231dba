/*
 * Keeps the history and favourites pages as HTML files that grow by one line per site.
 * AppendPageEntry reads the whole file, gives a short one its layout's header and skips the entry
 * when its key is already there; otherwise it appends one line through the same open descriptor.
 * Every text of an entry passes through EscapeForPage, which decodes valid UTF-8 and reads other
 * high bytes as Windows-1252.
 */
#include "tools/page_entries.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "util/atomic_file.h"

namespace tools {
namespace {

// A file shorter than this many bytes counts as new: AppendPageEntry rewrites it whole with the
// header instead of appending.
constexpr long kNewFileSize = 50;

// Unicode code points of the Windows-1252 bytes 0x80..0x9F; the five unassigned ones keep their
// own value, as in Latin-1.
constexpr unsigned kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes one well-formed UTF-8 sequence of two to four bytes at text[i]; its length, or 0.
std::size_t DecodeUtf8(const std::string& text, std::size_t i, unsigned& code_point) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned lead = byte(i);
  std::size_t length = 0;
  unsigned minimum = 0;
  // The lead byte picks the length, the least code point that length may carry, and the lead's
  // payload bits; C0 and C1 are left out since they could only start overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, code_point = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text fails, and its lead byte is then read as
  // Windows-1252.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned next = byte(i + k);
    // Each continuation byte must be 10xxxxxx and adds six bits; e.g. C3 A9 gives (0x03 << 6) |
    // 0x29 = 0xE9.
    if ((next & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  // Rejects overlong forms, values past U+10FFFF that an F4 lead can still reach, and UTF-16
  // surrogates.
  if (code_point < minimum || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return 0;
  }
  return length;
}

void AppendReference(std::string& out, unsigned code_point) {
  // A decimal reference: 233 gives "&#233;".
  out += "&#";
  out += std::to_string(code_point);
  out += ';';
}

}  // namespace

const PageLayout& HistoryLayout() {
  // Built once on first call; the returned reference stays valid for the rest of the program's
  // run.
  static const PageLayout layout{
      "<HTML><HEAD><TITLE>KX Browser History</TITLE></HEAD><BODY BGCOLOR=\"#FCEDFC\">",
      "\r\n<H2>KX Browser History</H2><HR>\r\n", true};
  return layout;
}

const PageLayout& FavouritesLayout() {
  static const PageLayout layout{
      "<HTML><HEAD><TITLE>KX Browser Favourites</TITLE></HEAD><BODY BGCOLOR=\"#FAEB9C\">",
      "\r\n<H2>KX Browser Favourites</H2><HR>\r\n", false};
  return layout;
}

std::string LocalDateTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  // Empty text when local time cannot be computed; strftime returns 0 when the result does not fit
  // the buffer, which also gives empty text.
  if (!localtime_r(&now, &local)) return "";
  char buffer[200];
  const std::size_t length = std::strftime(buffer, sizeof buffer, "%x %X", &local);
  return std::string(buffer, length);
}

std::string EscapeForPage(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      switch (byte) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
          // Control characters would break the one-line-per-entry layout.
          if (byte < 0x20 || byte == 0x7F) {
            AppendReference(out, byte);
          } else {
            out += static_cast<char>(byte);
          }
      }
      ++i;
      continue;
    }
    unsigned code_point = 0;
    const std::size_t length = DecodeUtf8(text, i, code_point);
    if (length > 0) {
      AppendReference(out, code_point);
      i += length;
    } else {
      // Neither ASCII nor valid UTF-8: bytes 0x80..0x9F map through the table, 0xA0..0xFF stand
      // for themselves as in Latin-1.
      AppendReference(out, byte <= 0x9F ? kWindows1252High[byte - 0x80] : byte);
      ++i;
    }
  }
  return out;
}

std::string ShortAddress(const std::string& address, bool cut_at_fragment) {
  // find_first_of gives npos when no cut character occurs, and substr then keeps the whole
  // address; "a#b?c" gives "a" when cut at the fragment, "a#b" when not.
  return address.substr(0, address.find_first_of(cut_at_fragment ? "?#" : "?"));
}

namespace {

std::string SystemReason(int code) { return std::strerror(code); }

// The file's whole content through an open stream; false when it cannot be read.
bool ReadAll(int fd, std::string& content, std::string* error) {
  content.clear();
  char buffer[65536];
  for (;;) {
    // Reads to end of file in 64 KiB chunks, retrying a read interrupted by a signal.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = SystemReason(errno);
      return false;
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

// Appends the bytes at the end; on a failure (a full disk) the file is cut back to old_size, so
// no half line is left for the next entry to join.
bool AppendOrRestore(int fd, off_t old_size, const std::string& bytes, std::string* error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns zero bytes is reported as a full disk, so the loop cannot spin on it.
      const int code = n < 0 ? errno : ENOSPC;
      if (::ftruncate(fd, old_size) != 0) { /* the reason below is the one that matters */ }
      if (error) *error = SystemReason(code);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

AppendResult AppendPageEntry(const std::string& file, const PageLayout& layout,
                             const std::string& address, const std::string& title,
                             const std::string& dateTime, std::string* error) {
  // The file is opened for appending only; a new or too short file is written whole instead.
  const int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  // A missing file is not an error: fd stays -1, nothing is read, and the rewrite path creates the
  // file.
  if (fd < 0 && errno != ENOENT) {
    if (error) *error = SystemReason(errno);
    return AppendResult::Failed;
  }
  // Closes the descriptor on every return below, the early ones included.
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{fd};

  std::string content;
  if (fd >= 0 && !ReadAll(fd, content, error)) return AppendResult::Failed;
  const off_t old_size = static_cast<off_t>(content.size());
  // Bytes past the header's length would be kept, but both layouts' headers are longer than 50
  // bytes, so a file this short keeps none of its own bytes.
  const bool rewrite = content.size() < static_cast<std::size_t>(kNewFileSize);
  if (rewrite) {
    // A file under 50 bytes is new: the header goes over its first bytes.
    const std::string header = layout.header_first + layout.header_second;
    content = header + (content.size() > header.size() ? content.substr(header.size()) : "");
  }

  // Addresses with the same short form share one key: "x.com/a?p=2" after "x.com/a?p=1" gives
  // AlreadyPresent.
  const std::string key = EscapeForPage(ShortAddress(address, layout.cut_at_fragment)) + "]<BR>";
  if (content.find(key) != std::string::npos) return AppendResult::AlreadyPresent;

  std::string entry;
  entry.reserve(dateTime.size() + address.size() + title.size() + key.size() + 40);
  entry += EscapeForPage(dateTime);
  entry += " <A HREF=\"";
  entry += EscapeForPage(address);
  entry += "\">";
  entry += EscapeForPage(title);
  entry += "</A> [";
  entry += key;
  entry += "\r\n";
  // The rewrite path hands the whole text to util::ReplaceFileAtomically; the append path writes
  // only the entry, which O_APPEND puts at the file's end.
  if (rewrite) {
    return util::ReplaceFileAtomically(file, content + entry, error) ? AppendResult::Added
                                                                     : AppendResult::Failed;
  }
  return AppendOrRestore(fd, old_size, entry, error) ? AppendResult::Added : AppendResult::Failed;
}

AppendResult RecordVisit(const std::string& historyFile, const std::string& address,
                         const std::string& title, const std::string& dateTime,
                         std::string* error) {
  return AppendPageEntry(historyFile, HistoryLayout(), address, title, dateTime, error);
}

AppendResult AddFavourite(const std::string& favouritesFile, const std::string& address,
                          const std::string& title, const std::string& dateTime,
                          std::string* error) {
  return AppendPageEntry(favouritesFile, FavouritesLayout(), address, title, dateTime, error);
}

bool IsErrorTitle(const std::string& lowercasedTitle) {
  static const char* const kErrorPhrases[] = {"page cannot be found", "page not found",
                                              "404 not found", "cannot find server",
                                              "no page to display"};
  for (const char* phrase : kErrorPhrases) {
    // Plain substring search, so the caller must lower-case the title first; "Page Not Found" as
    // given would not match.
    if (lowercasedTitle.find(phrase) != std::string::npos) return true;
  }
  return false;
}

}  // namespace tools
