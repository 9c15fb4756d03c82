#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <optional>

#include "app/shell/frame_input.h"
#include "platform/xdnd.h"

namespace qv {

// Pointer velocity from the motion samples of the last 80 ms, in points per second. A pointer
// that rested for that long has none, so a drag released after a pause does not fling.
class PointerVelocity {
 public:
  static constexpr std::uint32_t kWindowMs = 80;

  void add(std::uint32_t ms, Vec2 pos);
  Vec2 at(std::uint32_t now_ms) const;
  void clear() { samples_.clear(); }

 private:
  struct Sample {
    std::uint32_t ms;
    Vec2 pos;
  };
  std::deque<Sample> samples_;
};

// What the host knows at the start of a frame besides the events.
struct FrameContext {
  double now = 0.0;             // seconds, the App's clock
  std::uint32_t ticks = 0;      // SDL_GetTicks(), the clock of event timestamps
  Vec2 window_size;             // points
  std::uint16_t mod_state = 0;  // SDL_GetModState()
  Vec2 window_origin;           // the window's top-left corner on the screen
};

// Turns SDL events into the App's FrameInput. It reads events only and frees nothing: the host
// still hands each event to ImGui and frees the dropped-file strings afterwards.
class FrameInputBuilder {
 public:
  // Points per wheel notch; touchpads send fractions of a notch.
  static constexpr float kScrollPerNotch = 40.0f;

  // False for an event that gives the App nothing to see: a window-manager message that is no
  // drag-and-drop, such as SDL's own wake-up of a loop that waits for events.
  bool add(const SDL_Event& event);
  // A drag-and-drop message read from a window-manager event.
  void add_xdnd(const XdndMessage& message);
  // The frame's input. Pointer position, held buttons and focus carry over to the next frame.
  FrameInput take(const FrameContext& clock);

 private:
  void add_key(const SDL_KeyboardEvent& key);
  void add_button(const SDL_MouseButtonEvent& button);
  void add_window(const SDL_WindowEvent& window);

  FrameInput pending_;
  bool drop_answer_due_ = false;         // a drop came; its address list is on its way
  std::optional<Vec2> files_over_root_;  // screen coordinates, while files are dragged over
  // The drag's last position when its drop came, until the dropped files have arrived: during
  // a drag the source holds the pointer, so the window's pointer is stale.
  std::optional<Vec2> drop_root_;
  std::optional<Vec2> dropped_at_root_;  // of the pending frame's drop
  std::optional<Vec2> last_pointer_;     // at the previous take, while inside
  PointerVelocity velocity_;
};

KeyMods key_mods(std::uint16_t sdl_mods);

}  // namespace qv
