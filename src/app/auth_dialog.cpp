/*
 * Lays out an introduction, a user name entry and a hidden password entry in a grid of a modal
 * dialog, and turns the dialog's response into credentials.
 */
#include "app/auth_dialog.h"

#include <gtkmm/box.h>

namespace app {

CredentialsDialog::CredentialsDialog(Gtk::Window& parent, const std::string& host,
                                     const std::string& realm)
    : Gtk::Dialog("Authentication Required", parent, true) {
  add_button("_Cancel", Gtk::RESPONSE_CANCEL);
  add_button("_Log In", Gtk::RESPONSE_OK);
  set_default_response(Gtk::RESPONSE_OK);

  // With no realm the introduction names only the host, as in "example.org asks for a user name
  // and password."
  intro_.set_text(realm.empty() ? host + " asks for a user name and password."
                                : host + " asks for a user name and password for \"" + realm +
                                      "\".");
  intro_.set_line_wrap(true);
  intro_.set_xalign(0);
  user_label_.set_xalign(0);
  password_label_.set_xalign(0);
  user_.set_name("user");
  password_.set_name("password");
  password_.set_visibility(false);
  // Enter in the password field gives the default response, which is OK.
  password_.set_activates_default(true);
  user_label_.set_mnemonic_widget(user_);
  password_label_.set_mnemonic_widget(password_);
  grid_.set_row_spacing(6);
  grid_.set_column_spacing(8);
  grid_.set_border_width(10);
  grid_.attach(intro_, 0, 0, 2, 1);
  grid_.attach(user_label_, 0, 1);
  grid_.attach(user_, 1, 1);
  grid_.attach(password_label_, 0, 2);
  grid_.attach(password_, 1, 2);
  user_.set_hexpand(true);
  get_content_area()->pack_start(grid_, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();
}

std::optional<host::BrowserControl::Credentials> CredentialsDialog::Answer(int response) const {
  // Cancel, closing the window or any response other than OK gives nothing.
  if (response != Gtk::RESPONSE_OK) return std::nullopt;
  return host::BrowserControl::Credentials{user_.get_text(), password_.get_text()};
}

}  // namespace app
