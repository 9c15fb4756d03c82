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
  // threads looks to its callers.
  explicit WorkerPool(std::size_t threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False when the job could not be queued (no thread could be started).
  bool post(std::function<void()> job);

 private:
  struct Shared;
  static void work_loop(const std::shared_ptr<Shared>& shared);
  std::shared_ptr<Shared> shared_;
};

// Decoding, thumbnails, palettes, exports: one worker per hardware thread.
WorkerPool& cpu_pool();
// Downloads and update checks: a few workers, so a board of links cannot start hundreds.
WorkerPool& network_pool();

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
