#include "platform/repaint_signal.h"

#include <cmath>
#include <limits>
#include <utility>

namespace qv {

namespace {
constexpr double kNever = std::numeric_limits<double>::infinity();
}

RepaintSignal::RepaintSignal(std::function<double()> now, std::function<void()> wake)
    : now_(std::move(now)), deadline_(kNever), wake_(std::move(wake)) {}

void RepaintSignal::request_repaint_after(double seconds) {
  if (std::isinf(seconds) && seconds > 0) return;
  if (!(seconds > 0)) seconds = 0;
  const double target = now_() + seconds;
  double current = deadline_.load();
  while (target < current && !deadline_.compare_exchange_weak(current, target)) {
  }
  // A later deadline changes nothing about the loop's wait; one wake at a time is enough,
  // as the loop reads the deadline after taking it.
  if (target >= current || wake_pending_.exchange(true)) return;
  const std::lock_guard lock(wake_mutex_);
  if (wake_) wake_();
}

void RepaintSignal::arm_wake() {
  wake_pending_.store(false);
}

double RepaintSignal::deadline() const {
  return deadline_.load();
}

bool RepaintSignal::take_due(double now) {
  double current = deadline_.load();
  while (current <= now) {
    if (deadline_.compare_exchange_weak(current, kNever)) return true;
  }
  return false;
}

void RepaintSignal::shut_down() {
  const std::lock_guard lock(wake_mutex_);
  wake_ = nullptr;
}

}  // namespace qv
