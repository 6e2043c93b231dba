#include "tools/session.h"

#include <charconv>

#include "util/text.h"

namespace tools {
namespace {

// Splits at every occurrence of any of the separators.
std::vector<std::string> Split(const std::string& text, const std::vector<std::string>& separators) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Separators are tried in the given order at each position, and each match closes the current
  // part. Adjacent separators therefore give empty parts, and the result always has one more part
  // than there were matches: "a··b" gives "a", "", "b".
  for (std::size_t i = 0; i < text.size();) {
    bool matched = false;
    for (const auto& separator : separators) {
      if (text.compare(i, separator.size(), separator) == 0) {
        parts.push_back(text.substr(start, i - start));
        i += separator.size();
        start = i;
        matched = true;
        break;
      }
    }
    if (!matched) ++i;
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::optional<int> IntegerField(const std::vector<std::string>& fields, std::size_t index) {
  if (index >= fields.size()) return std::nullopt;
  const std::string field = util::Trim(fields[index]);
  const char* begin = field.data();
  const char* end = begin + field.size();
  // from_chars does not accept a leading "+", so one is skipped by hand. The whole trimmed field
  // must be consumed: " +12 " gives 12, while "12px", "+" or "" give nothing.
  if (begin != end && *begin == '+') ++begin;
  int value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (begin == end || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

Session ParseSession(const std::string& raw) {
  const std::string text = util::ToUtf8FromLegacy(raw);
  Session session;
  const std::vector<std::string> dot{kSessionSeparator};

  // The address ends at the first separator or line break, so a first line holding only the
  // address still parses.
  session.address = util::Trim(Split(text, {kSessionSeparator, "\r", "\n"})[0]);
  const auto head = Split(text, {kSessionSeparator, "\r"});
  if (head.size() > 1) {
    const std::string geometry = util::Trim(head[1]);
    if (!geometry.empty()) {
      const auto fields = Split(geometry, {","});
      session.geometry = {IntegerField(fields, 0), IntegerField(fields, 1),
                          IntegerField(fields, 2), IntegerField(fields, 3)};
    }
  }

  const auto lines = util::SplitLines(text);
  // Line n holds slot n. Lines past 100 are ignored, and a blank line leaves its slot without a
  // tab, so slot numbers survive gaps.
  for (int n = 1; n < static_cast<int>(lines.size()) && n <= kSessionTabLines; ++n) {
    const std::string line = util::Trim(lines[n]);
    if (line.empty()) continue;
    const auto fields = Split(line, dot);
    SessionTab tab;
    tab.slot = n;
    tab.url = fields[0];
    tab.title = fields.size() > 1 ? fields[1] : "";
    // A missing or unreadable scroll becomes -1, the same value the script gives for a page that
    // is not an HTML document.
    tab.scroll = IntegerField(fields, 2).value_or(-1);
    session.tabs.push_back(tab);
  }
  return session;
}

std::string BuildSessionText(const std::string& address, const SessionBounds& bounds,
                             const std::vector<SessionTab>& tabs) {
  // Indexing by slot writes the lines in slot order whatever the list order. A later tab with the
  // same slot wins, and slots outside 1 … 100 are dropped.
  std::vector<const SessionTab*> by_slot(kSessionTabLines + 1, nullptr);
  for (const SessionTab& tab : tabs) {
    if (tab.slot >= 1 && tab.slot <= kSessionTabLines) by_slot[tab.slot] = &tab;
  }
  std::string text = util::Trim(address) + kSessionSeparator + std::to_string(bounds.top) + "," +
                     std::to_string(bounds.left) + "," + std::to_string(bounds.width) + "," +
                     std::to_string(bounds.height);
  for (int n = 1; n <= kSessionTabLines; ++n) {
    // CR LF goes before each tab line rather than after, so the text has exactly 101 lines and no
    // trailing break.
    text += "\r\n";
    if (const SessionTab* tab = by_slot[n]) {
      text += tab->url;
      text += kSessionSeparator;
      text += tab->title;
      text += kSessionSeparator;
      text += std::to_string(tab->scroll);
    }
  }
  return text;
}

std::string ScrollPositionScript(int restore_to) {
  // A negative restore_to adds nothing, so the script only reads the position.
  const std::string set =
      restore_to >= 0 ? "e.scrollTop=" + std::to_string(restore_to) + ";" : std::string();
  return "(function(){if(!(document instanceof HTMLDocument))return '-1';"
         "var e=document.scrollingElement||document.documentElement;if(!e)return '-1';" +
         set + "return String(Math.round(e.scrollTop));})()";
}

}  // namespace tools
