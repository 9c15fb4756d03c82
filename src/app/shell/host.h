#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/pictures/pictures.h"
#include "app/shell/frame_input.h"

namespace qv {

// Asks the window for another frame. Safe from any thread, and after the window is gone.
class Repainter {
 public:
  virtual ~Repainter() = default;
  virtual void request_repaint_after(double seconds) = 0;
  void request_repaint() { request_repaint_after(0.0); }
};

// The pointer's shape over the window.
enum class Cursor : std::uint8_t { Arrow, Crosshair, Grab, Move };

// What the App asks of the window it runs in: implemented by the platform layer, faked in tests.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual std::shared_ptr<Repainter> repainter() = 0;
  virtual std::shared_ptr<TextureUploader> texture_uploader() = 0;
  virtual void set_title(const std::string& title) = 0;
  virtual void set_always_on_top(bool on) = 0;
  virtual void minimize() = 0;
  virtual void restore_and_focus() = 0;
  // Called every frame; the host changes the shape only when it differs.
  virtual void set_cursor(Cursor cursor) = 0;
  // Ends the window loop after the current frame.
  virtual void close() = 0;
};

// The application the host drives: one update per frame, between the toolkit's new frame and
// its rendering, on the main thread.
class HostedApp {
 public:
  virtual ~HostedApp() = default;
  virtual void update(const FrameInput& input) = 0;
  virtual std::array<float, 4> clear_color() const = 0;
};

}  // namespace qv
