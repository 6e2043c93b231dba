// A clock for tests: records every wait and sleep and returns at once. It installs itself for
// its lifetime and can run an action at a chosen wait (to unlock or remove a file meanwhile).
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "util/wait.h"

namespace testsupport {

class FakeClock : public util::Clock {
 public:
  FakeClock();
  ~FakeClock() override;
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  void Wait(int ms) override;
  void Sleep(int ms) override;

  // Runs action during the given wait (1 = the first Wait call), before it returns.
  void AtWait(int wait_number, std::function<void()> action);

  const std::vector<int>& waits() const { return waits_; }
  const std::vector<int>& sleeps() const { return sleeps_; }
  int TotalWaitedMs() const;
  void Clear();

 private:
  std::vector<int> waits_;
  std::vector<int> sleeps_;
  std::map<int, std::function<void()>> actions_;
};

}  // namespace testsupport
