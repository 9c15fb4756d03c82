#pragma once

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/host.h"
#include "base/clock.h"

namespace qv::testing {

class FakeRepainter : public Repainter {
 public:
  void request_repaint_after(double seconds) override {
    ++requests;
    last_delay = seconds;
  }
  std::atomic<int> requests{0};
  std::atomic<double> last_delay{-1.0};
};

class FakeHost : public WindowHost {
 public:
  std::shared_ptr<Repainter> repainter() override { return repaint; }
  void set_title(const std::string& title) override { titles.push_back(title); }
  void set_always_on_top(bool on) override { on_top = on; }
  void minimize() override { minimized = true; }
  void restore_and_focus() override { minimized = false; }
  void close() override { closed = true; }

  std::shared_ptr<FakeRepainter> repaint = std::make_shared<FakeRepainter>();
  std::vector<std::string> titles;
  bool on_top = false;
  bool minimized = false;
  bool closed = false;
};

class FakeClock : public Clock {
 public:
  double now() const override { return time; }
  double time = 1000.0;
};

}  // namespace qv::testing
