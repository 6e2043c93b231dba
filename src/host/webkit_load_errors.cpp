// WebKitBrowser: why the page shown failed to load.
//
// The engine reports a failed load and then shows its own error page under the failed address,
// which loads like any page. Emission hooks see both for every view: a failure is noted on the
// view, the error page's own load keeps the note, and the next load after that clears it.
#include "host/webkit_browser.h"

namespace host {
namespace {

constexpr const char* kErrorKey = "kx-load-error";
constexpr const char* kErrorPageKey = "kx-load-error-page-pending";
constexpr const char* kStartedKey = "kx-load-started-uri";

gboolean OnAnyLoadFailed(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 4) return TRUE;
  GObject* view = static_cast<GObject*>(g_value_get_object(&values[0]));
  const auto* error = static_cast<const GError*>(g_value_get_boxed(&values[3]));
  if (!view || !error) return TRUE;
  // A load stopped on purpose, or handed over to a download, is no failure.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    return TRUE;
  }
  g_object_set_data_full(view, kErrorKey, g_strdup(error->message), g_free);
  g_object_set_data(view, kErrorPageKey, GINT_TO_POINTER(1));
  return TRUE;  // stay installed
}

gboolean OnAnyLoadChanged(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 2) return TRUE;
  GObject* view = static_cast<GObject*>(g_value_get_object(&values[0]));
  if (!view) return TRUE;
  const int event = g_value_get_enum(&values[1]);
  const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view));
  if (event == WEBKIT_LOAD_COMMITTED) {
    // An address the engine refuses (a blocked port) reports no failure: the view commits an
    // empty page instead of the address that started.
    const auto* started = static_cast<const char*>(g_object_get_data(view, kStartedKey));
    if (started && *started && g_strcmp0(started, "about:blank") != 0 &&
        g_strcmp0(uri, "about:blank") == 0) {
      g_object_set_data_full(view, kErrorKey,
                             g_strdup_printf("The engine refused to load %s", started), g_free);
    }
    return TRUE;
  }
  if (event != WEBKIT_LOAD_STARTED) return TRUE;
  g_object_set_data_full(view, kStartedKey, g_strdup(uri ? uri : ""), g_free);
  if (g_object_get_data(view, kErrorPageKey)) {
    g_object_set_data(view, kErrorPageKey, nullptr);  // the error page itself
  } else {
    g_object_set_data(view, kErrorKey, nullptr);  // a new load
  }
  return TRUE;
}

}  // namespace

void WebKitBrowser::WatchLoadErrors() {
  static const bool installed = [] {
    gpointer type_class = g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
    g_signal_add_emission_hook(g_signal_lookup("load-failed", WEBKIT_TYPE_WEB_VIEW), 0,
                               OnAnyLoadFailed, nullptr, nullptr);
    g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0,
                               OnAnyLoadChanged, nullptr, nullptr);
    g_type_class_unref(type_class);
    return true;
  }();
  (void)installed;
}

std::string WebKitBrowser::LoadError() const {
  if (!view_) return "";
  const auto* error = static_cast<const char*>(g_object_get_data(G_OBJECT(view_), kErrorKey));
  return error ? error : "";
}

}  // namespace host
