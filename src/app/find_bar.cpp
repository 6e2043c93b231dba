/*
 * Runs an in-page search from a GTK bar. Each edit of the entry and each Match Case toggle calls
 * Search; Enter and the arrow buttons step through the matches. The engine reports match counts
 * back through a signal, and they are shown in the label. Before each action, Target asks again
 * for the current browser; on a change it finishes the search on the old page and moves the count
 * connection to the new one, so target_ and matches_connection_ always refer to the same browser.
 * While the focus is inside the bar, its key presses reach it before the window's own handling.
 */
#include "app/find_bar.h"

#include <gtk/gtk.h>

namespace app {
namespace {

constexpr unsigned kMostCounted = 1000;  // the engine stops counting here

void SetIcon(Gtk::Button& button, const char* icon, const char* hint) {
  button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_SMALL_TOOLBAR);
  button.set_tooltip_text(hint);
  button.set_relief(Gtk::RELIEF_NONE);
}

}  // namespace

// Example: 0 gives "No matches", 1000 gives "1000 matches", 1001 gives "More than 1000 matches".
std::string MatchCountText(unsigned matches) {
  if (matches == 0) return "No matches";
  if (matches == 1) return "1 match";
  if (matches > kMostCounted) return "More than " + std::to_string(kMostCounted) + " matches";
  return std::to_string(matches) + " matches";
}

FindBar::FindBar(Gtk::Window& window, std::function<host::BrowserControl*()> current)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4), window_(window), current_(std::move(current)) {
  set_name("FindBar");
  set_border_width(2);
  Text.set_width_chars(30);
  Text.set_tooltip_text("Enter: Next Match\nShift+Enter: Previous Match\nEscape: Close");
  SetIcon(Previous, "go-up", "Previous Match");
  SetIcon(Next, "go-down", "Next Match");
  SetIcon(CloseButton, "window-close", "Close the Find Bar (Escape)");
  pack_start(Caption, Gtk::PACK_SHRINK);
  pack_start(Text, Gtk::PACK_SHRINK);
  pack_start(Previous, Gtk::PACK_SHRINK);
  pack_start(Next, Gtk::PACK_SHRINK);
  pack_start(MatchCase, Gtk::PACK_SHRINK);
  pack_start(Matches, Gtk::PACK_SHRINK, 6);
  pack_end(CloseButton, Gtk::PACK_SHRINK);

  // Editing and toggling Match Case both restart the search, so the highlighting and the count
  // follow the new terms.
  Text.signal_changed().connect(sigc::mem_fun(*this, &FindBar::Search));
  Text.signal_activate().connect(sigc::mem_fun(*this, &FindBar::FindNext));
  MatchCase.signal_toggled().connect(sigc::mem_fun(*this, &FindBar::Search));
  Next.signal_clicked().connect(sigc::mem_fun(*this, &FindBar::FindNext));
  Previous.signal_clicked().connect(sigc::mem_fun(*this, &FindBar::FindPrevious));
  CloseButton.signal_clicked().connect(sigc::mem_fun(*this, &FindBar::Close));
  // Before the window's own key handling, which sends some keys (Space, Enter) to the page.
  window_.signal_event().connect(sigc::mem_fun(*this, &FindBar::OnWindowEvent), false);
  show_all_children();
}

// Drops the link to the last searched browser's match-count signal, so that signal no longer calls
// into this bar.
FindBar::~FindBar() { matches_connection_.disconnect(); }

void FindBar::Open() {
  show();
  Text.grab_focus();
  // Selecting the whole entry lets typing replace the old text; an existing text is searched again
  // because the page may have changed since.
  Text.select_region(0, -1);
  if (!Text.get_text().empty()) Search();
}

void FindBar::Close() {
  // Clears the highlighting in the browser searched last, which may no longer be the current tab;
  // target_ is reset so the next action starts a fresh search.
  if (target_) target_->FindFinish();
  matches_connection_.disconnect();
  target_ = nullptr;
  Matches.set_text("");
  hide();
  // The focus goes back to the current page so that keys reach it again.
  if (host::BrowserControl* browser = current_()) browser->Widget().grab_focus();
}

host::BrowserControl* FindBar::Target() {
  host::BrowserControl* browser = current_();
  // Only on a change of browser is the old page's search finished and the count connection moved,
  // so counts from a tab left behind are never shown.
  if (browser != target_) {
    if (target_) target_->FindFinish();
    matches_connection_.disconnect();
    target_ = browser;
    if (target_) {
      matches_connection_ =
          target_->signal_find_matches().connect(sigc::mem_fun(*this, &FindBar::ShowMatches));
    }
  }
  return target_;
}

void FindBar::Search() {
  host::BrowserControl* browser = Target();
  if (!browser) return;
  const std::string text = Text.get_text();
  // The old count is cleared at once; the engine's new count arrives later through ShowMatches.
  Matches.set_text("");
  if (text.empty()) {
    // An emptied entry only removes the highlighting, and no count is shown.
    browser->FindFinish();
    return;
  }
  browser->FindText(text, MatchCase.get_active());
}

void FindBar::FindNext() {
  // target_ is read before Target() may replace it, to tell whether the current tab changed since
  // the last search.
  host::BrowserControl* before = target_;
  host::BrowserControl* browser = Target();
  if (!browser || Text.get_text().empty()) return;
  if (browser != before) {
    Search();  // another tab: its first match
  } else {
    browser->FindNext();
  }
}

void FindBar::FindPrevious() {
  host::BrowserControl* before = target_;
  host::BrowserControl* browser = Target();
  if (!browser || Text.get_text().empty()) return;
  if (browser != before) {
    Search();
  } else {
    browser->FindPrevious();
  }
}

void FindBar::ShowMatches(host::BrowserControl& sender, unsigned matches) {
  // Late counts are ignored: those from a browser no longer searched, those arriving after the bar
  // was hidden, and those arriving after the entry was emptied.
  if (&sender != target_ || !get_visible() || Text.get_text().empty()) return;
  Matches.set_text(MatchCountText(matches));
}

bool FindBar::OnWindowEvent(GdkEvent* event) {
  if (event->type != GDK_KEY_PRESS && event->type != GDK_KEY_RELEASE) return false;
  if (!get_visible()) return false;
  Gtk::Widget* focus = window_.get_focus();
  // Keys are taken only while the focus is the bar itself or one of its controls; otherwise the
  // window's own routing runs.
  if (!focus || (focus != this && !focus->is_ancestor(*this))) return false;
  if (event->type == GDK_KEY_PRESS) {
    const unsigned key = event->key.keyval;
    if (key == GDK_KEY_Escape) {
      Close();
      return true;
    }
    // Plain Enter is left to the entry's activate signal, which calls FindNext; Shift+Enter is
    // handled here.
    if ((key == GDK_KEY_Return || key == GDK_KEY_KP_Enter) && (event->key.state & GDK_SHIFT_MASK)) {
      FindPrevious();
      return true;
    }
  }
  // Straight to the focused control of the bar; what it leaves (Tab) goes on as usual.
  return gtk_window_propagate_key_event(window_.gobj(), &event->key);
}

}  // namespace app
