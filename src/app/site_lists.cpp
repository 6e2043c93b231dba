// The history and favourites pages, and the window's buttons that show and add to them.
#include "app/site_lists.h"

#include "app/main_window.h"
#include "tools/page_entries.h"
#include "util/file_checks.h"
#include "util/launch.h"
#include "util/messages.h"
#include "util/paths.h"
#include "util/phase_trace.h"
#include "util/settings.h"
#include "util/text.h"
#include "util/url.h"

namespace app {

// Replaces both page files at once; IsOwnPage, RecordVisitIfWanted and AddFavourite all read
// these, so they should be set before the first page loads.
void SiteLists::SetFiles(const std::string& history, const std::string& favourites) {
  history_file_ = history;
  favourites_file_ = favourites;
}

bool SiteLists::IsOwnPage(const std::string& page) const {
  const std::string address = util::LowerCase(page);
  const auto contains = [&](const std::string& part) {
    // find("") returns 0, so without the empty check an unset file name would make every address
    // an own page.
    return !part.empty() && address.find(part) != std::string::npos;
  };
  return contains(util::LowerCase(util::ExtractFileName(favourites_file_))) ||
         contains(util::LowerCase(util::ExtractFileName(history_file_))) ||
         contains(util::DictionaryBase());
}

void SiteLists::RecordVisitIfWanted(const std::string& address, const std::string& title) {
  // The engine clears a page's title when a new page starts loading; that is no visit.
  if (title.empty()) return;
  if (!util::StartsWithNoCase(title, "www.") && util::IsUrl(title)) return;
  if (address == last_recorded_url_) return;
  // The address is remembered before the error check, so the same address arriving again right
  // after an error page is not recorded either.
  last_recorded_url_ = address;
  if (tools::IsErrorTitle(util::LowerCase(title))) return;
  std::string error;
  // Only a failed append is reported, keyed by the history file, so repeated failures show one
  // message in the run.
  if (tools::RecordVisit(history_file_, address, title, tools::LocalDateTimeText(), &error) ==
      tools::AppendResult::Failed) {
    util::ReportMessageOnce(history_file_, "Could not Save " + history_file_ + "\r\n" + error);
  }
  util::TracePhase("history written");
}

std::string SiteLists::AddFavourite(const std::string& address, const std::string& title) {
  // A repeat of the last address returns "" silently. It is remembered even when the add fails, so
  // another try needs a different address first.
  if (address == last_favourite_url_) return "";
  last_favourite_url_ = address;
  std::string error;
  const tools::AppendResult result =
      tools::AddFavourite(favourites_file_, address, title, tools::LocalDateTimeText(), &error);
  if (result == tools::AppendResult::AlreadyPresent) {
    return "Already have this Site Bookmarked";
  }
  if (result == tools::AppendResult::Failed) {
    // Told once in the run, like a failing history.
    util::ReportMessageOnce(favourites_file_,
                            "Could not Save " + favourites_file_ + "\r\n" + error);
  }
  // "" also after a failed add, whose message was already shown by ReportMessageOnce.
  return "";
}

bool MainWindow::IsOwnPage() { return site_lists_.IsOwnPage(CurrentBrowser()->LocationURL()); }

void MainWindow::RecordVisitIfWanted(host::BrowserControl& sender, const std::string& title) {
  // The own-page test uses the current browser's location, while the visit recorded is the
  // sender's address.
  if (title.empty() || IsOwnPage()) return;
  site_lists_.RecordVisitIfWanted(sender.LocationURL(), title);
}

void MainWindow::ShowHistory() {
  // The history page is the program's path with its extension changed to ".html", loaded as if
  // typed.
  ui_.AddressBox.get_entry()->set_text(util::ChangeFileExt(util::ProgramPath(), ".html"));
  GoToTypedAddress();
}

void MainWindow::ShowFavourites() {
  // With no favourites file, even after the retrying check, the button does nothing and says
  // nothing.
  if (!util::FileExistsRetrying(FavouritesFile())) return;
  ui_.AddressBox.get_entry()->set_text(FavouritesFile());
  GoToTypedAddress();
}

void MainWindow::AddFavourite() {
  if (IsOwnPage()) return;
  const std::string address = CurrentBrowser()->LocationURL();
  // The favourite is stored with the application's title, not the page's.
  const std::string message = site_lists_.AddFavourite(address, util::ApplicationTitle());
  if (!message.empty()) {
    util::ReportMessage(message);
    return;
  }
  ShowStatus("Added to Favourites: " + address);  // a sign that it worked
}

void MainWindow::MakeDefaultBrowser() {
  // The script is installed beside the program itself, wherever its files are kept.
  util::RunProgramReportingFailure(util::ExecutableFolder() + "kxnewbro.reg",
                                   "Could not make KX Browser the default browser");
}

}  // namespace app
