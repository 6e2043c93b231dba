// MainWindow: search and look-up of the selected text or a typed phrase, and the find bar.
#include <gtk/gtk.h>
#include <gtkmm/clipboard.h>

#include <optional>

#include "app/find_bar.h"
#include "app/main_window.h"
#include "dialogs/prompt_dialog.h"
#include "tools/lookup_addresses.h"
#include "util/launch.h"
#include "util/settings.h"
#include "util/text.h"
#include "util/url.h"

namespace app {
namespace {

// The clipboard's text; nothing when it holds no text or cannot be read.
std::optional<std::string> ReadClipboardText() {
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  if (!text) return std::nullopt;
  std::string result = text;
  g_free(text);
  return result;
}

}  // namespace

std::string MainWindow::GetPhrase(const std::string& action) {
  const std::string previous = last_phrase_;
  const std::string saved = ReadClipboardText().value_or("");
  Glib::RefPtr<Gtk::Clipboard> clipboard = Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD);
  clipboard->set_text("");
  if (CurrentBrowser() && CurrentBrowser()->CopySelection()) {
    // A copy whose text cannot be read leaves the last phrase as it was.
    if (std::optional<std::string> copied = ReadClipboardText()) {
      last_phrase_ = tools::PhraseFromCopiedText(*copied);
    }
  } else {
    last_phrase_.clear();  // nothing selected: the copy leaves the clipboard empty
  }
  if (!saved.empty()) clipboard->set_text(saved);
  if (!last_phrase_.empty()) return last_phrase_;

  last_phrase_ = previous;
  std::string value = last_phrase_;
  const std::string prompt = tools::PhrasePromptFor(action);
  const bool confirmed = prompt_for_phrase_ ? prompt_for_phrase_(action, prompt, value)
                         : prompt_        ? prompt_->PromptForText(action, prompt, value)
                                  : dialogs::PromptDialog::PlainInputBox(this, action, prompt, value);
  if (!confirmed) return "";
  last_phrase_ = value;
  return last_phrase_;
}

void MainWindow::WebSearch() {
  const std::string phrase = GetPhrase("Google Search");
  if (phrase.empty()) return;
  OpenInNewTab(tools::WebSearchAddress(util::SearchBase(), phrase));
}

void MainWindow::LookUpInDictionary() {
  const std::string phrase = util::Trim(GetPhrase("Dictionary Search"));
  if (phrase.empty()) return;
  OpenInNewTab(tools::DictionaryAddress(util::DictionaryBase(), phrase));
}

void MainWindow::Translate() {
  const std::string phrase = util::Trim(GetPhrase("Google Translate"));
  if (phrase.empty()) return;
  OpenInNewTab(tools::TranslationAddress(util::TranslateBase(), phrase));
}

void MainWindow::LaunchSelection() {
  const std::string phrase = util::Trim(GetPhrase("Launch"));
  if (phrase.empty()) return;
  // A command or an existing file is started outside; what is left is an address.
  if (!util::LaunchCommandOrFile(phrase)) OpenInNewTab(phrase);
}

void MainWindow::OpenFindBar() {
  if (!find_bar_) {
    find_bar_ = Gtk::make_managed<FindBar>(*this, [this] { return CurrentBrowser(); });
    ui_.BottomBars.pack_start(*find_bar_, Gtk::PACK_SHRINK);
  }
  find_bar_->Open();
}

void MainWindow::ConnectLookupButtons() {
  ui_.SearchButton.signal_clicked().connect([this] { WebSearch(); });
  OnRightClick(ui_.SearchButton, [this] { OpenFindBar(); });
  ui_.DictionaryButton.signal_clicked().connect([this] { LookUpInDictionary(); });
  OnRightClick(ui_.DictionaryButton, [this] { Translate(); });
  OnRightClick(ui_.OpenFileButton, [this] { LaunchSelection(); });
  ui_.ReadAloudButton.signal_clicked().connect([this] { ReadAloud(); });
  OnRightClick(ui_.ReadAloudButton, [this] { NextVoice(); });
}

}  // namespace app
