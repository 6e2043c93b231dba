#include "app/display_loss.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <exception>
#include <iostream>

namespace app {
namespace {

std::function<void()>* last_step = nullptr;
XIOErrorHandler toolkit_handler = nullptr;

int OnLostConnection(Display* display) {
  // Called once: the handler must not return, and a second loss while saving ends at once.
  std::function<void()>* step = last_step;
  last_step = nullptr;
  if (step) {
    try {
      (*step)();
    } catch (const std::exception& error) {
      std::cerr << "kxbrowser: " << error.what() << std::endl;
    } catch (...) {
    }
  }
  if (toolkit_handler) toolkit_handler(display);  // reports the loss and ends the process
  _exit(1);
}

}  // namespace

void OnDisplayLoss(std::function<void()> step) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  delete last_step;
  last_step = new std::function<void()>(std::move(step));
  toolkit_handler = XSetIOErrorHandler(OnLostConnection);
}

}  // namespace app
