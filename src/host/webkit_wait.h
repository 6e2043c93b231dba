// Waiting for an engine answer on the user-interface thread: the main context keeps running
// (other handlers may run meanwhile) until the answer is in or the time is up.
#pragma once

#include <glib.h>

#include <functional>

namespace host {

// True when done() became true before timeout_ms passed.
inline bool RunUntil(const std::function<bool()>& done, int timeout_ms) {
  const gint64 deadline = g_get_monotonic_time() + gint64{timeout_ms} * 1000;
  while (!done()) {
    if (g_get_monotonic_time() >= deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

}  // namespace host
