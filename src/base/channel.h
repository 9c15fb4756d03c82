#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace qv {

// Many senders, one receiver that never blocks. The queue is shared, so a worker that
// outlives its receiver still sends safely; the message is simply never taken.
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

// The sending end: copied into every job. A default-made one is connected to nothing.
template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<Channel<T>> channel) : channel_(std::move(channel)) {}
  void send(T value) const {
    if (channel_) channel_->send(std::move(value));
  }

 private:
  std::shared_ptr<Channel<T>> channel_;
};

// The receiving end, kept by the frame loop alone.
template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<Channel<T>> channel) : channel_(std::move(channel)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  std::optional<T> try_recv() { return channel_ ? channel_->try_recv() : std::nullopt; }

 private:
  std::shared_ptr<Channel<T>> channel_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto shared = make_channel<T>();
  return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace qv
