#include "base/jobs.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qv {

struct WorkerPool::Shared {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::function<void()>> queue;
  std::size_t wanted = 0;
  int niceness = 0;
  std::size_t started = 0;
  std::size_t idle = 0;  // workers waiting for a job
};

void WorkerPool::work_loop(const std::shared_ptr<Shared>& shared, int niceness) {
  // Counted from the main thread's, as a thread started by a worker inherits the worker's. A
  // thread that may not change its own still works, at the priority it has.
  if (niceness != 0)
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()),
                      getpriority(PRIO_PROCESS, static_cast<id_t>(getpid())) + niceness);
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(shared->mutex);
      ++shared->idle;
      shared->ready.wait(lock, [&] { return !shared->queue.empty(); });
      --shared->idle;
      job = std::move(shared->queue.front());
      shared->queue.pop_front();
    }
    try {
      job();
    } catch (...) {
      // A job reports through its message; nothing it throws may end the program.
    }
  }
}

WorkerPool::WorkerPool(std::size_t threads, int niceness) : shared_(std::make_shared<Shared>()) {
  shared_->wanted = threads;
  shared_->niceness = niceness;
}

bool WorkerPool::post(std::function<void()> job) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->wanted == 0) return false;
  // Threads start on demand, so an idle program holds none.
  if (shared_->started < shared_->wanted && shared_->idle <= shared_->queue.size()) {
    try {
      std::thread(work_loop, shared_, shared_->niceness).detach();
      ++shared_->started;
    } catch (const std::system_error&) {
      if (shared_->started == 0) return false;
    }
  }
  shared_->queue.push_back(std::move(job));
  shared_->ready.notify_one();
  return true;
}

namespace {

// What the caller of run_ordered and its helpers share. Helpers may start after the call has
// returned: they then find it stopped and touch nothing else.
struct OrderedRun {
  std::mutex mutex;
  std::condition_variable changed;
  const std::function<void(std::size_t)>* produce = nullptr;
  std::size_t count = 0;
  std::size_t window = 1;
  std::size_t next = 0;
  std::size_t consumed = 0;
  std::size_t running = 0;
  bool stopped = false;
  std::vector<char> done;
  std::exception_ptr failure;

  bool can_claim() const { return !stopped && next < count && next < consumed + window; }

  // Runs one claimed task with the lock released; the lock is held again on return.
  void run(std::unique_lock<std::mutex>& lock) {
    const std::size_t i = next++;
    ++running;
    lock.unlock();
    std::exception_ptr error;
    try {
      (*produce)(i);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error && !failure) failure = error;
    if (error) stopped = true;
    done[i] = 1;
    --running;
    changed.notify_all();
  }
};

void help(const std::shared_ptr<OrderedRun>& run) {
  std::unique_lock lock(run->mutex);
  for (;;) {
    if (run->stopped || run->next >= run->count) return;
    if (run->can_claim())
      run->run(lock);
    else
      run->changed.wait(lock);
  }
}

}  // namespace

void run_ordered(WorkerPool& pool, std::size_t workers, std::size_t window, std::size_t count,
                 const std::function<void(std::size_t)>& produce,
                 const std::function<bool(std::size_t)>& consume) {
  if (count == 0) return;
  auto run = std::make_shared<OrderedRun>();
  run->produce = &produce;
  run->count = count;
  run->window = std::max<std::size_t>(1, window);
  run->done.assign(count, 0);
  const std::size_t helpers = std::min(std::max<std::size_t>(1, workers), count) - 1;
  for (std::size_t h = 0; h < helpers; ++h) {
    bool posted = false;
    try {
      posted = pool.post([run] { help(run); });
    } catch (...) {
      // The caller does the work alone.
    }
    if (!posted) break;
  }
  std::unique_lock lock(run->mutex);
  for (std::size_t i = 0; i < count && !run->stopped; ++i) {
    while (!run->done[i] && !run->stopped) {
      if (run->can_claim())
        run->run(lock);
      else
        run->changed.wait(lock);
    }
    if (run->stopped) break;
    lock.unlock();
    bool go_on = false;
    try {
      go_on = consume(i);
    } catch (...) {
      lock.lock();
      if (!run->failure) run->failure = std::current_exception();
      run->stopped = true;
      break;
    }
    lock.lock();
    ++run->consumed;
    if (!go_on) run->stopped = true;
    run->changed.notify_all();
  }
  run->stopped = true;
  run->changed.notify_all();
  run->changed.wait(lock, [&] { return run->running == 0; });
  if (run->failure) std::rethrow_exception(run->failure);
}

void run_in_parallel(WorkerPool& pool, std::size_t workers, std::size_t count,
                     const std::function<void(std::size_t)>& body) {
  run_ordered(pool, workers, count, count, body, [](std::size_t) { return true; });
}

struct JobGroup::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::function<void()>> queue;
  std::size_t running = 0;
  std::exception_ptr failure;

  // Runs the next job with the lock released; false when none is left.
  bool run_next(std::unique_lock<std::mutex>& lock) {
    if (queue.empty()) return false;
    std::function<void()> job = std::move(queue.front());
    queue.pop_front();
    ++running;
    lock.unlock();
    std::exception_ptr error;
    try {
      job();
    } catch (...) {
      error = std::current_exception();
    }
    job = nullptr;
    lock.lock();
    if (error && !failure) failure = error;
    --running;
    changed.notify_all();
    return true;
  }
};

JobGroup::JobGroup(WorkerPool& pool) : pool_(pool), shared_(std::make_shared<Shared>()) {}

JobGroup::~JobGroup() {
  std::unique_lock lock(shared_->mutex);
  shared_->queue.clear();
  shared_->changed.wait(lock, [&] { return shared_->running == 0; });
}

void JobGroup::run(std::function<void()> job) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(std::move(job));
  }
  try {
    (void)pool_.post([shared = shared_] {
      std::unique_lock lock(shared->mutex);
      shared->run_next(lock);
    });
  } catch (...) {
    // Not queued: wait() runs the job.
  }
}

void JobGroup::wait() {
  std::unique_lock lock(shared_->mutex);
  while (shared_->run_next(lock)) {
  }
  shared_->changed.wait(lock, [&] { return shared_->running == 0; });
  if (std::exception_ptr failure = std::exchange(shared_->failure, nullptr)) std::rethrow_exception(failure);
}

WorkerPool& cpu_pool() {
  static auto* pool = new WorkerPool(std::max(1u, std::thread::hardware_concurrency()), CPU_WORKER_NICENESS);
  return *pool;
}

WorkerPool& network_pool() {
  static auto* pool = new WorkerPool(4);
  return *pool;
}

WorkerPool& file_pool() {
  static auto* pool = new WorkerPool(1);
  return *pool;
}

}  // namespace qv
