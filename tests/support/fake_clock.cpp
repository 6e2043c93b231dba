#include "support/fake_clock.h"

#include <numeric>

namespace testsupport {

FakeClock::FakeClock() { util::SetClock(this); }

FakeClock::~FakeClock() { util::SetClock(nullptr); }

void FakeClock::Wait(int ms) {
  waits_.push_back(ms);
  const auto action = actions_.find(static_cast<int>(waits_.size()));
  if (action != actions_.end()) action->second();
}

void FakeClock::Sleep(int ms) { sleeps_.push_back(ms); }

void FakeClock::AtWait(int wait_number, std::function<void()> action) {
  actions_[wait_number] = std::move(action);
}

int FakeClock::TotalWaitedMs() const { return std::accumulate(waits_.begin(), waits_.end(), 0); }

void FakeClock::Clear() {
  waits_.clear();
  sleeps_.clear();
  actions_.clear();
}

}  // namespace testsupport
