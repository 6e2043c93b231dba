// A mouse click on a widget, through the toolkit's own event dispatch.
#pragma once

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

namespace testsupport {

// A press and release of a mouse button at the centre of a widget, through the toolkit's own
// event dispatch.
inline void ClickAt(Gtk::Widget& target, Gtk::Widget& window_owner, guint button) {
  // The coordinates are those of the window that the owner draws into.
  int x = 0, y = 0;
  target.translate_coordinates(window_owner, target.get_allocated_width() / 2,
                               target.get_allocated_height() / 2, x, y);
  if (!window_owner.get_has_window()) {
    const Gtk::Allocation owner = window_owner.get_allocation();
    x += owner.get_x();
    y += owner.get_y();
  }
  GdkWindow* window = window_owner.get_window()->gobj();
  static guint32 time = 1000;
  for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.button = button;
    event->button.x = x;
    event->button.y = y;
    event->button.time = time += 500;
    gdk_event_set_device(event, gdk_seat_get_pointer(
                                    gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

}  // namespace testsupport
