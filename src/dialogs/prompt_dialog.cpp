/*
 * Runs the shared prompt dialog and keeps its answer history in step with the drop-down of its
 * combo box. PromptForText fills in the caption, prompt and offered value, runs the dialog
 * modally, and records both the offered value and the answer. history_ and the drop-down always
 * change together at the same index, so the item OnPopupKey finds highlighted maps to the history
 * entry that Delete removes. When the dialog is already running, a separate PlainInputBox asks
 * instead.
 */
#include "dialogs/prompt_dialog.h"

#include <gtkmm/entry.h>

#include <algorithm>

#include "dialogs/style.h"
#include "util/text.h"

namespace dialogs {
namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 139;  // the window keeps this height; only its width can change

}  // namespace

PromptDialog::PromptDialog(Gtk::Window* owner) : AnswerBox(true), owner_(owner) {
  set_name("kxgrabstr");
  set_modal(true);
  if (owner) set_transient_for(*owner);
  set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  set_deletable(false);
  set_default_size(kWidth, kHeight);
  // The width may range from 200 upward, but the minimum and maximum heights are both kHeight, so
  // the window can only be stretched sideways.
  Gdk::Geometry hints{};
  hints.min_width = 200;
  hints.max_width = G_MAXSHORT;
  hints.min_height = kHeight;
  hints.max_height = kHeight;
  set_geometry_hints(*this, hints, Gdk::HINT_MIN_SIZE | Gdk::HINT_MAX_SIZE);

  PromptFrame.set_shadow_type(Gtk::SHADOW_IN);
  PromptLabel.set_halign(Gtk::ALIGN_START);
  PromptLabel.set_margin_start(9);
  PromptLabel.set_margin_top(6);
  SetWidgetStyle(PromptLabel,
                 "font-family: Georgia; font-size: 9pt; color: maroon; background-color: aqua;");
  AnswerBox.set_margin_start(9);
  AnswerBox.set_margin_end(21);  // 30 pixels narrower than the window, whatever its width
  AnswerBox.set_margin_top(6);
  // A wrap width of 0 makes the drop-down a single column of items rather than a grid.
  AnswerBox.set_wrap_width(0);
  Gtk::Entry* entry = AnswerBox.get_entry();
  entry->set_activates_default(true);
  SetWidgetStyle(*entry, "font-family: Arial; font-size: 9pt; color: navy;");
  content_.pack_start(PromptLabel, Gtk::PACK_SHRINK);
  content_.pack_start(AnswerBox, Gtk::PACK_SHRINK);
  PromptFrame.add(content_);
  get_content_area()->pack_start(PromptFrame, Gtk::PACK_EXPAND_WIDGET);
  OKButton = add_button("OK", Gtk::RESPONSE_OK);
  CancelButton = add_button("Cancel", Gtk::RESPONSE_CANCEL);
  set_default_response(Gtk::RESPONSE_OK);
  SetWidgetStyle(*this, "font-family: Arial; font-size: 8pt;");
  show_all_children();

  // Key handling is hooked to the popup when it is first shown; ConnectPopupKeys ignores later
  // showings.
  AnswerBox.property_popup_shown().signal_changed().connect([this] { ConnectPopupKeys(); });
}

void PromptDialog::AddToHistory(const std::string& value) {
  // With the limit at 4096, a value of 4095 bytes still enters. A value already present in any
  // letter case keeps its old place rather than moving to the top.
  if (value.empty() || value.size() >= kPromptHistoryLimit) return;
  const bool present = std::any_of(history_.begin(), history_.end(), [&](const std::string& item) {
    return util::EqualsNoCase(item, value);
  });
  if (present) return;
  history_.insert(history_.begin(), value);
  AnswerBox.prepend(util::ToUtf8FromLegacy(value));
}

void PromptDialog::RemoveFromHistory(int index) {
  if (index < 0 || index >= static_cast<int>(history_.size())) return;
  history_.erase(history_.begin() + index);
  // The combo box entry at the same index goes too, which keeps the two lists aligned.
  AnswerBox.remove_text(index);
}

