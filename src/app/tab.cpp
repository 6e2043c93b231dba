/*
 * Builds a tab's page around its browser control and relays each browser event through the tab's
 * own signal, with the tab as sender, so listeners get the Tab rather than the browser. Caption
 * and highlight changes both raise signal_caption_changed.
 */
#include "app/tab.h"

#include "util/text.h"

namespace app {

Tab::Tab(int slot, std::unique_ptr<host::BrowserControl> browser)
    : slot_(slot), browser_(std::move(browser)) {
  // The page's name carries the slot number: slot 3 gives "TabSheet3".
  page_.set_name("TabSheet" + std::to_string(slot));
  page_.pack_start(browser_->Widget(), Gtk::PACK_EXPAND_WIDGET);

  host::BrowserControl& events = *browser_;
  events.signal_status_text().connect(
      [this](host::BrowserControl&, const std::string& text) { status_text_.emit(*this, text); });
  events.signal_title().connect([this](host::BrowserControl&, const std::string& title) {
    title_changed_.emit(*this, title);
  });
  // With no listener, emit returns a null Tab*, so the browser's request is refused; with several
  // listeners, libsigc++ passes on the last one's answer.
  events.signal_new_window().connect([this](host::BrowserControl&) -> host::BrowserControl* {
    Tab* target = new_window_.emit(*this);
    return target ? &target->Browser() : nullptr;
  });
  events.signal_document_complete().connect(
      [this](host::BrowserControl&, const std::string&) { document_complete_.emit(*this); });
  events.signal_progress().connect(
      [this](host::BrowserControl&, double progress) { progress_.emit(*this, progress); });
  events.signal_close_request().connect(
      [this](host::BrowserControl&) { close_request_.emit(*this); });
}

void Tab::Forget() {
  url_.clear();
  title_.clear();
  // -1 is the "nothing to restore" value that SavedScroll reports.
  saved_scroll_ = -1;
}

void Tab::SetCaption(const std::string& caption) {
  caption_ = caption;
  caption_changed_.emit(*this);
}

// Each "&&" becomes one "&": the caption "A&&B" shows as "A&B".
std::string Tab::LabelText() const { return util::ReplaceSubstring(caption_, "&&", "&", true); }

void Tab::SetHighlight(bool highlighted) {
  highlighted_ = highlighted;
  // Highlight changes share the caption-changed signal, so a listener that redraws captions also
  // picks up the bold state.
  caption_changed_.emit(*this);
}

}  // namespace app
