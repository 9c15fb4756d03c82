#pragma once

// The one mapping between board points and screen points. The canvas origin is the top-left
// corner of the canvas rectangle of the current frame.

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "base/rect.h"
#include "base/vec2.h"
#include "storage/board.h"
#include "storage/item.h"

namespace qv {

struct App;

inline constexpr float MIN_ZOOM = 0.02f;
inline constexpr float MAX_ZOOM = 50.0f;
// A release must be faster than this, in screen points per second, to throw what it held.
inline constexpr float FLICK_MIN_SPEED = 1600.0f;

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

// ---------------------------------------------------------------------------------------
// Camera operations. Every View they produce has passed through sane_view, so it
// is finite with its zoom in [MIN_ZOOM, MAX_ZOOM]; the mapping above is then finite too for
// finite points.

// A View that the mapping can work with: a zoom that is not finite becomes 1, any other is
// clamped to [MIN_ZOOM, MAX_ZOOM] (so 0 and negatives become MIN_ZOOM); an offset coordinate
// that is not finite becomes 0. A board file may hold anything: this is applied when a board
// opens and when a saved view is recalled.
View sane_view(View view);

// The indices of the items whose id is in `ids`, in list order.
std::vector<std::size_t> items_in_set(const std::vector<Item>& items,
                                      const std::unordered_set<std::uint64_t>& ids);

// The View that shows the selected items (all items when `selection` is empty) centred in 90 % of
// a canvas of `canvas_size`; offset (0, 0) and zoom 1 when there is nothing to show. Items whose
// rect is not finite are left out.
View fit_target(const std::vector<Item>& items, const std::unordered_set<std::uint64_t>& selection,
                Vec2 canvas_size);

// The View with zoom 1 that keeps the board point under the screen point `s` where it is.
View zoom_100_view(const View& view, Vec2 canvas_origin, Vec2 s);

// Fits the selection (or everything) into the canvas, gliding there when animations are on.
void fit_view(App& app, const Rect& canvas);
// The View becomes zoom_100_view at once.
void zoom_100_at(App& app, Vec2 canvas_origin, Vec2 s);
// With animations on a glide from the current View to the target replaces any running glide;
// otherwise the View becomes the target at once (and a running glide is dropped).
void glide_to_view(App& app, const View& target);
// Throws the items (the camera when `ids` is empty) when animations are on and the release
// speed is above FLICK_MIN_SPEED; true when a flick started, else the ids are dropped.
bool start_flick(App& app, Vec2 velocity, std::vector<std::uint64_t> ids);
// Ends the glide and the flick.
void stop_camera_motion(App& app);

}  // namespace qv
