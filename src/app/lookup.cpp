// TForm1: search and look-up of the selected text or a typed phrase, and the find bar.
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

std::string TForm1::GetPhrase(const std::string& action) {
  const std::string previous = LastPhrase;
  const std::string saved = ReadClipboardText().value_or("");
  Glib::RefPtr<Gtk::Clipboard> clipboard = Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD);
  clipboard->set_text("");
  if (CurrentBrowser && CurrentBrowser->CopySelection()) {
    // A copy whose text cannot be read leaves the last phrase as it was.
    if (std::optional<std::string> copied = ReadClipboardText()) {
      LastPhrase = tools::PhraseFromCopiedText(*copied);
    }
  } else {
    LastPhrase.clear();  // nothing selected: the copy leaves the clipboard empty
  }
  if (!saved.empty()) clipboard->set_text(saved);
  if (!LastPhrase.empty()) return LastPhrase;

  LastPhrase = previous;
  std::string value = LastPhrase;
  const std::string prompt = tools::PhrasePromptFor(action);
  const bool confirmed = PromptForPhrase ? PromptForPhrase(action, prompt, value)
                         : Prompt        ? Prompt->PromptForText(action, prompt, value)
                                  : dialogs::Tkxgrabstr::PlainInputBox(this, action, prompt, value);
  if (!confirmed) return "";
  LastPhrase = value;
  return LastPhrase;
}

void TForm1::Button5Click() {
  const std::string phrase = GetPhrase("Google Search");
  if (phrase.empty()) return;
  OpenInNewTab(tools::WebSearchAddress(util::SearchBase(), phrase));
}

void TForm1::dictbtnClick() {
  const std::string phrase = util::Trim(GetPhrase("Dictionary Search"));
  if (phrase.empty()) return;
  OpenInNewTab(tools::DictionaryAddress(util::DictionaryBase(), phrase));
}

void TForm1::dictbtnContextPopup() {
  const std::string phrase = util::Trim(GetPhrase("Google Translate"));
  if (phrase.empty()) return;
  OpenInNewTab(tools::TranslationAddress(util::TranslateBase(), phrase));
}

void TForm1::opfilContextPopup() {
  const std::string phrase = util::Trim(GetPhrase("Launch"));
  if (phrase.empty()) return;
  // A command or an existing file is started outside; what is left is an address.
  if (!util::LaunchCommandOrFile(phrase)) OpenInNewTab(phrase);
}

void TForm1::Button5ContextPopup() {
  if (!FindBar1) {
    FindBar1 = Gtk::make_managed<FindBar>(*this, [this] { return CurrentBrowser; });
    BottomBars.pack_start(*FindBar1, Gtk::PACK_SHRINK);
  }
  FindBar1->Open();
}

void TForm1::ConnectLookupButtons() {
  Button5.signal_clicked().connect([this] { Button5Click(); });
  OnRightClick(Button5, [this] { Button5ContextPopup(); });
  dictbtn.signal_clicked().connect([this] { dictbtnClick(); });
  OnRightClick(dictbtn, [this] { dictbtnContextPopup(); });
  OnRightClick(opfil, [this] { opfilContextPopup(); });
  saybtn.signal_clicked().connect([this] { saybtnClick(); });
  OnRightClick(saybtn, [this] { saybtnContextPopup(); });
}

}  // namespace app
