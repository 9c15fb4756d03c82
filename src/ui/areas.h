#pragma once

// Floating areas over the board: ImGui windows without decoration, placed each frame.

#include <string_view>

#include "base/rect.h"
#include "base/vec2.h"

namespace qv {

// An area without frame or background whose content's top-left corner stands at the point,
// with `margin` points of room round the content to draw into. End with ImGui::End().
void begin_bare_area(const char* id, Vec2 top_left, float margin = 0.0f);

// A panel with the floating panels' frame and background, placed with its `pivot` point (0..1
// of its own size) at `at`. End with ImGui::End().
void begin_panel_area(const char* id, Vec2 at, Vec2 pivot);

// The current window's rectangle, screen points.
Rect current_window_rect();

// Text in the toolkit's weak colour; a tooltip over the last item.
void weak_text(std::string_view text);
void item_tooltip(std::string_view text);

// Buttons laid out left to right that wrap when the next one would pass `max_width` from the
// row's start. Call `next` before each button with its label.
class WrapRow {
 public:
  explicit WrapRow(float max_width);
  void next(std::string_view label);

 private:
  float start_x_;
  float max_width_;
  float used_ = 0.0f;
  bool first_ = true;
};

}  // namespace qv
