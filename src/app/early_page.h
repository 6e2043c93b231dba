// An unattended run's page, asked for first thing, before the main window is made, so that the
// engine starts while the window is built. The page's tab is made for the slot the start-up will
// open it in, sized for the picture; the window takes that tab, and its start-up does not ask
// for the page again.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/tab.h"
#include "host/browser_control.h"

namespace app {

// The program's own files, named after the program.
struct ProgramFiles {
  std::string session, history, favourites, strings, address_list;
  static ProgramFiles Here();
};

struct EarlyPage {
  std::string address;  // as asked for
  std::unique_ptr<Tab> tab;
};

// Nothing when the command line is no snapshot or print request that can be carried out, or when
// the page would open in place of a restored tab (showing that slot loads the tab's own page
// first).
std::optional<EarlyPage> RequestPageEarly(const host::BrowserFactory& factory,
                                          const std::vector<std::string>& args);

}  // namespace app
