/*
 * Hooks the window's key presses and wheel events ahead of normal dispatch and describes the
 * moment in a KeyEventInfo for tools::RouteKey. It then acts on the answer: it does nothing, emits
 * the strings-wanted signal, or sends a copy of the event to the page's deepest widget near the
 * top left corner. current_ is asked again at each event, so the routing follows tab changes.
 */
#include "app/key_router.h"

#include <algorithm>

#include "app/synthetic_input.h"

namespace app {
namespace {

// The deepest visible widget under a point given in root's coordinates.
Gtk::Widget* WidgetAt(Gtk::Widget& root, int x, int y) {
  // A widget that is not a container is the answer. Otherwise the first visible, mapped child
  // whose allocation holds the point is searched in its own coordinates, and the container itself
  // is the answer when no child holds the point.
  auto* container = dynamic_cast<Gtk::Container*>(&root);
  if (!container) return &root;
  for (Gtk::Widget* child : container->get_children()) {
    if (!child->get_visible() || !child->get_mapped()) continue;
    int cx = 0, cy = 0;
    if (!root.translate_coordinates(*child, x, y, cx, cy)) continue;
    if (cx >= 0 && cy >= 0 && cx < child->get_allocated_width() &&
        cy < child->get_allocated_height()) {
      return WidgetAt(*child, cx, cy);
    }
  }
  return &root;
}

}  // namespace

KeyRouter::KeyRouter(Gtk::Window& window, Controls controls,
                     std::function<host::BrowserControl*()> current)
    : window_(window), controls_(std::move(controls)), current_(std::move(current)) {}

void KeyRouter::SetDialogs(const Gtk::Window* prompt, const Gtk::Window* text_display) {
  prompt_ = prompt;
  text_display_ = text_display;
}

void KeyRouter::Connect(std::function<bool(GdkEventKey* event)> first) {
  window_.signal_key_press_event().connect(
      [this, first = std::move(first)](GdkEventKey* event) {
        // The shortcuts go first; any route but Leave consumes the event, so the window's default
        // handling does not run it as well.
        if (first && first(event)) return true;
        return Route(reinterpret_cast<GdkEvent*>(event)) != KeyRoute::Leave;
      },
      false);
  // The wheel over the top bar reaches the window, which passes it to the page while a button
  // has the focus.
  window_.add_events(Gdk::SCROLL_MASK);
  window_.signal_scroll_event().connect(
      [this](GdkEventScroll* event) {
        return Route(reinterpret_cast<GdkEvent*>(event)) != KeyRoute::Leave;
      },
      false);
}

bool KeyRouter::ButtonFocused() const {
  const Gtk::Widget* focus = window_.get_focus();
  return focus && std::find(controls_.buttons.begin(), controls_.buttons.end(), focus) !=
                      controls_.buttons.end();
}

bool KeyRouter::TextFieldFocused() const {
  const Gtk::Widget* focus = window_.get_focus();
  if (!focus) return false;
  if (focus == controls_.address) return true;
  // The pick list counts when it, or any widget inside it, has the focus.
  return controls_.pick_list &&
         (focus == controls_.pick_list || focus->is_ancestor(*controls_.pick_list));
}

KeyRoute KeyRouter::Route(GdkEvent* event) {
  host::BrowserControl* page = current_();
  KeyEventInfo info;
  info.text_display_visible = text_display_ && text_display_->get_visible();
  info.prompt_visible = prompt_ && prompt_->get_visible();
  info.script_dialog_open = page && page->ScriptDialogOpen();
  info.key_down = event->type == GDK_KEY_PRESS;
  info.wheel = event->type == GDK_SCROLL;
  // The key value is read only from key presses, because a scroll event has no key value.
  info.key = info.key_down ? KeyFromKeyval(event->key.keyval) : tools::Key::Other;
  info.text_field_focused = TextFieldFocused();
  info.button_focused = ButtonFocused();
  if (controls_.address) info.address_text = controls_.address->get_text();
  const KeyRoute route = RouteKey(info);
  switch (route) {
    case KeyRoute::Leave:
      break;
    case KeyRoute::StartStrings:
      strings_wanted_.emit();
      break;
    case KeyRoute::ForwardToPage:
    case KeyRoute::ForwardAsCharacter:
      DeliverToPage(event);
      break;
  }
  return route;
}

void KeyRouter::DeliverToPage(GdkEvent* event) {
  host::BrowserControl* browser = current_();
  if (!browser) return;
  // The point (5, 5) of the browser's widget picks its deepest widget, and that widget's GDK
  // window receives the copy; without such a window nothing is sent.
  Gtk::Widget* target = WidgetAt(browser->Widget(), 5, 5);
  Glib::RefPtr<Gdk::Window> window = target->get_window();
  if (!window) return;
  GdkEvent* copy = gdk_event_copy(event);
  // The copy's reference to the original window is dropped and replaced by a reference to the
  // target's window, which gdk_event_free later releases.
  g_object_unref(copy->any.window);
  copy->any.window = GDK_WINDOW(g_object_ref(window->gobj()));
  copy->any.send_event = TRUE;
  if (copy->type == GDK_SCROLL) {
    // Wheel coordinates are moved to the same point that chose the target, so the scroll lands
    // inside it.
    copy->scroll.x = 5;
    copy->scroll.y = 5;
  }
  gtk_widget_event(target->gobj(), copy);
  gdk_event_free(copy);
}

void KeyRouter::SendKeyToFocus(unsigned keyval) {
  Glib::RefPtr<Gdk::Window> window = window_.get_window();
  if (!window) return;
  // Sends a press and then a release, each dispatched as if it came from the main loop.
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    gtk_main_do_event(MakeKeyEvent(window->gobj(), type, keyval).get());
  }
}

}  // namespace app
