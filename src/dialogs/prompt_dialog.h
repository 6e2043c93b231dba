// PromptDialog: the input prompt. One modal dialog, made once, that asks for one line of text and
// offers the earlier answers of every caller in its drop-down.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

namespace dialogs {

// Texts this long or longer never enter the prompt history.
inline constexpr std::size_t kPromptHistoryLimit = 4096;

class PromptDialog : public Gtk::Dialog {
 public:
  explicit PromptDialog(Gtk::Window* owner = nullptr);

  // Asks for a text: the window caption, the prompt above the entry and the value offered (in)
  // and answered (out, only when the result is true). Cancel and Esc give false and leave value
  // as it was. When the dialog is already on screen, a plain input box asks instead.
  bool PromptForText(const std::string& caption, const std::string& prompt, std::string& value);

  // The drop-down's entries, newest first; kept in memory only.
  const std::vector<std::string>& PromptHistory() const { return history_; }
  // The history rule: a non-empty value shorter than kPromptHistoryLimit that no entry equals
  // (ignoring letter case) goes to the top.
  void AddToHistory(const std::string& value);
  // Removes entry index (the highlighted entry of the open drop-down, on Delete).
  void RemoveFromHistory(int index);

  // The plain single-line input box; true on OK.
  static bool PlainInputBox(Gtk::Window* owner, const std::string& caption,
                            const std::string& prompt, std::string& value);

  Gtk::Frame PromptFrame;
  Gtk::Label PromptLabel;
  Gtk::ComboBoxText AnswerBox;
  Gtk::Button* OKButton = nullptr;
  Gtk::Button* CancelButton = nullptr;

 private:
  void ConnectPopupKeys();
  bool OnPopupKey(GdkEventKey* event);

  Gtk::Window* owner_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::string> history_;
  bool popup_keys_connected_ = false;
};

}  // namespace dialogs
