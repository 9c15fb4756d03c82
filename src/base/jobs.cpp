#include "base/jobs.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace qv {

struct WorkerPool::Shared {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::function<void()>> queue;
  std::size_t wanted = 0;
  std::size_t started = 0;
  std::size_t idle = 0;  // workers waiting for a job
};

void WorkerPool::work_loop(const std::shared_ptr<Shared>& shared) {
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

WorkerPool::WorkerPool(std::size_t threads) : shared_(std::make_shared<Shared>()) {
  shared_->wanted = threads;
}

bool WorkerPool::post(std::function<void()> job) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->wanted == 0) return false;
  // Threads start on demand, so an idle program holds none.
  if (shared_->started < shared_->wanted && shared_->idle <= shared_->queue.size()) {
    try {
      std::thread(work_loop, shared_).detach();
      ++shared_->started;
    } catch (const std::system_error&) {
      if (shared_->started == 0) return false;
    }
  }
  shared_->queue.push_back(std::move(job));
  shared_->ready.notify_one();
  return true;
}

WorkerPool& cpu_pool() {
  static auto* pool = new WorkerPool(std::max(1u, std::thread::hardware_concurrency()));
  return *pool;
}

WorkerPool& network_pool() {
  static auto* pool = new WorkerPool(4);
  return *pool;
}

}  // namespace qv
