#include "app/early_page.h"

#include "tools/command_line.h"
#include "tools/session.h"
#include "tools/snapshot.h"
#include "tools/tab_slots.h"
#include "util/files.h"
#include "util/paths.h"
#include "util/phase_trace.h"

namespace app {

ProgramFiles ProgramFiles::Here() {
  const std::string program = util::ProgramPath();
  return {util::ChangeFileExt(program, ".url"), util::ChangeFileExt(program, ".html"),
          util::ProgramFolder() + "KXFAVBRO.html", util::ChangeFileExt(program, ".txt"),
          util::ChangeFileExt(program, ".qwd")};
}

std::optional<EarlyPage> RequestPageEarly(const host::BrowserFactory& factory,
                                          const std::vector<std::string>& args) {
  if (args.empty()) return std::nullopt;
  const std::optional<tools::UnattendedRequest> request =
      tools::ReadUnattendedRequest(tools::CommandLineAddress(args));
  if (!request || !request->problem.empty()) return std::nullopt;
  const ProgramFiles files = ProgramFiles::Here();
  const tools::Session session = tools::ParseSession(util::ReadTextFile(files.session));
  const tools::StartPageSlot place = tools::FindStartPageSlot(session.tabs, request->Address());
  if (place.replaces_restored) return std::nullopt;

  EarlyPage early{request->Address(), std::make_unique<Tab>(place.slot, factory())};
  host::BrowserControl& browser = early.tab->Browser();
  // As the start-up would have it: the history and favourites run no scripts, failed loads are
  // noted from the first, and the page loads at the picture's size.
  host::SetScriptFreeFiles({files.history, files.favourites});
  browser.WatchLoadErrors();
  if (request->LaysOutAtPictureSize()) {
    browser.SetLayoutSize(request->picture.area.width, request->picture.area.height);
  }
  try {
    browser.Navigate(early.address);
  } catch (const std::exception&) {
    return std::nullopt;  // the start-up asks again and reports the address it cannot open
  }
  util::TracePhase("page asked for early");
  return early;
}

}  // namespace app
