#pragma once

// The one mapping between board points and screen points. The canvas origin is the top-left
// corner of the canvas rectangle of the current frame.

#include "base/rect.h"
#include "base/vec2.h"
#include "storage/board.h"
#include "storage/item.h"

namespace qv {

inline constexpr float MIN_ZOOM = 0.02f;
inline constexpr float MAX_ZOOM = 50.0f;

inline Vec2 board_to_screen(const View& view, Vec2 canvas_origin, Vec2 p) {
  return canvas_origin + view.offset + p * view.zoom;
}

inline Vec2 screen_to_board(const View& view, Vec2 canvas_origin, Vec2 s) {
  return (s - canvas_origin - view.offset) / view.zoom;
}

// Pinned items keep their screen rectangle whatever the zoom.
inline Rect item_screen_rect(const Item& item, const View& view, Vec2 canvas_origin) {
  if (item.pinned) {
    const auto& r = *item.pinned;
    return Rect::from_min_size(canvas_origin + Vec2{r[0], r[1]}, Vec2{r[2], r[3]});
  }
  return Rect::from_min_size(board_to_screen(view, canvas_origin, item.pos), item.size * view.zoom);
}

// Keeps the board point under `s` where it is; `new_zoom` is already clamped.
inline View zoom_about_point(const View& view, Vec2 canvas_origin, Vec2 s, float new_zoom) {
  const Vec2 d = s - canvas_origin;
  const Vec2 b = (d - view.offset) / view.zoom;
  return View{d - b * new_zoom, new_zoom};
}

}  // namespace qv
