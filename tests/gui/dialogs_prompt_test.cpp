// The input prompt: answers, Cancel, the shared history's rules, and the plain box used while the
// prompt is already on screen.
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include "dialogs/prompt_dialog.h"

namespace {

using History = std::vector<std::string>;

// Fixture around one prompt dialog, kept through each test so that its history carries from one
// prompt to the next.
class PromptTest : public ::testing::Test {
 protected:
  // Prompts with value; while the dialog is up, types typed (unless null) and answers.
  bool Prompt(std::string& value, const char* typed, bool ok) {
    // PromptForText does not return until the dialog closes, so this idle callback runs while the
    // dialog is showing and does the typing and the clicking.
    Glib::signal_idle().connect_once([this, typed, ok] {
      Gtk::Entry* entry = prompt.AnswerBox.get_entry();
      int start = 0, end = 0;
      entry->get_selection_bounds(start, end);
      // The whole text counts as selected when the selection runs from 0 to the text length; for
      // an empty text both are 0.
      all_selected_on_show = start == 0 && end == entry->get_text_length();
      if (typed) entry->set_text(typed);
      (ok ? prompt.OKButton : prompt.CancelButton)->clicked();
    });
    return prompt.PromptForText("Caption", "Type something:", value);
  }

  dialogs::PromptDialog prompt;
  bool all_selected_on_show = false;
};

TEST_F(PromptTest, OkAnswersTheTextAsTypedAndPutsItOnTopOfTheHistory) {
  std::string value = "first";
  // The leading and trailing blanks are kept, both in the answer and in the history entry.
  EXPECT_TRUE(Prompt(value, "  second ", true));
  EXPECT_EQ(value, "  second ");
  EXPECT_TRUE(all_selected_on_show);
  // The typed answer goes on top and the offered "first" follows it.
  EXPECT_EQ(prompt.PromptHistory(), (History{"  second ", "first"}));
  EXPECT_EQ(prompt.get_title(), "Caption");
  EXPECT_EQ(prompt.PromptLabel.get_text(), "Type something:");
  EXPECT_FALSE(prompt.get_visible());
}

TEST_F(PromptTest, CancelKeepsTheCallersValueButTheOfferedValueEntersTheHistory) {
  std::string value = "offered";
  EXPECT_FALSE(Prompt(value, "edited", false));
  EXPECT_EQ(value, "offered");
  // Cancel leaves the value unchanged, yet the offered text was already added when the dialog
  // opened.
  EXPECT_EQ(prompt.PromptHistory(), (History{"offered"}));
}

TEST_F(PromptTest, EntriesPresentInAnyLetterCaseKeepTheirPlace) {
  std::string value = "Alpha";
  ASSERT_TRUE(Prompt(value, "beta", true));
  // "ALPHA" and "BETA" match "Alpha" and "beta" when letter case is ignored, so neither entry
  // moves or changes spelling.
  value = "ALPHA";
  ASSERT_TRUE(Prompt(value, "BETA", true));
  EXPECT_EQ(value, "BETA");
  EXPECT_EQ(prompt.PromptHistory(), (History{"beta", "Alpha"}));
}

TEST_F(PromptTest, TextsOf4096CharactersOrMoreAreAnsweredButNeverRemembered) {
  const std::string long_text(4096, 'x');
  const std::string just_short(4095, 'y');
  std::string value = long_text;
  // With nullptr the offered text is answered unchanged; 4096 characters is too long for the
  // history, while 4095 fits.
  ASSERT_TRUE(Prompt(value, nullptr, true));
  EXPECT_EQ(value, long_text);
  EXPECT_TRUE(prompt.PromptHistory().empty());
  value = just_short;
  ASSERT_TRUE(Prompt(value, nullptr, true));
  EXPECT_EQ(prompt.PromptHistory(), (History{just_short}));
}

TEST_F(PromptTest, AnEmptyAnswerIsAnsweredAndNotRemembered) {
  std::string value;
  EXPECT_TRUE(Prompt(value, "", true));
  EXPECT_EQ(value, "");
  EXPECT_TRUE(prompt.PromptHistory().empty());
}

TEST_F(PromptTest, WhileTheDialogIsShowingAPlainInputBoxAsksAndTheHistoryIsLeftAlone) {
  std::string outer = "outer";
  std::string inner = "inner";
  bool inner_answer = false;
  std::string plain_title;
  // The outer callback runs inside the outer prompt's loop, and the inner one runs inside the
  // plain box that the nested call opens. It answers OK on any other visible dialog.
  Glib::signal_idle().connect_once([&] {
    Glib::signal_idle().connect_once([&] {
      for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        auto* box = dynamic_cast<Gtk::Dialog*>(window);
        if (!box || box == &prompt || !box->get_visible()) continue;
        plain_title = box->get_title();
        box->response(Gtk::RESPONSE_OK);
      }
    });
    inner_answer = prompt.PromptForText("Nested", "Again:", inner);
    // The nested call has returned, so the outer prompt is closed with Cancel.
    prompt.CancelButton->clicked();
  });
  EXPECT_FALSE(prompt.PromptForText("Caption", "Type something:", outer));
  EXPECT_TRUE(inner_answer);
  EXPECT_EQ(plain_title, "Nested");
  // The plain box answers true but leaves the caller's text as it was.
  EXPECT_EQ(inner, "inner");
  // Only the outer prompt's offered text is remembered; the nested prompt adds nothing.
  EXPECT_EQ(prompt.PromptHistory(), (History{"outer"}));
}

}  // namespace

namespace {

TEST_F(PromptTest, DeleteInTheOpenDropDownRemovesTheHighlightedEntry) {
  // Each added entry goes on top, so adding three, two, one yields one, two, three.
  for (const char* entry : {"three", "two", "one"}) prompt.AddToHistory(entry);
  ASSERT_EQ(prompt.PromptHistory(), (History{"one", "two", "three"}));
  Glib::signal_idle().connect_once([this] {
    prompt.AnswerBox.popup();
    GtkWidget* menu = nullptr;
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    // Polls for up to ten seconds until the drop-down menu is mapped, running pending main-loop
    // events between checks.
    while (g_get_monotonic_time() < deadline) {
      AtkObject* popup = gtk_combo_box_get_popup_accessible(GTK_COMBO_BOX(prompt.AnswerBox.gobj()));
      menu = popup ? gtk_accessible_get_widget(GTK_ACCESSIBLE(popup)) : nullptr;
      if (menu && gtk_widget_get_mapped(menu)) break;
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    if (menu && GTK_IS_MENU_SHELL(menu)) {
      GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
      // Highlights the second item, "two", which the Delete key then removes.
      gtk_menu_shell_select_item(GTK_MENU_SHELL(menu), GTK_WIDGET(g_list_nth_data(items, 1)));
      g_list_free(items);
      GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
      // The window gets its own reference because gdk_event_free drops the one the event holds.
      key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(menu)));
      key->key.keyval = GDK_KEY_Delete;
      gtk_widget_event(menu, key);
      gdk_event_free(key);
    }
    prompt.AnswerBox.popdown();
    prompt.CancelButton->clicked();
  });
  std::string value = "one";
  prompt.PromptForText("Caption", "Pick:", value);
  // "one" stays, since the offered text is already in the history when Cancel is pressed.
  EXPECT_EQ(prompt.PromptHistory(), (History{"one", "three"}));
}

}  // namespace
