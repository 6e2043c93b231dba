// Waiting without freezing the window, through one replaceable clock.
#pragma once

namespace util {

class Clock {
 public:
  virtual ~Clock() = default;
  // Waits ms milliseconds while pending events keep being processed.
  virtual void Wait(int ms) = 0;
  // Sleeps ms milliseconds without processing events.
  virtual void Sleep(int ms) = 0;
};

// Installs the clock (not owned); nullptr restores the real one.
void SetClock(Clock* clock);
Clock& CurrentClock();

// Waits in slices of at most 1000 ms, processing events throughout. 0 or less returns at once.
void WaitWithMessages(int ms);

}  // namespace util
