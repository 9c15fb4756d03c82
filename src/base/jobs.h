#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/channel.h"

namespace qv {

// A fixed set of worker threads taking jobs in order. Pools live until the process ends and
// their threads are never joined, so a job still running at exit touches nothing freed.
class WorkerPool {
 public:
  // A pool of no threads takes no job (every post fails), which is how a failure to start
  // threads looks to its callers. Its threads run at `niceness` above the process's own
  // (Linux keeps one per thread), so work that fills every core still leaves the window its
  // frames.
  explicit WorkerPool(std::size_t threads, int niceness = 0);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False when the job could not be queued (no thread could be started).
  bool post(std::function<void()> job);

 private:
  struct Shared;
  static void work_loop(const std::shared_ptr<Shared>& shared, int niceness);
  std::shared_ptr<Shared> shared_;
};

// Decoding, thumbnails, palettes, exports: one worker per hardware thread, each below the
// window's priority by this much.
inline constexpr int CPU_WORKER_NICENESS = 2;
WorkerPool& cpu_pool();
// Downloads and update checks: a few workers, so a board of links cannot start hundreds.
WorkerPool& network_pool();
// Copies of files handed in (drops, the watched folder, grabbed frames) into the board: one
// worker, so they are stored in the order they came, and never behind a board's decodes.
WorkerPool& file_pool();

// Runs produce(0), produce(1), … on the calling thread and on at most `workers` − 1 workers of
// the pool, claimed in order and at most `window` ahead of the ones consumed; consume(i) runs
// on the calling thread, in order, once produce(i) has finished. The caller runs tasks itself
// while it waits, so the call completes even when the pool is busy, or when the caller is one
// of its workers. When consume returns false no further task starts, and the call returns once
// the running ones end. An exception of produce is thrown again here, after they end.
void run_ordered(WorkerPool& pool, std::size_t workers, std::size_t window, std::size_t count,
                 const std::function<void(std::size_t)>& produce,
                 const std::function<bool(std::size_t)>& consume);

// body(0) … body(count − 1) on the caller and at most `workers` − 1 workers, as above.
void run_in_parallel(WorkerPool& pool, std::size_t workers, std::size_t count,
                     const std::function<void(std::size_t)>& body);

// Jobs handed to the pool one at a time as they become ready, each run once, by a worker or by
// the caller: wait() runs those no worker has started yet and returns when all have ended, so
// the jobs may use what the caller holds until then; a worker that comes late finds nothing
// left and touches nothing else. wait() throws again the first exception of a job. The
// destructor drops the jobs not started and waits for the running ones.
class JobGroup {
 public:
  explicit JobGroup(WorkerPool& pool);
  JobGroup(const JobGroup&) = delete;
  JobGroup& operator=(const JobGroup&) = delete;
  ~JobGroup();

  void run(std::function<void()> job);
  void wait();

 private:
  struct Shared;
  WorkerPool& pool_;
  std::shared_ptr<Shared> shared_;
};

// Runs `work` on the pool and sends its one message. Whatever happens, exactly one message
// is sent: a thrown exception or a job that cannot be queued becomes `failed(text)`. After the
// send, `after_send` runs on the worker (the repaint request of the kinds that want one).
template <class Message, class Work, class Failed>
void start_job(WorkerPool& pool, Sender<Message> tx, Work work, Failed failed,
               std::function<void()> after_send = {}) {
  auto run = [tx, work = std::move(work), failed, after_send]() mutable {
    std::optional<Message> message;
    try {
      message.emplace(work());
    } catch (const std::exception& e) {
      message.emplace(failed(std::string(e.what())));
    } catch (...) {
      message.emplace(failed(std::string("unexpected failure")));
    }
    tx.send(std::move(*message));
    if (after_send) after_send();
  };
  bool queued = false;
  try {
    queued = pool.post(std::move(run));
  } catch (...) {
    // Out of memory while queueing: reported like a job that could not start.
  }
  if (!queued) {
    tx.send(failed(std::string("couldn't start the job")));
    if (after_send) after_send();
  }
}

}  // namespace qv
