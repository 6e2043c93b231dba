// The dialog that asks for a user name and password when a server wants them.
#pragma once

#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <optional>
#include <string>

#include "host/browser_control.h"

namespace app {

class CredentialsDialog : public Gtk::Dialog {
 public:
  // Asks over parent for host's realm; shown by the caller, answered through signal_response.
  CredentialsDialog(Gtk::Window& parent, const std::string& host, const std::string& realm);
  // The answer for a response of the dialog; nothing when it was cancelled.
  std::optional<host::BrowserControl::Credentials> Answer(int response) const;

 private:
  Gtk::Grid grid_;
  Gtk::Label intro_, user_label_{"_User name:", true}, password_label_{"_Password:", true};
  Gtk::Entry user_, password_;
};

}  // namespace app
