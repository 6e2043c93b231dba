// Messages and questions as GTK message boxes over the main window.
#pragma once

#include <gtkmm/window.h>

#include "util/messages.h"

namespace app {

class GtkPresenter : public util::MessagePresenter {
 public:
  explicit GtkPresenter(Gtk::Window& owner) : owner_(owner) {}
  void ShowMessage(const std::string& caption, const std::string& text) override;
  bool ShowQuestion(util::QuestionKind kind, const std::string& caption,
                    const std::string& body) override;
  void PlaySound(const std::string& event_id) override;
  void BringToFront() override;

 private:
  Gtk::Window& owner_;
};

}  // namespace app
