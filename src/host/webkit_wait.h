// Waiting for an engine answer on the user-interface thread: the main context keeps running
// (other handlers may run meanwhile) until the answer is in or the time is up.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>

namespace host {

// True when done() became true before the deadline (g_get_monotonic_time's clock).
inline bool RunUntilDeadline(const std::function<bool()>& done, gint64 deadline) {
  while (!done()) {
    if (g_get_monotonic_time() >= deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

// True when done() became true before timeout_ms passed.
inline bool RunUntil(const std::function<bool()>& done, int timeout_ms) {
  return RunUntilDeadline(done, g_get_monotonic_time() + gint64{timeout_ms} * 1000);
}

// State shared between a caller that may stop waiting and an engine callback that may come later:
// the callback gets its own reference as user data and takes it back with FromCallback, which
// lets go of it when the callback is done.
template <typename T>
gpointer ShareWithCallback(const std::shared_ptr<T>& state) {
  return new std::shared_ptr<T>(state);
}
template <typename T>
std::shared_ptr<T> FromCallback(gpointer data) {
  const std::unique_ptr<std::shared_ptr<T>> owner(static_cast<std::shared_ptr<T>*>(data));
  return *owner;
}

}  // namespace host
