#include "app/auth_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

namespace app {

std::optional<host::BrowserControl::Credentials> AskForCredentials(Gtk::Window& parent,
                                                                   const std::string& host,
                                                                   const std::string& realm) {
  Gtk::Dialog dialog("Authentication Required", parent, true);
  dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button("_Log In", Gtk::RESPONSE_OK);
  dialog.set_default_response(Gtk::RESPONSE_OK);

  Gtk::Label intro;
  intro.set_text(realm.empty() ? host + " asks for a user name and password."
                               : host + " asks for a user name and password for \"" + realm +
                                     "\".");
  intro.set_line_wrap(true);
  intro.set_xalign(0);
  Gtk::Label user_label("_User name:", true), password_label("_Password:", true);
  user_label.set_xalign(0);
  password_label.set_xalign(0);
  Gtk::Entry user, password;
  user.set_name("user");
  password.set_name("password");
  password.set_visibility(false);
  password.set_activates_default(true);
  user_label.set_mnemonic_widget(user);
  password_label.set_mnemonic_widget(password);
  Gtk::Grid grid;
  grid.set_row_spacing(6);
  grid.set_column_spacing(8);
  grid.set_border_width(10);
  grid.attach(intro, 0, 0, 2, 1);
  grid.attach(user_label, 0, 1);
  grid.attach(user, 1, 1);
  grid.attach(password_label, 0, 2);
  grid.attach(password, 1, 2);
  user.set_hexpand(true);
  dialog.get_content_area()->pack_start(grid, Gtk::PACK_EXPAND_WIDGET);
  dialog.show_all_children();
  if (dialog.run() != Gtk::RESPONSE_OK) return std::nullopt;
  return host::BrowserControl::Credentials{user.get_text(), password.get_text()};
}

}  // namespace app
