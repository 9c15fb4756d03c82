#pragma once

// Scripted pointer frames for a real App: every call runs one frame of handle_input, with the
// pointer's position, movement, held buttons and modifiers kept from frame to frame as the host
// keeps them.

#include <array>
#include <cstdint>
#include <vector>

#include "app/shell/app.h"
#include "support/fake_host.h"

namespace qv::testing {

struct PointerScript {
  PointerScript(App& driven, FakeClock& time) : app(driven), clock(time) {}

  App& app;
  FakeClock& clock;
  Rect canvas{{0, 0}, {1200, 800}};
  Vec2 at{600, 400};
  bool inside = true;
  std::array<bool, 3> down{};
  KeyMods mods;
  std::vector<std::int32_t> held_keys;
  Vec2 velocity;  // reported with every frame
  double frame_seconds = 1.0 / 60.0;

  // One frame in which the pointer goes to `to` and the events arrive.
  FrameInput frame(Vec2 to, std::vector<ButtonEvent> events = {}) {
    FrameInput input;
    clock.time += frame_seconds;
    input.now = clock.time;
    input.window_size = canvas.max;
    input.pointer = to;
    input.pointer_inside = inside;
    input.pointer_delta = inside ? to - at : Vec2{};
    for (const ButtonEvent& event : events)
      down[static_cast<std::size_t>(event.button)] = event.down;
    input.buttons_down = down;
    input.buttons = std::move(events);
    input.mods = mods;
    input.held_keys = held_keys;
    input.pointer_velocity = velocity;
    at = to;
    app.handle_input(input, canvas, {});
    return input;
  }

  void press(Vec2 p, int button = 0) { frame(p, {{button, true, 1, p}}); }
  void release(int button = 0, int clicks = 1) { frame(at, {{button, false, clicks, at}}); }
  void move_by(Vec2 d) { frame(at + d); }
  void move_to(Vec2 p) { frame(p); }
  // Press and release without a frame in between, as a quick click arrives.
  void click(Vec2 p, int clicks = 1, int button = 0) {
    frame(p, {{button, true, clicks, p}, {button, false, clicks, p}});
  }
  // A whole drag: press at `from`, one frame per step, release.
  void drag(Vec2 from, const std::vector<Vec2>& steps, int button = 0) {
    press(from, button);
    for (Vec2 step : steps)
      move_by(step);
    release(button);
  }
};

}  // namespace qv::testing
