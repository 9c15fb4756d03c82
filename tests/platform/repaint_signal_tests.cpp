/*
 * Drives the signal on one thread with a clock the test sets and a counter for wakes. Requests can
 * only pull the deadline in, a frame whose time has come takes it and puts it back to infinity,
 * and each arm_wake allows a single wake.
 */
#include "platform/repaint_signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct RepaintSignalTest : ::testing::Test {
  double now = 100.0;
  int wakes = 0;
  // Both callbacks reach into the fixture, so now and wakes stand before signal: they are
  // initialised first and destroyed last.
  RepaintSignal signal{[this] { return now; }, [this] { ++wakes; }};
};

TEST_F(RepaintSignalTest, KeepsTheEarliestDeadline) {
  EXPECT_EQ(signal.deadline(), kInf);
  signal.request_repaint_after(1.5);
  signal.request_repaint_after(0.8);
  signal.request_repaint_after(3.0);
  EXPECT_EQ(signal.deadline(), 100.8);
}

TEST_F(RepaintSignalTest, OddDelays) {
  const struct {
    const char* name;
    double delay;
    double deadline;
  } cases[] = {
      {"negative means now", -2.0, 100.0},
      {"NaN means now", std::nan(""), 100.0},
      {"infinite asks nothing", kInf, kInf},
      {"negative infinity means now", -kInf, 100.0},
  };
  for (const auto& c : cases) {
    RepaintSignal fresh{[this] { return now; }, nullptr};
    fresh.request_repaint_after(c.delay);
    EXPECT_EQ(fresh.deadline(), c.deadline) << c.name;
  }
}

TEST_F(RepaintSignalTest, ADeadlineIsTakenOnceWhenItHasCome) {
  signal.request_repaint_after(0.5);
  EXPECT_FALSE(signal.take_due(100.2));
  EXPECT_EQ(signal.deadline(), 100.5) << "an earlier frame leaves the request standing";
  // A frame at exactly the deadline counts as due.
  EXPECT_TRUE(signal.take_due(100.5));
  EXPECT_EQ(signal.deadline(), kInf);
  EXPECT_FALSE(signal.take_due(200.0));
}

TEST_F(RepaintSignalTest, WakesOnlyWhenTheWaitGetsShorter) {
  signal.arm_wake();
  signal.request_repaint_after(2.0);
  EXPECT_EQ(wakes, 1);
  signal.request_repaint_after(3.0);  // the loop already wakes earlier
  EXPECT_EQ(wakes, 1);
  signal.request_repaint_after(1.0);  // earlier, but a wake is still on its way
  EXPECT_EQ(wakes, 1);
  signal.arm_wake();
  signal.request_repaint_after(0.5);
  EXPECT_EQ(wakes, 2);
}

TEST_F(RepaintSignalTest, AfterShutDownRequestsWakeNothing) {
  signal.shut_down();
  // Arming after shut_down must not bring wakes back, yet the request is still recorded: its
  // deadline is now, 100.0, so take_due(100.0) finds it.
  signal.arm_wake();
  signal.request_repaint();
  EXPECT_EQ(wakes, 0);
  EXPECT_TRUE(signal.take_due(now));
}

}  // namespace
}  // namespace qv
