// Key events made by the program itself, delivered like the user's own.
#pragma once

#include <gdk/gdk.h>

#include <memory>

namespace app {

struct GdkEventFree {
  void operator()(GdkEvent* event) const { gdk_event_free(event); }
};
using EventPtr = std::unique_ptr<GdkEvent, GdkEventFree>;

// A key press or release (type) of keyval from the seat's keyboard, aimed at window.
EventPtr MakeKeyEvent(GdkWindow* window, GdkEventType type, unsigned keyval);

}  // namespace app
