#pragma once

// A real App driven through whole headless frames, with typing that reaches both the App's
// FrameInput and the toolkit.

#include <algorithm>
#include <initializer_list>
#include <string>

#include "app/editing/keys.h"
#include "support/imgui_keys.h"
#include "support/test_app.h"

namespace qv::testing {

// A frame's input with one key press (its logical key), Ctrl held or not.
inline FrameInput key_press(std::int32_t key, bool ctrl = false) {
  FrameInput input;
  KeyEvent event;
  event.key = key;
  event.mods.ctrl = ctrl;
  input.keys.push_back(event);
  input.mods.ctrl = ctrl;
  return input;
}

struct AppFrames : TestApp {
  HeadlessImGui imgui;
  App& a = *app;

  // One frame: `typed` text, the key slots pressed (Enter and Escape reach the App's key events
  // too, after the first `key_at` bytes of the text), the rest of the input as given.
  void frame(const std::string& typed = "", std::initializer_list<int> slots = {}, FrameInput input = {},
             std::size_t key_at = std::string::npos) {
    input.now = clock.time;
    input.window_size = {1280, 800};
    input.text = typed;
    for (int slot : slots) {
      if (slot != kEscapeSlot && slot != kEnterSlot) continue;  // the others reach the toolkit only
      KeyEvent key;
      key.key = slot == kEscapeSlot ? keys::Escape : keys::Return;
      key.text_at = static_cast<std::uint32_t>(std::min(key_at, typed.size()));
      input.keys.push_back(key);
    }
    typing_frame(
        imgui, typed, slots, [&] { a.update(input); }, key_at, false);
    clock.time += 1.0 / 60.0;
  }
};

}  // namespace qv::testing
