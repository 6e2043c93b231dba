// The desktop clipboard's text as the tests see it, "" when it holds none.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace testsupport {

inline std::string ClipboardText() {
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

}  // namespace testsupport
