// MainWindow: the address box, the navigation buttons and the window-wide key filter.
#include <gtkmm/filechooserdialog.h>

#include <algorithm>
#include <stdexcept>

#include "app/main_window.h"
#include "app/synthetic_input.h"
#include "dialogs/prompt_dialog.h"
#include "dialogs/text_display.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/text.h"

namespace app {
namespace {

// The deepest visible widget under a point given in root's coordinates.
Gtk::Widget* WidgetAt(Gtk::Widget& root, int x, int y) {
  auto* container = dynamic_cast<Gtk::Container*>(&root);
  if (!container) return &root;
  for (Gtk::Widget* child : container->get_children()) {
    if (!child->get_visible() || !child->get_mapped()) continue;
    int cx = 0, cy = 0;
    if (!root.translate_coordinates(*child, x, y, cx, cy)) continue;
    if (cx >= 0 && cy >= 0 && cx < child->get_allocated_width() &&
        cy < child->get_allocated_height()) {
      return WidgetAt(*child, cx, cy);
    }
  }
  return &root;
}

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
void MainWindow::ScrollPageToTop() { SendKeyToFocus(GDK_KEY_Home); }
void MainWindow::ScrollPageToBottom() { SendKeyToFocus(GDK_KEY_End); }

void MainWindow::GoToFirstPage() {
  ui_.AddressBox.get_entry()->set_text(first_page_);
  GoToTypedAddress();
}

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
  ui_.AddressBox.get_entry()->set_text(dialog.get_filename());
  GoToTypedAddress();
}

void MainWindow::SaveAddressList() {
  std::string text;
  for (const auto& item : address_list_) text += item + "\r\n";
  util::WriteTextFile(address_list_file_, text);
}

bool MainWindow::OnAddressEnter(unsigned keyval, Gdk::ModifierType state) {
  if (keyval != GDK_KEY_Return && keyval != GDK_KEY_KP_Enter) return false;
  const std::string typed = ui_.AddressBox.get_entry()->get_text();
  const std::string t = util::Trim(typed);

  const bool known = std::any_of(address_list_.begin(), address_list_.end(),
                                 [&](const std::string& item) { return util::EqualsNoCase(item, t); });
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
    if (rule.suffix) ui_.AddressBox.get_entry()->set_text("www." + t + rule.suffix);
    GoToTypedAddress();
    return true;
  }
  return false;  // Ctrl+Alt+Shift+Enter: list only
}

void MainWindow::RestoreCurrentAddress() { ui_.AddressBox.get_entry()->set_text(CurrentBrowser()->LocationURL()); }

bool MainWindow::ButtonFocused() {
  const Gtk::Widget* focus = get_focus();
  if (!focus) return false;
  for (const Gtk::Button* button : {&ui_.GoButton, &ui_.BackButton, &ui_.ForwardButton, &ui_.HomeButton, &ui_.SearchButton, &ui_.CloseTabButton,
                                    &ui_.StopButton, &ui_.HistoryButton, &ui_.FavouritesButton, &ui_.AddFavouriteButton, &ui_.StringsButton, &ui_.PrintButton,
                                    &ui_.ReadAloudButton, &ui_.OpenFileButton, &ui_.DictionaryButton}) {
    if (focus == button) return true;
  }
  return false;
}

bool MainWindow::TextFieldFocused() {
  const Gtk::Widget* focus = get_focus();
  if (!focus) return false;
  if (focus == ui_.AddressBox.get_entry() || focus == &ui_.PickList) return true;
  return focus->is_ancestor(ui_.PickList);
}

KeyRoute MainWindow::RouteWindowEvent(GdkEvent* event) {
  KeyEventInfo info;
  info.text_display_visible = text_display_ && text_display_->get_visible();
  info.prompt_visible = prompt_ && prompt_->get_visible();
  info.script_dialog_open = current_ && CurrentBrowser()->ScriptDialogOpen();
  info.key_down = event->type == GDK_KEY_PRESS;
  info.wheel = event->type == GDK_SCROLL;
  info.key = info.key_down ? KeyFromKeyval(event->key.keyval) : tools::Key::Other;
  info.text_field_focused = TextFieldFocused();
  info.button_focused = ButtonFocused();
  info.address_text = ui_.AddressBox.get_entry()->get_text();
  const KeyRoute route = RouteKey(info);
  switch (route) {
    case KeyRoute::Leave:
      break;
    case KeyRoute::StartStrings:
      timers_.StringsTimer.Start();
      break;
    case KeyRoute::ForwardToPage:
    case KeyRoute::ForwardAsCharacter:
      DeliverToPage(event);
      break;
  }
  return route;
}

void MainWindow::DeliverToPage(GdkEvent* event) {
  Gtk::Widget& page = CurrentBrowser()->Widget();
  Gtk::Widget* target = WidgetAt(page, 5, 5);
  Glib::RefPtr<Gdk::Window> window = target->get_window();
  if (!window) return;
  GdkEvent* copy = gdk_event_copy(event);
  g_object_unref(copy->any.window);
  copy->any.window = GDK_WINDOW(g_object_ref(window->gobj()));
  copy->any.send_event = TRUE;
  if (copy->type == GDK_SCROLL) {
    copy->scroll.x = 5;
    copy->scroll.y = 5;
  }
  gtk_widget_event(target->gobj(), copy);
  gdk_event_free(copy);
}

void MainWindow::SendKeyToFocus(unsigned keyval) {
  Glib::RefPtr<Gdk::Window> window = get_window();
  if (!window) return;
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    gtk_main_do_event(MakeKeyEvent(window->gobj(), type, keyval).get());
  }
}

}  // namespace app
