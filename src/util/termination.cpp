/*
 * Routes SIGTERM, SIGHUP and SIGINT through GLib main-loop signal sources into one process-wide
 * callback. The sources are added on the first call only. Later calls replace the callback and
 * clear the closing flag. OnSignal sets that flag before calling back, so a repeated signal ends
 * the process.
 */
#include "util/termination.h"

#include <glib-unix.h>

#include <csignal>
#include <utility>

namespace util {
namespace {

struct TerminationState {
  std::function<void()> on_signal;
  bool closing = false;
};

TerminationState& State() {
  static TerminationState state;
  return state;
}

gboolean OnSignal(gpointer data) {
  const int signal_number = GPOINTER_TO_INT(data);
  TerminationState& state = State();
  if (state.closing || !state.on_signal) {
    // Asked again while closing: end now, as the signal itself would.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    return G_SOURCE_REMOVE;
  }
  state.closing = true;
  state.on_signal();
  // Returning CONTINUE keeps the source alive, so the next signal reaches the closing branch
  // above.
  return G_SOURCE_CONTINUE;
}

}  // namespace

void OnTerminationSignal(std::function<void()> on_signal) {
  static const bool installed = [] {
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
      g_unix_signal_add(signal_number, OnSignal, GINT_TO_POINTER(signal_number));
    }
    return true;
  }();
  (void)installed;
  State().on_signal = std::move(on_signal);
  State().closing = false;
}

}  // namespace util
