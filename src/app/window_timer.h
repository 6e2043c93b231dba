// A window timer: fires every Interval milliseconds on the user-interface thread while enabled.
// Starting a running timer does not restart its count.
#pragma once

#include <glibmm/main.h>

#include <functional>

namespace app {

class WindowTimer {
 public:
  WindowTimer() = default;
  WindowTimer(const WindowTimer&) = delete;
  WindowTimer& operator=(const WindowTimer&) = delete;
  ~WindowTimer() { connection_.disconnect(); }

  void SetInterval(int ms) {
    interval_ = ms < 1 ? 1 : ms;
    if (Enabled()) {
      Stop();
      Start();
    }
  }
  int Interval() const { return interval_; }
  bool Enabled() const { return connection_.connected(); }

  void Start() {
    if (Enabled()) return;
    connection_ = Glib::signal_timeout().connect(
        [this] {
          if (OnTimer) OnTimer();
          return true;  // handlers that run once stop the timer themselves
        },
        interval_);
  }
  void Stop() { connection_.disconnect(); }

  std::function<void()> OnTimer;

 private:
  int interval_ = 1000;
  sigc::connection connection_;
};

}  // namespace app