bool PromptDialog::PromptForText(const std::string& caption, const std::string& prompt,
                               std::string& value) {
  // The dialog is already in use, so a nested prompt gets a separate plain box.
  if (get_visible()) return PlainInputBox(this, caption, prompt, value);

  set_title(util::ToUtf8FromLegacy(caption));
  PromptLabel.set_text(util::ToUtf8FromLegacy(prompt));
  Gtk::Entry* entry = AnswerBox.get_entry();
  entry->set_text(util::ToUtf8FromLegacy(value));
  // The offered value joins the history even when the prompt is then cancelled.
  AddToHistory(value);
  show();
  entry->grab_focus();
  entry->select_region(0, -1);  // typing replaces the offered value
  const int answer = run();
  hide();
  if (answer != Gtk::RESPONSE_OK) return false;
  value = entry->get_text();
  AddToHistory(value);
  return true;
}

void PromptDialog::ConnectPopupKeys() {
  // Hooks up once, and only while the popup is shown. The popup widget is found through the combo
  // box's accessible object.
  if (popup_keys_connected_ || !AnswerBox.property_popup_shown().get_value()) return;
  AtkObject* accessible = gtk_combo_box_get_popup_accessible(GTK_COMBO_BOX(AnswerBox.gobj()));
  if (!accessible || !GTK_IS_ACCESSIBLE(accessible)) return;
  GtkWidget* popup = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
  if (!popup) return;
  // The combo box's own key handler takes every key of its menu, so the generic event signal,
  // which comes before it, is where Delete can be seen.
  Glib::wrap(popup)->signal_event().connect(
      [this](GdkEvent* event) { return event->type == GDK_KEY_PRESS && OnPopupKey(&event->key); },
      false);
  popup_keys_connected_ = true;
}

bool PromptDialog::OnPopupKey(GdkEventKey* event) {
  if (event->keyval != GDK_KEY_Delete && event->keyval != GDK_KEY_KP_Delete) return false;
  AtkObject* accessible = gtk_combo_box_get_popup_accessible(GTK_COMBO_BOX(AnswerBox.gobj()));
  GtkWidget* popup = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
  if (!popup || !GTK_IS_MENU_SHELL(popup)) return false;
  GtkWidget* selected = gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(popup));
  // Delete with no item highlighted is still consumed. g_list_index gives -1 for an item not among
  // the children, which RemoveFromHistory ignores, and the children list is a fresh copy that is
  // freed here.
  if (!selected) return true;
  GList* children = gtk_container_get_children(GTK_CONTAINER(popup));
  const int index = g_list_index(children, selected);
  g_list_free(children);
  RemoveFromHistory(index);
  return true;
}

bool PromptDialog::PlainInputBox(Gtk::Window* owner, const std::string& caption,
                               const std::string& prompt, std::string& value) {
  // A fresh dialog on the stack that is gone when the function returns. Enter in the entry gives
  // OK through the default response.
  Gtk::Dialog box(util::ToUtf8FromLegacy(caption), true);
  if (owner) box.set_transient_for(*owner);
  box.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  box.set_default_size(400, -1);
  Gtk::Label label(util::ToUtf8FromLegacy(prompt));
  label.set_halign(Gtk::ALIGN_START);
  Gtk::Entry entry;
  entry.set_text(util::ToUtf8FromLegacy(value));
  entry.set_activates_default(true);
  Gtk::Box* area = box.get_content_area();
  area->set_spacing(6);
  area->set_border_width(8);
  area->pack_start(label, Gtk::PACK_SHRINK);
  area->pack_start(entry, Gtk::PACK_SHRINK);
  box.add_button("OK", Gtk::RESPONSE_OK);
  box.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  box.set_default_response(Gtk::RESPONSE_OK);
  box.show_all();
  entry.grab_focus();
  if (box.run() != Gtk::RESPONSE_OK) return false;
  value = entry.get_text();
  return true;
}

}  // namespace dialogs
