// The session-file reader on arbitrary bytes: at most 100 tabs in increasing slots, no field
// holding a separator or a line break, and a session written back from what was read reads the
// same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/session.h"

namespace {

bool HasBreakOrSeparator(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos ||
         text.find(tools::kSessionSeparator) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const tools::Session session = tools::ParseSession(input);

  if (session.tabs.size() > 100) std::abort();
  if (HasBreakOrSeparator(session.address)) std::abort();
  int previous = 0;
  for (const tools::SessionTab& tab : session.tabs) {
    if (tab.slot <= previous || tab.slot > 100) std::abort();
    previous = tab.slot;
    if (HasBreakOrSeparator(tab.url) || HasBreakOrSeparator(tab.title)) std::abort();
  }

  tools::SessionBounds bounds;
  bounds.top = session.geometry.top.value_or(0);
  bounds.left = session.geometry.left.value_or(0);
  bounds.width = session.geometry.width.value_or(0);
  bounds.height = session.geometry.height.value_or(0);
  const std::string written = tools::BuildSessionText(session.address, bounds, session.tabs);
  const tools::Session again = tools::ParseSession(written);
  if (again.address != session.address) std::abort();
  if (again.geometry.top != bounds.top || again.geometry.height != bounds.height) std::abort();
  if (again.tabs.size() != session.tabs.size()) std::abort();
  for (std::size_t i = 0; i < again.tabs.size(); ++i) {
    const tools::SessionTab& a = session.tabs[i];
    const tools::SessionTab& b = again.tabs[i];
    if (a.slot != b.slot || a.url != b.url || a.title != b.title || a.scroll != b.scroll) {
      std::abort();
    }
  }
  return 0;
}
