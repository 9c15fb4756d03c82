#pragma once

// Which item lies under a screen point. Works on the items' plain rects from the
// camera, never on their animated rects, and in the reverse of the paint order, so what is drawn
// on top is hit first.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/vec2.h"
#include "storage/board.h"
#include "storage/item.h"

namespace qv {

struct App;

// The height of a frame's title strip at zoom 1, in board points.
inline constexpr float FRAME_TITLE_HEIGHT = 34.0f;

// Does the screen point lie on the item: anywhere in its screen rect, edges included; a Drawing
// only within reach of its strokes.
bool hit_test_item(const View& view, Vec2 canvas_origin, const Item& item, Vec2 point);
bool hit_test_item(const App& app, Vec2 canvas_origin, const Item& item, Vec2 point);

// Does the screen point lie on the title strip of the (unpinned) frame.
bool on_frame_title_strip(const View& view, Vec2 canvas_origin, const Item& frame, Vec2 point);

// The topmost item under the point: pinned items first, then the other items but frames, then
// the title strips of frames; within each, later items first. None on a frame's body.
std::optional<std::uint64_t> item_at(const std::vector<Item>& items, const View& view, Vec2 canvas_origin,
                                     Vec2 point);
std::optional<std::uint64_t> item_at(const App& app, Vec2 canvas_origin, Vec2 point);

}  // namespace qv
