#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "app/shell/host.h"

namespace qv {

// The earliest repaint anyone asked for, shared by the window loop and every thread holding
// the host's Repainter. One deadline is kept, not a list: the frame loop renews its requests
// in every frame, and a frame drawn earlier than a request asked for leaves it standing.
class RepaintSignal final : public Repainter {
 public:
  // `now` gives seconds on the clock deadlines are kept in. `wake` interrupts the loop's wait;
  // it runs on the requesting thread.
  RepaintSignal(std::function<double()> now, std::function<void()> wake);

  // From any thread. A delay that is negative or NaN means now; an infinite one asks nothing.
  void request_repaint_after(double seconds) override;

  // The loop's side, on its own thread.
  // Call before reading the deadline for a wait, so a request made after that read wakes it.
  void arm_wake();
  double deadline() const;  // +infinity when nothing is asked
  // True when the deadline has come; it is then consumed.
  bool take_due(double now);
  // After the loop ended: requests still work but wake nothing, so workers outliving the
  // window never reach the gone event queue.
  void shut_down();

 private:
  std::function<double()> now_;
  std::atomic<double> deadline_;
  std::atomic<bool> wake_pending_{false};
  std::mutex wake_mutex_;  // held while waking, so shut_down waits out a wake in progress
  std::function<void()> wake_;
};

}  // namespace qv
