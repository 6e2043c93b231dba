// Downloads and server questions: where a download is saved, its progress and end in the status
// bar, the question when the program closes with downloads running, and the user name and
// password a server asks for.
#pragma once

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/window.h>
#include <sigc++/trackable.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/browser_control.h"

namespace app {

class Downloads : public sigc::trackable {
 public:
  // parent: the window the dialogs belong to; show_status: puts a line in the status bar.
  Downloads(Gtk::Window& parent, std::function<void(const std::string&)> show_status);

  // Serves the download and authentication events of a browser.
  void Watch(host::BrowserControl& browser);

  // Where to save a download offered under this name; "" cancels it. Unless replaced, a save
  // dialog that starts in the user's download folder; the window goes on meanwhile, and the
  // download waits for the answer.
  using Chooser = std::function<std::string(const std::string& suggested_name)>;
  void SetChooser(Chooser choose) { choose_ = std::move(choose); }
  // A user name and password for a server; nothing cancels. Unless replaced, a dialog; the
  // window goes on meanwhile, and the page waits for the answer.
  using CredentialsQuestion = std::function<std::optional<host::BrowserControl::Credentials>(
      const std::string& host, const std::string& realm)>;
  void SetCredentialsPrompt(CredentialsQuestion ask) { ask_credentials_ = std::move(ask); }

  // Closing the program while downloads of these browsers run: asks whether to cancel them and
  // does; false keeps the program (and its downloads) running.
  bool ConfirmClose(const std::vector<host::BrowserControl*>& browsers);

  // The user's download folder (the home folder when there is none).
  static std::string Folder();

 private:
  void ChooseFile(const std::string& suggested, host::BrowserControl::DownloadDestination answer);

  Gtk::Window& parent_;
  std::function<void(const std::string&)> show_status_;
  Chooser choose_;
  CredentialsQuestion ask_credentials_;
  // Shows a dialog that goes once answered: then answered runs with its response.
  void ShowUntilAnswered(std::unique_ptr<Gtk::Dialog> dialog, std::function<void(int)> answered);

  // The save and password dialogs on screen.
  std::vector<std::unique_ptr<Gtk::Dialog>> dialogs_;
};

}  // namespace app
