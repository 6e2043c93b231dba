// The display going away under the program (the desktop session ends, the X server stops): the
// toolkit then ends the process at once. A last step can run before that: it must not use the
// display, which is gone.
#pragma once

#include <functional>

namespace app {

// Runs last_step when the connection to the display is lost, then ends the process as the
// toolkit would. Call once, after the toolkit has opened the display; without an X display it
// does nothing.
void OnDisplayLoss(std::function<void()> last_step);

}  // namespace app
