/*
 * Builds a key event for a window and key value, taking the hardware keycode from the display's
 * keymap and the seat's keyboard as its device; the caller owns the event through EventPtr.
 */
#include "app/synthetic_input.h"

namespace app {

EventPtr MakeKeyEvent(GdkWindow* window, GdkEventType type, unsigned keyval) {
  GdkDisplay* display = gdk_window_get_display(window);
  GdkKeymapKey* keys = nullptr;
  gint n_keys = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n_keys);
  // The first keymap entry is used; a key value with no entry gets keycode 0.
  const guint16 keycode = n_keys > 0 ? keys[0].keycode : 0;
  g_free(keys);

  EventPtr event(gdk_event_new(type));
  event->key.window = GDK_WINDOW(g_object_ref(window));
  event->key.send_event = FALSE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.hardware_keycode = keycode;
  if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
    if (GdkDevice* keyboard = gdk_seat_get_keyboard(seat)) gdk_event_set_device(event.get(), keyboard);
  }
  return event;
}

}  // namespace app
