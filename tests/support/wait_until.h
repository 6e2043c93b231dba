// Waiting for an event in tests: runs the main loop until the condition holds or the (generous)
// deadline passes. Never a fixed sleep.
#pragma once

#include <glib.h>

#include <functional>

namespace testsupport {

inline bool WaitUntil(const std::function<bool()>& condition, int timeout_ms = 30000) {
  const gint64 deadline = g_get_monotonic_time() + gint64{timeout_ms} * 1000;
  while (!condition()) {
    if (g_get_monotonic_time() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

}  // namespace testsupport
