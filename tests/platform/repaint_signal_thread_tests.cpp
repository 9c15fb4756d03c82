/*
 * Runs the signal between real threads. One test sends 200 requests, each waiting for its frame,
 * to a loop that sleeps on a condition variable set by the wake callback. The other lets eight
 * threads race for the earliest deadline.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "platform/repaint_signal.h"

namespace qv {
namespace {

// The window loop's side, waiting as the host does: arm, read, sleep until woken.
TEST(RepaintSignalThreads, NoRequestIsLostWhileTheLoopSleeps) {
  std::mutex mutex;
  std::condition_variable woken;
  bool wake = false;
  const SteadyClock clock;
  RepaintSignal signal{[&clock] { return clock.now(); },
                       [&] {
                         const std::lock_guard lock(mutex);
                         wake = true;
                         woken.notify_one();
                       }};

  constexpr int kRequests = 200;
  std::mutex progress_mutex;
  std::condition_variable progressed;
  int frames = 0;

  std::thread loop([&] {
    while (true) {
      // Arming has to come before take_due. A request that lands between take_due and the wait
      // then still sets wake, and the wait returns at once; armed afterwards, it would be slept
      // through.
      signal.arm_wake();
      if (signal.take_due(clock.now())) {
        const std::lock_guard lock(progress_mutex);
        // The last frame leaves before the notify below, so the one after the loop reports it.
        if (++frames == kRequests) break;
        progressed.notify_one();
        continue;
      }
      std::unique_lock lock(mutex);
      if (!woken.wait_for(lock, std::chrono::seconds(5), [&] { return wake; })) {
        ADD_FAILURE() << "a request was lost after " << frames << " frames";
        break;
      }
      wake = false;
    }
    progressed.notify_one();
  });

  // Each request waits for the frame it caused, so every one meets a sleeping or busy loop.
  for (int i = 0; i < kRequests; ++i) {
    std::unique_lock lock(progress_mutex);
    // Read before the request: afterwards the loop may already have counted its frame, and the
    // wait would want one too many.
    const int before = frames;
    lock.unlock();
    signal.request_repaint();
    lock.lock();
    if (!progressed.wait_for(lock, std::chrono::seconds(5), [&] { return frames > before; })) break;
  }
  loop.join();
  EXPECT_EQ(frames, kRequests);
}

TEST(RepaintSignalThreads, ManyThreadsLeaveTheEarliestDeadline) {
  RepaintSignal signal{[] { return 0.0; }, nullptr};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&signal, t] {
      // Thread 0 asks first for 1.0 + 0 + 0 = 1.0; its next is 1.001.
      for (int i = 0; i < 1000; ++i)
        signal.request_repaint_after(1.0 + t + i * 0.001);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(signal.deadline(), 1.0);
}

}  // namespace
}  // namespace qv
