#include "util/wait.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace util {
namespace {

// Runs the default GLib main context until the time is up, so windows keep repainting and
// handlers keep running. A context owned by another thread is left alone: then it only sleeps.
class RealClock : public Clock {
 public:
  void Wait(int ms) override {
    if (ms <= 0) return;
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context)) {
      Sleep(ms);
      return;
    }
    const gint64 deadline = g_get_monotonic_time() + gint64{ms} * 1000;
    for (;;) {
      while (g_main_context_pending(context)) g_main_context_iteration(context, FALSE);
      const gint64 left = deadline - g_get_monotonic_time();
      if (left <= 0) break;
      // Short naps keep the latency of new events low without spinning.
      g_usleep(static_cast<gulong>(std::min<gint64>(left, 2000)));
    }
    g_main_context_release(context);
  }

  void Sleep(int ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

RealClock real_clock;
Clock* current_clock = &real_clock;

}  // namespace

void SetClock(Clock* clock) { current_clock = clock ? clock : &real_clock; }

Clock& CurrentClock() { return *current_clock; }

void WaitWithMessages(int ms) {
  while (ms > 0) {
    CurrentClock().Wait(std::min(ms, 1000));
    ms -= 1000;
  }
}

}  // namespace util
