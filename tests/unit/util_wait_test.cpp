/*
 * Checks WaitWithMessages first against a fake clock that records each wait it is asked for, then
 * against the real clock restored by SetClock(nullptr).
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <vector>

#include "support/fake_clock.h"
#include "util/wait.h"

namespace {

TEST(WaitWithMessagesTest, WaitsInSlicesOfAtMostOneSecond) {
  testsupport::FakeClock clock;
  util::WaitWithMessages(2500);
  // A wait of 2500 ms is cut into slices of 1000, 1000 and 500; zero and negative waits record
  // nothing.
  EXPECT_EQ(clock.waits(), (std::vector<int>{1000, 1000, 500}));
  clock.Clear();
  util::WaitWithMessages(93);
  util::WaitWithMessages(0);
  util::WaitWithMessages(-5);
  EXPECT_EQ(clock.waits(), std::vector<int>{93});
}

TEST(WaitWithMessagesTest, RealClockRunsPendingEventsWhileWaiting) {
  util::SetClock(nullptr);
  int runs = 0;
  g_idle_add(
      [](gpointer data) -> gboolean {
        ++*static_cast<int*>(data);
        return G_SOURCE_REMOVE;
      },
      &runs);
  // The idle callback counts once and removes itself, so runs == 1 shows that pending events were
  // handled during the wait.
  util::WaitWithMessages(5);
  EXPECT_EQ(runs, 1);
}

TEST(WaitWithMessagesTest, RealClockWaitsAtLeastTheTime) {
  util::SetClock(nullptr);
  const gint64 start = g_get_monotonic_time();
  util::CurrentClock().Wait(20);
  EXPECT_GE(g_get_monotonic_time() - start, 20000);
}

}  // namespace
