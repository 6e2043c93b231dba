/*
 * Shows messages and questions as modal GTK message boxes over the owner window; each box runs
 * until it is answered before the call returns.
 */
#include "app/gtk_presenter.h"

#include <gtkmm/messagedialog.h>

namespace app {

void GtkPresenter::ShowMessage(const std::string& caption, const std::string& text) {
  Gtk::MessageDialog box(owner_, text, false, Gtk::MESSAGE_OTHER, Gtk::BUTTONS_OK, true);
  box.set_title(caption);
  box.run();
}

bool GtkPresenter::ShowQuestion(util::QuestionKind kind, const std::string& caption,
                                const std::string& body) {
  // A confirmation asks with OK and Cancel in an info box, and any other kind asks with Yes and No
  // in a question box; both map to the same two responses.
  const bool confirmation = kind == util::QuestionKind::Confirmation;
  Gtk::MessageDialog box(owner_, body, false,
                         confirmation ? Gtk::MESSAGE_INFO : Gtk::MESSAGE_QUESTION,
                         Gtk::BUTTONS_NONE, true);
  box.set_title(caption);
  box.add_button(confirmation ? "OK" : "_Yes", Gtk::RESPONSE_YES);
  Gtk::Button* second = box.add_button(confirmation ? "Cancel" : "_No", Gtk::RESPONSE_NO);
  // No is the default and holds the focus, so Enter declines; any answer but Yes, closing the box
  // included, returns false.
  box.set_default_response(Gtk::RESPONSE_NO);
  second->grab_focus();
  return box.run() == Gtk::RESPONSE_YES;
}

// The event id is not used; nothing sounds while the window has no GDK window yet.
void GtkPresenter::PlaySound(const std::string&) {
  // No sound theme player is linked in; the display's bell stands for the theme's event.
  if (auto window = owner_.get_window()) window->beep();
}

void GtkPresenter::BringToFront() { owner_.present(); }

}  // namespace app
