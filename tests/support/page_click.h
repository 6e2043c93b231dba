// A left click on the middle of a page element, delivered to the real web view as the user's
// pointer gives it (a motion, a press and a release), so the page sees a user gesture.
#pragma once

#include <gtk/gtk.h>

#include <cstdio>
#include <optional>
#include <string>

#include "host/webkit_browser.h"

namespace testsupport {

inline bool ClickElement(host::BrowserControl& browser, const std::string& id) {
  auto* webkit = dynamic_cast<host::WebKitBrowser*>(&browser);
  if (!webkit) return false;
  const std::optional<std::string> point = browser.RunScript(
      "(function(){var e=document.getElementById('" + id + "');if(!e)return '';"
      "var r=e.getBoundingClientRect();return (r.left+r.width/2)+' '+(r.top+r.height/2);})()");
  double x = 0, y = 0;
  if (!point || std::sscanf(point->c_str(), "%lf %lf", &x, &y) != 2) return false;
  GtkWidget* view = GTK_WIDGET(webkit->View());
  GdkWindow* window = gtk_widget_get_window(view);
  if (!window) return false;
  GdkDevice* pointer =
      gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
  for (GdkEventType type : {GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    if (type == GDK_MOTION_NOTIFY) {
      event->motion.window = GDK_WINDOW(g_object_ref(window));
      event->motion.time = GDK_CURRENT_TIME;
      event->motion.x = x;
      event->motion.y = y;
    } else {
      event->button.window = GDK_WINDOW(g_object_ref(window));
      event->button.time = GDK_CURRENT_TIME;
      event->button.x = x;
      event->button.y = y;
      event->button.button = 1;
      event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
    }
    if (pointer) gdk_event_set_device(event, pointer);
    gtk_widget_event(view, event);
    gdk_event_free(event);
  }
  return true;
}

}  // namespace testsupport
