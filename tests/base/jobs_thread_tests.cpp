/*
 * Exercises the worker pool and what runs on it: jobs that report through a channel, ordered and
 * parallel loops, and job groups. The job tests start work on a pool, collect messages by polling
 * with a time limit, and compare them with what was started. The loop and group tests count calls
 * in atomics that the jobs update. BusyWorker takes up a pool's only worker, which shows what the
 * calling thread has to do by itself.
 */
#include "base/jobs.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

namespace qv {
namespace {

struct Message {
  int value = 0;
  std::string error;
};

template <class T>
T wait_for(Receiver<T>& channel) {
  // Polls for at least five seconds, so a lost message fails the test instead of hanging it. The
  // default value returned then lets the caller carry on.
  for (int i = 0; i < 5000; ++i) {
    if (auto m = channel.try_recv()) return *m;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ADD_FAILURE() << "no message";
  return {};
}

TEST(Jobs, EveryJobSendsExactlyOneMessage) {
  WorkerPool pool(3);
  auto [tx, rx] = channel<Message>();
  std::atomic<int> repaints{0};
  constexpr int kJobs = 200;
  for (int i = 0; i < kJobs; ++i) {
    start_job(
        pool, tx,
        [i] {
          // Two jobs in each ten fail, one with a standard exception and one with a thrown int, so
          // 40 of the 200 messages must carry an error. The int has no text of its own and arrives
          // as "unexpected failure".
          if (i % 10 == 0) throw std::runtime_error("broken picture");
          if (i % 10 == 1) throw 42;
          return Message{i, {}};
        },
        [i](std::string error) {
          return Message{i, std::move(error)};
        },
        [&repaints] { ++repaints; });
  }
  // A multiset keeps duplicates, so a job that reported twice shows as a count of 2.
  std::multiset<int> seen;
  int errors = 0;
  for (int i = 0; i < kJobs; ++i) {
    Message m = wait_for(rx);
    seen.insert(m.value);
    if (!m.error.empty()) {
      ++errors;
      EXPECT_TRUE(m.error == "broken picture" || m.error == "unexpected failure") << m.error;
    }
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kJobs));
  for (int i = 0; i < kJobs; ++i)
    EXPECT_EQ(seen.count(i), 1u);
  EXPECT_EQ(errors, kJobs / 5);
  // A message may arrive before its job's repaint callback has run, so the counter gets about a
  // second more to reach the total.
  for (int i = 0; i < 1000 && repaints < kJobs; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(repaints.load(), kJobs);
  EXPECT_FALSE(rx.try_recv().has_value());
}

TEST(Jobs, WorkersRunBelowTheMainThreadsPriority) {
  const int main_thread = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  // 19 is the highest niceness. The kernel clamps values above it, and the sums expected below
  // would not hold.
  if (main_thread + CPU_WORKER_NICENESS > 19) GTEST_SKIP() << "already at the lowest priority";
  // On Linux a process id of 0 means the calling thread, so this gives the niceness of the worker
  // that runs it.
  const auto own = [] { return getpriority(PRIO_PROCESS, 0); };
  // No niceness is as low as -100, so a failed job cannot pass for a measured one.
  const auto failed = [](const std::string&) { return -100; };
  auto [tx, rx] = channel<int>();
  WorkerPool pool(2, 3);
  // The second thread starts from the first worker, whose priority it inherits, and takes the
  // job the first posts while the first waits for it.
  std::atomic<bool> inner_done{false};
  start_job(
      pool, tx,
      [&pool, &inner_done, tx, own, failed] {
        start_job(
            pool, tx,
            [&inner_done, own] {
              inner_done = true;
              return own();
            },
            failed);
        while (!inner_done)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return own();
      },
      failed);
  // Both workers must be 3 above the main thread. If the inherited niceness were raised again, the
  // second would report 6 above it.
  EXPECT_EQ(wait_for(rx), main_thread + 3);
  EXPECT_EQ(wait_for(rx), main_thread + 3);
  start_job(cpu_pool(), tx, own, failed);
  EXPECT_EQ(wait_for(rx), main_thread + CPU_WORKER_NICENESS);
}

TEST(Jobs, PoolRunsAtMostItsThreadsAtOnce) {
  WorkerPool pool(2);
  auto [tx, rx] = channel<Message>();
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  for (int i = 0; i < 12; ++i)
    start_job(
        pool, tx,
        [&] {
          int now = ++running;
          int seen = most.load();
          // Raises the maximum without a lock: a failed exchange reloads seen, and the loop ends
          // once the stored value is at least now.
          while (now > seen && !most.compare_exchange_weak(seen, now)) {
          }
          // The pause makes jobs overlap; without it, a pool that ran too many at once could go
          // unnoticed.
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          --running;
          return Message{};
        },
        [](std::string e) {
          return Message{0, e};
        });
  for (int i = 0; i < 12; ++i)
    wait_for(rx);
  EXPECT_LE(most.load(), 2);
}

TEST(Jobs, ResultAfterTheReceiverIsGoneIsDiscarded) {
  WorkerPool pool(1);
  std::atomic<bool> done{false};
  {
    // Both ends leave this scope while the job is normally still asleep, so its send comes after
    // the receiver has gone. The done flag shows that the job still reached its repaint callback.
    auto [tx, rx] = channel<Message>();
    (void)rx;
    start_job(
        pool, tx,
        [] {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          return Message{1, {}};
        },
        [](std::string e) {
          return Message{0, e};
        },
        [&done] { done = true; });
  }
  for (int i = 0; i < 2000 && !done; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(done);
}

TEST(Jobs, AJobThatCannotBeQueuedSendsItsErrorAtOnce) {
  // With no threads nothing can be queued, so start_job has to report on the calling thread before
  // it returns. That is why one try_recv without waiting is enough and a plain bool serves as the
  // flag.
  WorkerPool none(0);
  auto [tx, rx] = channel<Message>();
  bool repainted = false;
  start_job(
      none, tx,
      [] {
        return Message{1, {}};
      },
      [](std::string e) {
        return Message{0, e};
      },
      [&repainted] { repainted = true; });
  auto m = rx.try_recv();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->error, "couldn't start the job");
  EXPECT_TRUE(repainted);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Keeps one worker of a pool busy until released. The flag is shared with the job, so a
// worker that looks at it once more after the test has ended reads no freed memory.
class BusyWorker {
 public:
  bool occupy(WorkerPool& pool) {
    return pool.post([flag = released_] {
      while (!*flag)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  }
  void release() { *released_ = true; }
  // Also frees the worker when an assertion ends a test early. The tests declare it after the
  // pool, so it is destroyed, and the worker released, before the pool is.
  ~BusyWorker() { release(); }

 private:
  std::shared_ptr<std::atomic<bool>> released_ = std::make_shared<std::atomic<bool>>(false);
};

TEST(RunOrdered, ConsumesInOrderWithinTheWindow) {
  WorkerPool pool(4);
  struct Case {
    std::size_t workers, window, count;
  };
  // The cases cover a single worker, a window as large as the worker count, more workers than the
  // window allows, and no items at all.
  for (const Case c : {Case{1, 1, 5}, Case{4, 4, 40}, Case{8, 2, 17}, Case{3, 3, 0}}) {
    std::vector<int> produced(c.count, 0);
    std::atomic<std::size_t> in_flight{0}, most{0}, consumed{0};
    std::vector<std::size_t> order;
    run_ordered(
        pool, c.workers, c.window, c.count,
        [&](std::size_t i) {
          // Claimed but not consumed: never more than the window.
          const std::size_t now = ++in_flight;
          std::size_t seen = most.load();
          while (now > seen && !most.compare_exchange_weak(seen, now)) {
          }
          // With a window of 2 and three items consumed, item 4 may be produced but item 5 may
          // not.
          EXPECT_LT(i, consumed.load() + c.window);
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          produced[i] = static_cast<int>(i) + 1;
        },
        [&](std::size_t i) {
          EXPECT_EQ(produced[i], static_cast<int>(i) + 1);
          order.push_back(i);
          --in_flight;
          ++consumed;
          return true;
        });
    ASSERT_EQ(order.size(), c.count);
    for (std::size_t i = 0; i < order.size(); ++i)
      EXPECT_EQ(order[i], i);
    EXPECT_LE(most.load(), std::max<std::size_t>(c.window, 1));
  }
}

TEST(RunOrdered, FinishesOnABusyPoolAndStopsWhenAsked) {
  // The pool's only worker is taken: the caller does all the work itself.
  WorkerPool pool(1);
  BusyWorker busy;
  ASSERT_TRUE(busy.occupy(pool));
  std::atomic<int> ran{0};
  run_in_parallel(pool, 4, 10, [&](std::size_t) { ++ran; });
  EXPECT_EQ(ran.load(), 10);

  std::size_t last = 0;
  run_ordered(
      pool, 4, 2, 100, [&](std::size_t) {},
      [&](std::size_t i) {
        last = i;
        return i < 4;
      });
  // The consumer refuses to go on at item 4. Item 5 may already have been produced, as the window
  // is 2, but it must not be consumed.
  EXPECT_EQ(last, 4u);

  EXPECT_THROW(run_in_parallel(pool, 2, 3,
                               [](std::size_t i) {
                                 if (i == 1) throw std::runtime_error("broken");
                               }),
               std::runtime_error);
}

TEST(JobGroup, WaitRunsEveryJobOnceWhateverThePoolCanTake) {
  struct Case {
    const char* pool;
    std::size_t threads;
    bool taken;  // the pool's one worker busy until the end
  };
  // With free workers the jobs can be shared out; with a busy pool or one without threads, wait
  // has to run all of them on the calling thread.
  for (const Case c : {Case{"free workers", 4, false}, Case{"busy", 1, true}, Case{"no threads", 0, false}}) {
    SCOPED_TRACE(c.pool);
    WorkerPool pool(c.threads);
    BusyWorker busy;
    if (c.taken) {
      ASSERT_TRUE(busy.occupy(pool));
    }
    constexpr int kJobs = 20;
    std::vector<std::atomic<int>> ran(kJobs);
    {
      JobGroup group(pool);
      for (int i = 0; i < kJobs; ++i)
        group.run([&ran, i] {
          std::this_thread::sleep_for(std::chrono::microseconds(300));
          ++ran[static_cast<std::size_t>(i)];
        });
      group.wait();
      // Every job has ended when wait returns, the slow ones on workers too.
      for (int i = 0; i < kJobs; ++i)
        EXPECT_EQ(ran[static_cast<std::size_t>(i)].load(), 1) << i;
    }
  }
}

TEST(JobGroup, WaitThrowsAJobsFailureAndTheEndDropsJobsNotStarted) {
  WorkerPool pool(1);
  BusyWorker busy;
  ASSERT_TRUE(busy.occupy(pool));
  std::atomic<int> ran{0};
  {
    JobGroup group(pool);
    group.run([&] { ++ran; });
    group.run([] { throw std::runtime_error("broken"); });
    group.run([&] { ++ran; });
    EXPECT_THROW(group.wait(), std::runtime_error);
    // A failing job does not stop the group: the one queued after it still ran.
    EXPECT_EQ(ran.load(), 2);
    group.wait();  // the failure is reported once
    group.run([&] { ran += 10; });
  }
  // The last job was never started: the pool's worker was busy and no one waited.
  busy.release();
  // Gives the released worker time to pick up anything the group left behind. Had the last job
  // run, the count would be 12.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ran.load(), 2);
}

}  // namespace
}  // namespace qv
