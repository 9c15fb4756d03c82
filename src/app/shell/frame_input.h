#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/vec2.h"

namespace qv {

struct KeyMods {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
};

// One key press or release, in arrival order. `key` is the logical key (SDL keycode values),
// `scancode` the physical one (SDL scancode values), so shortcuts can match either.
struct KeyEvent {
  std::int32_t key = 0;
  std::int32_t scancode = 0;
  bool down = true;
  bool repeat = false;
  KeyMods mods;
  std::uint32_t text_at = 0;  // bytes of the frame's text typed before this key
};

struct ButtonEvent {
  int button = 0;  // 0 primary, 1 secondary, 2 middle
  bool down = true;
  int clicks = 1;  // on release: 2 for a double click
  Vec2 pos;
};

// Everything the host saw since the previous frame. Made from window events by the host;
// tests script it.
struct FrameInput {
  double now = 0.0;  // seconds on the App's clock
  Vec2 window_size;  // in points
  Vec2 pointer;
  bool pointer_inside = false;
  // How far the pointer moved since the previous frame; zero unless it was inside in both.
  Vec2 pointer_delta;
  Vec2 pointer_velocity;  // points per second, over the last ~80 ms
  std::array<bool, 3> buttons_down{};
  std::vector<ButtonEvent> buttons;
  Vec2 scroll;               // points; one wheel notch counts as 40
  float zoom_factor = 1.0f;  // a pinch
  std::vector<KeyEvent> keys;
  std::vector<std::int32_t> held_keys;  // logical keys down at the end of the frame
  KeyMods mods;
  std::string text;  // typed text, UTF-8
  std::vector<std::filesystem::path> dropped_files;
  // Dropped text, one line each: plain text, and the web addresses of a dropped address list.
  std::vector<std::string> dropped_texts;
  // Files are being dragged over the window, here. Known on X11 only.
  std::optional<Vec2> files_over;
  // Where this frame's dropped files or texts came down, as the drag last told (X11 only).
  std::optional<Vec2> drop_point;
  bool copy = false;             // Ctrl+C / Ctrl+Insert
  bool paste = false;            // Ctrl+V / Shift+Insert
  bool cut = false;              // Ctrl+X
  bool close_requested = false;  // window close, SIGTERM or SIGINT
  bool focused = true;

  bool key_held(std::int32_t key) const {
    for (std::int32_t held : held_keys)
      if (held == key) return true;
    return false;
  }
};

// Where in the frame's text (bytes) the first Escape or Enter went down: what is typed after it
// is not for the field it leaves. npos: neither was pressed.
inline std::size_t end_key_text_at(const FrameInput& input) {
  constexpr std::int32_t kEscape = 0x1B, kReturn = '\r', kKeypadEnter = 0x40000058;
  for (const KeyEvent& key : input.keys)
    if (key.down && (key.key == kEscape || key.key == kReturn || key.key == kKeypadEnter)) return key.text_at;
  return std::string::npos;
}

// Any Escape press (SDLK_ESCAPE) among the frame's key events, repeats included.
inline bool escape_pressed(const FrameInput& input) {
  for (const KeyEvent& key : input.keys)
    if (key.down && key.key == 0x1B) return true;
  return false;
}

}  // namespace qv
