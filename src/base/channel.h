#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace qv {

// Many senders, one receiver that never blocks. Shared between threads through shared_ptr,
// so a worker that outlives its receiver still sends safely.
template <class T>
class Channel {
 public:
  void send(T value) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(value));
  }

  std::optional<T> try_recv() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return std::nullopt;
    T value = std::move(queue_.front());
    queue_.pop_front();
    return value;
  }

 private:
  std::mutex mutex_;
  std::deque<T> queue_;
};

template <class T>
std::shared_ptr<Channel<T>> make_channel() {
  return std::make_shared<Channel<T>>();
}

}  // namespace qv
