/*
 * Gets a phrase from the current page's selection by way of the clipboard, or from a prompt when
 * nothing is selected. It turns the phrase into a web search, a dictionary look-up, a translation
 * or a launch, each in a new tab. The find bar is made and packed into the bottom bars on first
 * use. last_phrase_ carries the phrase from one call to the next and pre-fills the prompt.
 */
#include "app/lookup.h"

#include <gtk/gtk.h>
#include <gtkmm/clipboard.h>

#include <optional>

#include "app/find_bar.h"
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
  // Blocks while running the main loop until the clipboard answers; the returned text belongs to
  // the caller and is freed here.
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  if (!text) return std::nullopt;
  std::string result = text;
  g_free(text);
  return result;
}

}  // namespace

LookUpTool::LookUpTool(Parts parts) : parts_(std::move(parts)) {}

void LookUpTool::ConnectButtons(
    Buttons buttons, const std::function<void(Gtk::Button&, std::function<void()>)>& right_click) {
  // Left clicks run the look-ups and right_click attaches the second actions; open_file gets only
  // a right-click action here.
  buttons.search.signal_clicked().connect([this] { WebSearch(); });
  right_click(buttons.search, [this] { OpenFindBar(); });
  buttons.dictionary.signal_clicked().connect([this] { LookUpInDictionary(); });
  right_click(buttons.dictionary, [this] { Translate(); });
  right_click(buttons.open_file, [this] { LaunchSelection(); });
}

std::string LookUpTool::GetPhrase(const std::string& action) {
  const std::string previous = last_phrase_;
  // The clipboard's text is saved and the clipboard cleared, so that what is read after the copy
  // comes from this selection alone.
  const std::string saved = ReadClipboardText().value_or("");
  Glib::RefPtr<Gtk::Clipboard> clipboard = Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD);
  clipboard->set_text("");
  host::BrowserControl* browser = parts_.current();
  if (browser && browser->CopySelection()) {
    // A copy whose text cannot be read leaves the last phrase as it was.
    if (std::optional<std::string> copied = ReadClipboardText()) {
      last_phrase_ = tools::PhraseFromCopiedText(*copied);
    }
  } else {
    last_phrase_.clear();  // nothing selected: the copy leaves the clipboard empty
  }
  // An empty saved text is not put back, so the clipboard keeps whatever the copy left.
  if (!saved.empty()) clipboard->set_text(saved);
  if (!last_phrase_.empty()) return last_phrase_;

  // Nothing was selected, so the prompt is pre-filled with the previous phrase (for example "cat"
  // from the last search); a cancel leaves last_phrase_ at that previous value.
  last_phrase_ = previous;
  std::string value = last_phrase_;
  const std::string prompt = tools::PhrasePromptFor(action);
  // A phrase question set with SetPhrasePrompt comes first, then the program's prompt, then a
  // plain input box.
  const bool confirmed = ask_phrase_ ? ask_phrase_(action, prompt, value)
                         : prompt_   ? prompt_->PromptForText(action, prompt, value)
                                     : dialogs::PromptDialog::PlainInputBox(&parts_.window, action,
                                                                            prompt, value);
  // The window may have begun to close while the prompt was up.
  if (!confirmed || (parts_.closing && parts_.closing())) return "";
  last_phrase_ = value;
  return last_phrase_;
}

void LookUpTool::WebSearch() {
  // The phrase is searched as returned, while the other look-ups trim it first.
  const std::string phrase = GetPhrase("Google Search");
  if (phrase.empty()) return;
  parts_.open_in_new_tab(tools::WebSearchAddress(util::SearchBase(), phrase));
}

void LookUpTool::LookUpInDictionary() {
  const std::string phrase = util::Trim(GetPhrase("Dictionary Search"));
  if (phrase.empty()) return;
  parts_.open_in_new_tab(tools::DictionaryAddress(util::DictionaryBase(), phrase));
}

void LookUpTool::Translate() {
  const std::string phrase = util::Trim(GetPhrase("Google Translate"));
  if (phrase.empty()) return;
  parts_.open_in_new_tab(tools::TranslationAddress(util::TranslateBase(), phrase));
}

void LookUpTool::LaunchSelection() {
  const std::string phrase = util::Trim(GetPhrase("Launch"));
  if (phrase.empty()) return;
  // A command or an existing file is started outside; what is left is an address.
  if (!util::LaunchCommandOrFile(phrase)) parts_.open_in_new_tab(phrase);
}

void LookUpTool::OpenFindBar() {
  if (!find_bar_) {
    // The find bar is made managed, so the bottom bars own it once it is packed; it is made and
    // packed only once.
    find_bar_ = Gtk::make_managed<FindBar>(parts_.window, parts_.current);
    parts_.bottom_bars.pack_start(*find_bar_, Gtk::PACK_SHRINK);
  }
  find_bar_->Open();
}

}  // namespace app
