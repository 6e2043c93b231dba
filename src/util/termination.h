// Ending on a signal the way a close ends: SIGTERM, SIGHUP (the session or terminal going away)
// and SIGINT are taken on the main loop instead of ending the process at once.
#pragma once

#include <functional>

namespace util {

// From now on these signals call on_signal on the main loop (the program then closes as the
// user would close it, saving what a close saves). A second signal while that is under way
// ends the process at once, as the signal would have.
void OnTerminationSignal(std::function<void()> on_signal);

}  // namespace util
