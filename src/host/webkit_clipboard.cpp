// WebKitBrowser: copying the page's selection to the clipboard.
#include <gtk/gtk.h>

#include <memory>

#include "host/webkit_browser.h"
#include "host/webkit_wait.h"

namespace host {
namespace {

// How long a copy may take to reach the clipboard. The engine copies in its web process and hands
// the text over asynchronously; a few milliseconds is usual.
constexpr gint64 kCopyTimeoutUs = 3 * G_USEC_PER_SEC;

// Whether the view has a selection it can copy, asked of the web process.
bool CanCopy(WebKitWebView* view, gint64 deadline) {
  struct Answer {
    bool done = false;
    bool can = false;
  };
  // The answer may come after we stopped waiting, so the callback shares it.
  const auto mine = std::make_shared<Answer>();
  webkit_web_view_can_execute_editing_command(
      view, WEBKIT_EDITING_COMMAND_COPY, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const std::shared_ptr<Answer> owner = FromCallback<Answer>(data);
        GError* error = nullptr;
        owner->can = webkit_web_view_can_execute_editing_command_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (error) g_error_free(error);
        owner->done = true;
      },
      ShareWithCallback(mine));
  RunUntilDeadline([&] { return mine->done; }, deadline);
  return mine->can;
}

// The clipboard's text, "" when it holds none.
std::string ClipboardText(GtkClipboard* clipboard) {
  gchar* text = gtk_clipboard_wait_for_text(clipboard);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

}  // namespace

bool WebKitBrowser::CopySelection() {
  if (!view_) return false;
  const gint64 deadline = g_get_monotonic_time() + kCopyTimeoutUs;
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!CanCopy(view_, deadline)) {
    gtk_clipboard_set_text(clipboard, "", 0);  // as the engine's copy with nothing selected
    return false;
  }
  // An empty text of our own goes on the clipboard first; the copy replacing it (even by
  // nothing) is seen when GTK lets go of ours.
  const auto mine = std::make_shared<bool>(false);
  gpointer shared = ShareWithCallback(mine);
  static const GtkTargetEntry kText[] = {{const_cast<gchar*>("UTF8_STRING"), 0, 0},
                                         {const_cast<gchar*>("STRING"), 0, 0}};
  const bool placed = gtk_clipboard_set_with_data(
      clipboard, kText, G_N_ELEMENTS(kText),
      [](GtkClipboard*, GtkSelectionData* data, guint, gpointer) {
        gtk_selection_data_set_text(data, "", 0);
      },
      [](GtkClipboard*, gpointer data) {
        *FromCallback<bool>(data) = true;
      },
      shared);
  if (!placed) {
    FromCallback<bool>(shared);  // never handed over: let go of it here
    return false;
  }
  webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_COPY);
  if (!RunUntilDeadline([&] { return *mine; }, deadline)) return false;
  return !ClipboardText(clipboard).empty();
}

}  // namespace host
