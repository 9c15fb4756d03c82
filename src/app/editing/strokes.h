#pragma once

// Strokes of drawing mode: a drag that starts over a picture becomes a mark of that picture
// (kept in whole-picture coordinates, so it stays on the same detail through crop, turns and
// mirroring), any other drag a freestanding Drawing item.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/rect.h"
#include "base/vec2.h"
#include "storage/board.h"
#include "storage/item.h"

namespace qv {

struct App;

// A point is added to a stroke once it lies this far from the last one, screen points.
inline constexpr float STROKE_POINT_SPACING = 2.5f;
// A stroke whose bounding box is smaller than this both ways adds nothing.
inline constexpr float MIN_STROKE_SIZE = 4.0f;
// A Drawing's box reaches this far beyond its stroke, board units.
inline constexpr float DRAWING_MARGIN = 20.0f;

// Each screen point as a board point.
std::vector<Vec2> stroke_points_to_board(const std::vector<Vec2>& points, Vec2 canvas_origin,
                                         const View& view);
// Each point as fractions of the rect (not clamped).
std::vector<Vec2> map_stroke_points(std::vector<Vec2> points, const Rect& rect);
// Item-local points (fractions of the item's rect as shown) as whole-picture coordinates.
std::vector<Vec2> points_to_picture_uv(std::vector<Vec2> points, const Item& item);

// The picture a stroke pressed at `point` goes to: the topmost in hit-test order (pinned ones
// first, later over earlier), locked ones included.
std::optional<std::uint64_t> stroke_target(const std::vector<Item>& items, const View& view,
                                           Vec2 canvas_origin, Vec2 point);

// A frame of the stroke drag: the pointer's position joins the stroke when far enough on.
void extend_stroke(std::vector<Vec2>& points, Vec2 pointer);

// The release: the mark or the Drawing item, one undo step; tiny strokes add nothing.
void finish_stroke(App& app, Vec2 canvas_origin, const std::vector<Vec2>& points,
                   std::optional<std::uint64_t> target);

}  // namespace qv
