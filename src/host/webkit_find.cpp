// WebKitBrowser: searching the page's text with the engine's find controller.
#include "host/webkit_browser.h"

#include "host/engine_barrier.h"

namespace host {
namespace {

// Counting stops here; a larger count is reported as more than this.
constexpr guint kMaxCountedMatches = 1000;
constexpr const char* kConnectedKey = "kx-find-connected";

WebKitFindOptions FindOptions(bool match_case) {
  const int options = WEBKIT_FIND_OPTIONS_WRAP_AROUND |
                      (match_case ? 0 : WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE);
  return static_cast<WebKitFindOptions>(options);
}

}  // namespace

void WebKitBrowser::FindText(const std::string& text, bool match_case) {
  WebKitFindController* finder = webkit_web_view_get_find_controller(View());
  // The controller belongs to the view, and views are replaced when a page opens in this tab.
  if (!g_object_get_data(G_OBJECT(finder), kConnectedKey)) {
    g_object_set_data(G_OBJECT(finder), kConnectedKey, GINT_TO_POINTER(1));
    g_signal_connect(finder, "counted-matches",
                     G_CALLBACK(+[](WebKitFindController*, guint count, gpointer self) {
                       auto& browser = *static_cast<WebKitBrowser*>(self);
                       CallFromEngine("counted-matches", [&] {
                         browser.signal_find_matches().emit(browser, count);
                       });
                     }),
                     this);
    g_signal_connect(finder, "failed-to-find-text",
                     G_CALLBACK(+[](WebKitFindController*, gpointer self) {
                       auto& browser = *static_cast<WebKitBrowser*>(self);
                       CallFromEngine("failed-to-find-text", [&] {
                         browser.signal_find_matches().emit(browser, 0);
                       });
                     }),
                     this);
  }
  if (text.empty()) {
    webkit_find_controller_search_finish(finder);
    signal_find_matches().emit(*this, 0);
    return;
  }
  const WebKitFindOptions options = FindOptions(match_case);
  webkit_find_controller_search(finder, text.c_str(), options, kMaxCountedMatches);
  webkit_find_controller_count_matches(finder, text.c_str(), options, kMaxCountedMatches);
}

void WebKitBrowser::FindNext() {
  if (view_) webkit_find_controller_search_next(webkit_web_view_get_find_controller(view_));
}

void WebKitBrowser::FindPrevious() {
  if (view_) webkit_find_controller_search_previous(webkit_web_view_get_find_controller(view_));
}

void WebKitBrowser::FindFinish() {
  if (view_) webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view_));
}

}  // namespace host
