#include "util/termination.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

namespace {

// Runs the main context until done or 10 s have passed.
bool RunUntil(const bool& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return done;
}

// In a fresh process: the first signal closes, the second ends the process as the signal does.
[[noreturn]] void CloseOnSignalThenEndOnTheSecond(int signal_number) {
  bool closed = false;
  util::OnTerminationSignal([&closed] { closed = true; });
  ::kill(::getpid(), signal_number);
  if (!RunUntil(closed)) std::_Exit(3);
  ::kill(::getpid(), signal_number);
  bool never = false;
  RunUntil(never);
  std::_Exit(4);  // the second signal did not end the process
}

TEST(TerminationDeathTest, ASignalClosesAsTheUserWouldAndASecondEndsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    EXPECT_EXIT(CloseOnSignalThenEndOnTheSecond(signal_number),
                testing::KilledBySignal(signal_number), "")
        << signal_number;
  }
}

}  // namespace
