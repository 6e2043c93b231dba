// The history of unique sites and the favourites: two HTML pages beside the program, and the
// rules for what goes into them.
#pragma once

#include <string>

namespace app {

class SiteLists {
 public:
  // The two pages' files, chosen at start-up.
  void SetFiles(const std::string& history, const std::string& favourites);
  const std::string& HistoryFile() const { return history_file_; }
  const std::string& FavouritesFile() const { return favourites_file_; }

  // True for the history, the favourites or a dictionary page.
  bool IsOwnPage(const std::string& address) const;
  // Appends a visit to the history when it passes the recording rule: a real title, not our own
  // page, not the address recorded last, not an error page. A failed append is told once.
  void RecordVisitIfWanted(const std::string& address, const std::string& title);
  // Adds a page to the favourites (not our own page, not the one added last); "" or the message
  // for the user. A failed append is told once in the run by itself.
  std::string AddFavourite(const std::string& address, const std::string& title);

 private:
  std::string history_file_, favourites_file_;
  std::string last_recorded_url_ = "different";
  std::string last_favourite_url_ = "different";
};

}  // namespace app
