// MainWindow: the address box and the navigation buttons.
#include <gtkmm/filechooserdialog.h>

#include <algorithm>
#include <stdexcept>

#include "app/main_window.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/text.h"

namespace app {
namespace {

// One row of the Enter-key table; a row applies only when all three of its flags equal the Ctrl,
// Alt and Shift state held with Enter.
struct SuffixRule {
  bool ctrl, alt, shift;
  const char* suffix;  // nullptr: leave the text as typed
};

constexpr SuffixRule kSuffixes[] = {
    {false, false, false, nullptr}, {true, false, false, ".com"},  {true, true, false, ".biz"},
    {false, true, false, ".co.uk"}, {false, true, true, ".net"},   {true, false, true, ".org"},
    {false, false, true, ".org.uk"},
};

}  // namespace

// A busy browser is stopped first, so a new address replaces the load in progress; an empty box
// stops it and goes nowhere. A failed Navigate is reported as a message instead of escaping into
// the event loop, and focus moves to the Go button only on success.
void MainWindow::GoToTypedAddress() {
  if (CurrentBrowser()->Busy()) CurrentBrowser()->Stop();
  const std::string address = ui_.AddressBox.get_entry()->get_text();
  if (address.empty()) return;
  try {
    CurrentBrowser()->Navigate(address);
    ui_.GoButton.grab_focus();
  } catch (const std::exception& error) {
    util::ReportMessage(error.what());
  }
}

void MainWindow::GoBack() { CurrentBrowser()->GoBack(); }
void MainWindow::GoForward() { CurrentBrowser()->GoForward(); }
void MainWindow::GoHome() { CurrentBrowser()->GoHome(); }
// The Home or End key goes to whichever widget has focus, so the page scrolls only if that widget
// handles the key.
void MainWindow::ScrollPageToTop() { keys_.SendKeyToFocus(GDK_KEY_Home); }
void MainWindow::ScrollPageToBottom() { keys_.SendKeyToFocus(GDK_KEY_End); }

// The address goes through the box so that the stop, empty-text and error handling of
// GoToTypedAddress applies to it too.
void MainWindow::GoToFirstPage() {
  ui_.AddressBox.get_entry()->set_text(first_page_);
  GoToTypedAddress();
}

// The Stop button's sensitivity guards the call; afterwards the box shows the browser's own
// location, dropping any typed text.
void MainWindow::StopLoading() {
  if (!ui_.StopButton.get_sensitive()) return;
  CurrentBrowser()->Stop();
  ui_.AddressBox.get_entry()->set_text(CurrentBrowser()->LocationURL());
}

void MainWindow::OpenHtmlDocument() {
  Gtk::FileChooserDialog dialog(*this, "Open HTML Document", Gtk::FILE_CHOOSER_ACTION_OPEN);
  dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button("_Open", Gtk::RESPONSE_OK);
  auto html = Gtk::FileFilter::create();
  html->set_name("HTML Documents");
  // The first pattern takes names with "htm" somewhere after a dot, such as .htm, .html or .shtml.
  html->add_pattern("*.*htm*");
  html->add_pattern("*.x?l");
  dialog.add_filter(html);
  auto all = Gtk::FileFilter::create();
  all->set_name("All Files");
  all->add_pattern("*");
  dialog.add_filter(all);
  dialog.set_current_folder(".");
  // The window may have begun to close while the dialog was up.
  if (dialog.run() != Gtk::RESPONSE_OK || closing_) return;
  // The chosen path is put in the box and opened as if typed.
  ui_.AddressBox.get_entry()->set_text(dialog.get_filename());
  GoToTypedAddress();
}

void MainWindow::SaveAddressList() {
  std::string text;
  // Every entry, the last included, ends with CR LF; an empty list writes an empty file.
  for (const auto& item : address_list_) text += item + "\r\n";
  util::WriteTextFile(address_list_file_, text);
}

bool MainWindow::OnAddressEnter(unsigned keyval, Gdk::ModifierType state) {
  // Returning false leaves other keys to the entry's own handling; true marks Enter as consumed.
  if (keyval != GDK_KEY_Return && keyval != GDK_KEY_KP_Enter) return false;
  const std::string typed = ui_.AddressBox.get_entry()->get_text();
  // The trimmed text is used for the list and the suffixes, while the raw text is kept for
  // restoring the box.
  const std::string t = util::Trim(typed);

  // Matching ignores case, so "News" is not added when "news" is already listed.
  const bool known = std::any_of(address_list_.begin(), address_list_.end(),
                                 [&](const std::string& item) { return util::EqualsNoCase(item, t); });
  // Only a non-empty word without a dot that is not yet listed is remembered, e.g. "example" but
  // not "example.com". It is appended to a copy, and the list is saved at once.
  if (!t.empty() && t.find('.') == std::string::npos && !known) {
    std::vector<std::string> items = address_list_;
    items.push_back(t);
    SetAddressList(std::move(items));
    ui_.AddressBox.get_entry()->set_text(typed);  // rebuilding the list must not change the text
    SaveAddressList();
  }

  const bool ctrl = (state & Gdk::CONTROL_MASK) != 0;
  const bool alt = (state & Gdk::MOD1_MASK) != 0;
  const bool shift = (state & Gdk::SHIFT_MASK) != 0;
  for (const SuffixRule& rule : kSuffixes) {
    if (rule.ctrl != ctrl || rule.alt != alt || rule.shift != shift) continue;
    // A row with a suffix wraps the trimmed text; the plain-Enter row has no suffix and navigates
    // to the text exactly as typed.
    if (rule.suffix) ui_.AddressBox.get_entry()->set_text("www." + t + rule.suffix);
    GoToTypedAddress();
    return true;
  }
  return false;  // Ctrl+Alt+Shift+Enter: list only
}

void MainWindow::RestoreCurrentAddress() { ui_.AddressBox.get_entry()->set_text(CurrentBrowser()->LocationURL()); }

// Collects the widgets the key router works over: the address entry, the pick list and fifteen
// buttons, in the order listed.
KeyRouter::Controls MainWindow::RoutedControls() {
  KeyRouter::Controls controls;
  controls.address = ui_.AddressBox.get_entry();
  controls.pick_list = &ui_.PickList;
  for (const Gtk::Button* button : {&ui_.GoButton, &ui_.BackButton, &ui_.ForwardButton, &ui_.HomeButton, &ui_.SearchButton, &ui_.CloseTabButton,
                                    &ui_.StopButton, &ui_.HistoryButton, &ui_.FavouritesButton, &ui_.AddFavouriteButton, &ui_.StringsButton, &ui_.PrintButton,
                                    &ui_.ReadAloudButton, &ui_.OpenFileButton, &ui_.DictionaryButton}) {
    controls.buttons.push_back(button);
  }
  return controls;
}

}  // namespace app
