// TForm1: the history of unique sites and the favourites, both HTML pages beside the program.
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

bool TForm1::IsOwnPage() {
  const std::string address = util::LowerCase(CurrentBrowser->LocationURL());
  const auto contains = [&](const std::string& part) {
    return !part.empty() && address.find(part) != std::string::npos;
  };
  return contains(util::LowerCase(util::ExtractFileName(FavouritesFile))) ||
         contains(util::LowerCase(util::ExtractFileName(HistoryFile))) ||
         contains(util::DictionaryBase());
}

void TForm1::RecordVisitIfWanted(host::BrowserControl& sender, const std::string& title) {
  // The engine clears a page's title when a new page starts loading; that is no visit.
  if (title.empty()) return;
  if (!util::StartsWithNoCase(title, "www.") && util::IsUrl(title)) return;
  if (IsOwnPage()) return;
  const std::string address = sender.LocationURL();
  if (address == LastRecordedUrl) return;
  LastRecordedUrl = address;
  if (tools::IsErrorTitle(util::LowerCase(title))) return;
  std::string error;
  if (tools::RecordVisit(HistoryFile, address, title, tools::LocalDateTimeText(), &error) ==
      tools::AppendResult::Failed) {
    util::ReportMessageOnce(HistoryFile, "Could not Save " + HistoryFile + "\r\n" + error);
  }
}

void TForm1::BitBtn3Click() {
  Edit1.get_entry()->set_text(util::ChangeFileExt(util::ProgramPath(), ".html"));
  Button1Click();
}

void TForm1::BitBtn4Click() {
  if (!util::FileExistsRetrying(FavouritesFile)) return;
  Edit1.get_entry()->set_text(FavouritesFile);
  Button1Click();
}

void TForm1::BitBtn5Click() {
  if (IsOwnPage()) return;
  const std::string address = CurrentBrowser->LocationURL();
  if (address == LastFavouriteUrl) return;
  LastFavouriteUrl = address;
  std::string error;
  const tools::AppendResult result = tools::AddFavourite(
      FavouritesFile, address, util::ApplicationTitle(), tools::LocalDateTimeText(), &error);
  if (result == tools::AppendResult::AlreadyPresent) {
    util::ReportMessage("Already have this Site Bookmarked");
  } else if (result == tools::AppendResult::Failed) {
    util::ReportMessageOnce(FavouritesFile, "Could not Save " + FavouritesFile + "\r\n" + error);
  }
}

void TForm1::BitBtn5ContextPopup() {
  // The script is installed beside the program itself, wherever its files are kept.
  util::RunProgramReportingFailure(util::ExecutableFolder() + "kxnewbro.reg",
                                   "Could not make KX Browser the default browser");
}

}  // namespace app
