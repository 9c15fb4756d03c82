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

// Points HOME and the XDG folders at a folder for the life of the object.
class UserEnvironment {
 public:
  explicit UserEnvironment(const std::string& root) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    }
    ::setenv("HOME", (root + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  }
  ~UserEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  UserEnvironment(const UserEnvironment&) = delete;
  UserEnvironment& operator=(const UserEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace qv::testing
