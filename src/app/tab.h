// One tab slot of the main window: its browser control, the page widget that holds it, its
// caption, and what the window remembers of its page (address, title, the scroll
// position waiting to be restored, whether its caption is highlighted). A tab passes its
// browser's events on as its own, with itself as the sender.
#pragma once

#include <gtkmm/box.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <memory>
#include <string>

#include "host/browser_control.h"

namespace app {

class Tab : public sigc::trackable {
 public:
  Tab(int slot, std::unique_ptr<host::BrowserControl> browser);
  Tab(const Tab&) = delete;
  Tab& operator=(const Tab&) = delete;

  // The slot number, 1 … 100.
  int Slot() const { return slot_; }
  host::BrowserControl& Browser() { return *browser_; }
  const host::BrowserControl& Browser() const { return *browser_; }
  // The widget that fills the tab's page.
  Gtk::Box& Page() { return page_; }
  bool Shown() const { return page_.get_visible(); }

  const std::string& Url() const { return url_; }
  void SetUrl(const std::string& url) { url_ = url; }
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  // The scroll position to restore once the page has loaded; -1 when there is none.
  int SavedScroll() const { return saved_scroll_; }
  void SetSavedScroll(int position) { saved_scroll_ = position; }
  // Forgets the page's address, title and scroll position.
  void Forget();

  // The caption as the strip's designer would write it ("&&" for a plain "&"); the strip shows
  // it as LabelText, with a plain "&".
  const std::string& Caption() const { return caption_; }
  std::string LabelText() const;
  void SetCaption(const std::string& caption);
  // The current tab's caption is bold.
  bool Highlighted() const { return highlighted_; }
  void SetHighlight(bool highlighted);

  // The browser's events, with this tab as the sender.
  using TextSignal = sigc::signal<void(Tab& sender, const std::string& text)>;
  using NewWindowSignal = sigc::signal<Tab*(Tab& sender)>;
  using ProgressSignal = sigc::signal<void(Tab& sender, double progress)>;
  using TabSignal = sigc::signal<void(Tab& sender)>;
  TextSignal& signal_status_text() { return status_text_; }
  TextSignal& signal_title() { return title_changed_; }
  // The page asks for a new window: the tab that takes it (nullptr refuses).
  NewWindowSignal& signal_new_window() { return new_window_; }
  // The page's navigation committed or its document is complete.
  TabSignal& signal_document_complete() { return document_complete_; }
  ProgressSignal& signal_progress() { return progress_; }
  // The page asked to close itself.
  TabSignal& signal_close_request() { return close_request_; }
  // The caption or its highlight changed.
  TabSignal& signal_caption_changed() { return caption_changed_; }

 private:
  int slot_;
  std::unique_ptr<host::BrowserControl> browser_;
  Gtk::Box page_{Gtk::ORIENTATION_VERTICAL};
  std::string url_, title_, caption_;
  int saved_scroll_ = -1;
  bool highlighted_ = false;

  TextSignal status_text_, title_changed_;
  NewWindowSignal new_window_;
  TabSignal document_complete_, close_request_, caption_changed_;
  ProgressSignal progress_;
};

}  // namespace app
