// WebKitBrowser: searching the page's text with the engine's find controller. Each search asks
// for the first match only, so the page shows it at once however long it is; the matches are
// counted once the typing pauses, and only the answer to the newest question is passed on.
#include "host/webkit_browser.h"

#include <glibmm/main.h>

#include "host/engine_barrier.h"

namespace host {
namespace {

// Counting stops here; a larger count is reported as more than this.
constexpr guint kMaxCountedMatches = 1000;
// The matches are counted once the search text has not changed for this long.
constexpr int kCountPauseMs = 150;

WebKitFindOptions FindOptions(bool match_case) {
  const int options = WEBKIT_FIND_OPTIONS_WRAP_AROUND |
                      (match_case ? 0 : WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE);
  return static_cast<WebKitFindOptions>(options);
}

}  // namespace

struct WebKitBrowser::FindState {
  WebKitFindController* connected_to = nullptr;  // the controller whose signals are connected
  unsigned searches_pending = 0;  // searches whose answer (found or not) is still to come
  unsigned counts_pending = 0;    // counts whose answer is still to come
  sigc::connection count_due;
  std::string text;
  WebKitFindOptions options = WEBKIT_FIND_OPTIONS_NONE;
};

WebKitBrowser::FindState& WebKitBrowser::Find() {
  if (!find_) {
    find_ = std::unique_ptr<FindState, void (*)(FindState*)>(new FindState, [](FindState* state) {
      state->count_due.disconnect();
      delete state;
    });
  }
  return *find_;
}

void WebKitBrowser::FindText(const std::string& text, bool match_case) {
  FindState& find = Find();
  WebKitFindController* finder = webkit_web_view_get_find_controller(View());
  // The controller belongs to the view, and views are replaced when a page opens in this tab.
  if (find.connected_to != finder) {
    find.connected_to = finder;
    find.searches_pending = find.counts_pending = 0;
    g_signal_connect(finder, "found-text",
                     G_CALLBACK(+[](WebKitFindController*, guint, gpointer self) {
                       FindState& state = static_cast<WebKitBrowser*>(self)->Find();
                       if (state.searches_pending > 0) --state.searches_pending;
                     }),
                     this);
    g_signal_connect(finder, "failed-to-find-text",
                     G_CALLBACK(+[](WebKitFindController*, gpointer self) {
                       auto& browser = *static_cast<WebKitBrowser*>(self);
                       FindState& state = browser.Find();
                       if (state.searches_pending > 0) --state.searches_pending;
                       if (state.searches_pending > 0) return;  // a newer text is being looked for
                       CallFromEngine("failed-to-find-text", [&] {
                         browser.signal_find_matches().emit(browser, 0);
                       });
                     }),
                     this);
    g_signal_connect(finder, "counted-matches",
                     G_CALLBACK(+[](WebKitFindController*, guint count, gpointer self) {
                       auto& browser = *static_cast<WebKitBrowser*>(self);
                       FindState& state = browser.Find();
                       if (state.counts_pending > 0) --state.counts_pending;
                       // Only the count of the newest text, once no newer one is on its way.
                       if (state.counts_pending > 0 || state.count_due.connected()) return;
                       CallFromEngine("counted-matches", [&] {
                         browser.signal_find_matches().emit(browser, count);
                       });
                     }),
                     this);
  }
  find.count_due.disconnect();
  if (text.empty()) {
    webkit_find_controller_search_finish(finder);
    signal_find_matches().emit(*this, 0);
    return;
  }
  find.text = text;
  find.options = FindOptions(match_case);
  ++find.searches_pending;
  webkit_find_controller_search(finder, text.c_str(), find.options, 1);
  find.count_due = Glib::signal_timeout().connect(
      [this, finder] {
        FindState& state = Find();
        if (view_ && webkit_web_view_get_find_controller(view_) == finder) {
          ++state.counts_pending;
          webkit_find_controller_count_matches(finder, state.text.c_str(), state.options,
                                               kMaxCountedMatches);
        }
        return false;
      },
      kCountPauseMs);
}

void WebKitBrowser::FindNext() {
  if (view_) webkit_find_controller_search_next(webkit_web_view_get_find_controller(view_));
}

void WebKitBrowser::FindPrevious() {
  if (view_) webkit_find_controller_search_previous(webkit_web_view_get_find_controller(view_));
}

void WebKitBrowser::FindFinish() {
  if (find_) find_->count_due.disconnect();
  if (view_) webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view_));
}

}  // namespace host
