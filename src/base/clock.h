#pragma once

#include <chrono>

namespace qv {

using Instant = double;  // seconds on a Clock

// Seconds on a monotonic clock. The App is given one, so tests run frames on a fake.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() const = 0;
};

class SteadyClock final : public Clock {
 public:
  double now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
};

}  // namespace qv
