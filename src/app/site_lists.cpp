// MainWindow: the history of unique sites and the favourites, both HTML pages beside the program.
#include "app/main_window.h"
#include "tools/page_entries.h"
#include "util/file_checks.h"
#include "util/launch.h"
#include "util/messages.h"
#include "util/paths.h"
#include "util/settings.h"
#include "util/text.h"
#include "util/url.h"

namespace app {

bool MainWindow::IsOwnPage() {
  const std::string address = util::LowerCase(CurrentBrowser()->LocationURL());
  const auto contains = [&](const std::string& part) {
    return !part.empty() && address.find(part) != std::string::npos;
  };
  return contains(util::LowerCase(util::ExtractFileName(FavouritesFile))) ||
         contains(util::LowerCase(util::ExtractFileName(HistoryFile))) ||
         contains(util::DictionaryBase());
}

void MainWindow::RecordVisitIfWanted(host::BrowserControl& sender, const std::string& title) {
  // The engine clears a page's title when a new page starts loading; that is no visit.
  if (title.empty()) return;
  if (!util::StartsWithNoCase(title, "www.") && util::IsUrl(title)) return;
  if (IsOwnPage()) return;
  const std::string address = sender.LocationURL();
  if (address == LastRecordedUrl) return;
  LastRecordedUrl = address;
  if (tools::IsErrorTitle(util::LowerCase(title))) return;
  tools::RecordVisit(HistoryFile, address, title);
}

void MainWindow::ShowHistory() {
  AddressBox.get_entry()->set_text(util::ChangeFileExt(util::ProgramPath(), ".html"));
  GoToTypedAddress();
}

void MainWindow::ShowFavourites() {
  if (!util::FileExistsRetrying(FavouritesFile)) return;
  AddressBox.get_entry()->set_text(FavouritesFile);
  GoToTypedAddress();
}

void MainWindow::AddFavourite() {
  if (IsOwnPage()) return;
  const std::string address = CurrentBrowser()->LocationURL();
  if (address == LastFavouriteUrl) return;
  LastFavouriteUrl = address;
  if (tools::AddFavourite(FavouritesFile, address, util::ApplicationTitle()) ==
      tools::AppendResult::AlreadyPresent) {
    util::ReportMessage("Already have this Site Bookmarked");
  }
}

void MainWindow::MakeDefaultBrowser() { util::LaunchDocument(util::ProgramFolder() + "kxnewbro.reg"); }

}  // namespace app
