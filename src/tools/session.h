// The session file: the address box, the window's geometry and every shown tab's address, title
// and scroll position, as 101 lines with fields separated by the middle dot "·".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tools {

// The number of tab lines after line 0, one per tab slot.
inline constexpr int kSessionTabLines = 100;

inline constexpr const char* kSessionSeparator = "\xC2\xB7";  // "·" in UTF-8

struct SessionTab {
  int slot = 0;  // 1 … 100
  std::string url;
  std::string title;
  int scroll = -1;
};

struct SessionGeometry {
  // Each field is missing when absent or not an integer; the window keeps its own value then.
  std::optional<int> top, left, width, height;
};

struct Session {
  std::string address;  // the address box text at the last close, trimmed
  SessionGeometry geometry;
  std::vector<SessionTab> tabs;  // in slot order
};

// Reads a session text of any bytes. Text that is not UTF-8 is taken as Windows-1252, where the
// separator is the single byte 0xB7. At most 100 tab lines are read.
Session ParseSession(const std::string& text);

// The window's normal bounds as saved in line 0.
struct SessionBounds {
  int top = 0, left = 0, width = 0, height = 0;
};

// The text of a session file: line 0 (the address, trimmed, the separator, then top, left,
// width and height) and exactly 100 tab lines, a tab's line holding its address, title and scroll
// position separated by "·", an empty line for every slot not among the tabs; lines separated by
// CR LF, none after the last. Nothing is escaped, so a title holding the separator comes back cut.
std::string BuildSessionText(const std::string& address, const SessionBounds& bounds,
                             const std::vector<SessionTab>& tabs);

// A script run in the page: its vertical scroll position as text, "-1" when the page is not an
// HTML document. With restore_to of 0 or more, the position is set to it first.
std::string ScrollPositionScript(int restore_to = -1);

}  // namespace tools
