/*
 * Plays the window for code under test and keeps a record instead of drawing. The host owns one
 * repainter and one uploader for its whole life: the code gets them through the base interfaces,
 * and a test reads the same objects through `repaint` and `uploader`. Window commands end up in
 * plain fields, and time stands still until a test writes `time`.
 */
#pragma once

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/host.h"
#include "base/clock.h"

namespace qv::testing {

class FakeRepainter : public Repainter {
 public:
  void request_repaint_after(double seconds) override {
    ++requests;
    last_delay = seconds;
  }
  std::atomic<int> requests{0};
  // Stays at -1 until the first request, so a test can tell "never asked" from a delay of 0.
  std::atomic<double> last_delay{-1.0};
};

// Keeps what was uploaded, so tests see names, sizes and releases.
class FakeUploader : public TextureUploader {
 public:
  std::uint64_t upload(const Picture& picture, bool mipmaps, const std::string& name) override {
    if (refuse) return 0;
    // Counting up before use makes the first id 1 and never hands one out twice, which leaves 0 to
    // mean a refused upload.
    const std::uint64_t id = ++last_id;
    live[id] = Upload{name, picture.width, picture.height, mipmaps};
    return id;
  }
  std::uint64_t upload_with_levels(const Picture& picture, const std::vector<Picture>& levels,
                                   const std::string& name) override {
    const std::uint64_t id = upload(picture, true, name);
    // Without the check, a refused upload would create an entry under id 0 in `live`.
    if (id != 0) live[id].levels = levels.size();
    return id;
  }
  void release(std::uint64_t id) override {
    live.erase(id);
    // Counts calls, not textures: one upload released twice leaves `live` empty and `released` at
    // 2.
    ++released;
  }
  struct Upload {
    std::string name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool mipmaps = false;
    std::size_t levels = 0;  // mipmap levels handed in; none when the GPU makes them
  };
  std::map<std::uint64_t, Upload> live;
  std::uint64_t last_id = 0;
  int released = 0;
  bool refuse = false;
};

class FakeHost : public WindowHost {
 public:
  std::shared_ptr<Repainter> repainter() override { return repaint; }
  std::shared_ptr<TextureUploader> texture_uploader() override { return uploader; }
  void set_title(const std::string& title) override { titles.push_back(title); }
  void set_always_on_top(bool on) override { on_top = on; }
  void minimize() override { minimized = true; }
  void restore_and_focus() override { minimized = false; }
  void close() override { closed = true; }
  void set_cursor(Cursor shape) override { cursor = shape; }

  std::shared_ptr<FakeRepainter> repaint = std::make_shared<FakeRepainter>();
  std::shared_ptr<FakeUploader> uploader = std::make_shared<FakeUploader>();
  std::vector<std::string> titles;
  bool on_top = false;
  bool minimized = false;
  bool closed = false;
  Cursor cursor = Cursor::Arrow;
};

class FakeClock : public Clock {
 public:
  double now() const override { return time; }
  double time = 1000.0;
};

}  // namespace qv::testing
