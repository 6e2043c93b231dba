// The dialog that asks for a user name and password when a server wants them.
#pragma once

#include <gtkmm/window.h>

#include <optional>
#include <string>

#include "host/browser_control.h"

namespace app {

// Asks over parent; nothing when cancelled.
std::optional<host::BrowserControl::Credentials> AskForCredentials(Gtk::Window& parent,
                                                                   const std::string& host,
                                                                   const std::string& realm);

}  // namespace app
