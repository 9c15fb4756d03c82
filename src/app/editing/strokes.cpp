/*
 * Turns a pointer drag into either a mark on a picture or a freestanding drawing item. While the
 * drag runs, extend_stroke thins the points in screen space; on release, finish_stroke chooses the
 * path by whether a target id is present. A mark's points go from screen to fractions of the
 * item's rect, then to picture coordinates. A drawing's go from screen to board, then to fractions
 * of its own padded box. Both paths test the stroke's size and finiteness before push_undo, so a
 * refused stroke leaves no undo step.
 */
#include "app/editing/strokes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/canvas/canvas.h"
#include "app/editing/adding.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "storage/geometry.h"

namespace qv {

namespace {

// Needs at least one point, since front() on an empty vector is undefined; finish_stroke returns
// early on an empty stroke.
Rect bounds_of(const std::vector<Vec2>& points) {
  Rect r{points.front(), points.front()};
  for (const Vec2 p : points) {
    r.min = {std::min(r.min.x, p.x), std::min(r.min.y, p.y)};
    r.max = {std::max(r.max.x, p.x), std::max(r.max.y, p.y)};
  }
  return r;
}

// The longer side decides: a level line of 30 by 0 passes, a dab of 3 by 3 does not.
bool too_small(const std::vector<Vec2>& points) {
  const Rect b = bounds_of(points);
  // Written so that NaN sides also count as too small.
  return !(std::max(b.width(), b.height()) >= MIN_STROKE_SIZE);
}

// The bounding box cannot stand in for this test: std::min and std::max keep their first argument
// when the second is NaN, so a NaN in a later point leaves the box finite.
bool all_finite(const std::vector<Vec2>& points) {
  return std::all_of(points.begin(), points.end(),
                     [](Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// Every point for a pen, the first and the last for the other shapes.
std::vector<Vec2> kept_points(const std::vector<Vec2>& points, MarkShape shape) {
  if (shape == MarkShape::Pen) return points;
  return {points.front(), points.back()};
}

std::vector<Item>::iterator find_in(std::vector<Item>& items, std::uint64_t id) {
  return std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.id == id; });
}

void finish_mark(App& app, Vec2 origin, const std::vector<Vec2>& points, std::uint64_t target) {
  auto it = find_in(app.board.items, target);
  if (it == app.board.items.end()) return;
  const Rect r = item_screen_rect(*it, app.board.view, origin);
  // A rect without area must stop here, because map_stroke_points divides by its width and height.
  if (!has_area(r) || !has_visible_crop(*it) || too_small(points)) return;
  const MarkShape shape = app.canvas_state.draw_tool;
  std::vector<Vec2> local = map_stroke_points(kept_points(points, shape), r);
  if (!all_finite(local)) return;
  push_undo(app);
  // Looked up again by id because push_undo is handed the whole App, and nothing here promises
  // that the earlier iterator outlives it.
  it = find_in(app.board.items, target);
  if (it == app.board.items.end()) {
    stamp_change(app);
    return;
  }
  it->marks.push_back(Mark{shape, points_to_picture_uv(std::move(local), *it), app.canvas_state.draw_color});
  stamp_change(app);
}

void finish_drawing(App& app, Vec2 origin, const std::vector<Vec2>& points) {
  // Measured on the screen points, before the change to board units, so the smallest accepted
  // stroke looks the same at any zoom.
  if (points.size() == 1 || too_small(points)) return;
  const MarkShape shape = app.canvas_state.draw_tool;
  const std::vector<Vec2> board_points =
      kept_points(stroke_points_to_board(points, origin, app.board.view), shape);
  Rect box = bounds_of(board_points);
  // The margin also gives a perfectly level or upright line a box with area to divide by. A line
  // from (100, 100) to (200, 100) gets the box (80, 80) to (220, 120), and its first point is
  // stored as about (0.14, 0.5).
  box.min = box.min - Vec2{DRAWING_MARGIN, DRAWING_MARGIN};
  box.max = box.max + Vec2{DRAWING_MARGIN, DRAWING_MARGIN};
  if (!has_area(box) || !all_finite(board_points)) return;
  std::vector<Vec2> mark_points = map_stroke_points(board_points, box);
  push_undo(app);
  Item drawing = new_item(app.board.next_id++);
  drawing.pos = box.min;
  drawing.size = box.size();
  drawing.kind = Kind::Drawing{Mark{shape, std::move(mark_points), app.canvas_state.draw_color}};
  app.board.items.push_back(std::move(drawing));
  stamp_change(app);
}

}  // namespace

std::vector<Vec2> stroke_points_to_board(const std::vector<Vec2>& points, Vec2 canvas_origin,
                                         const View& view) {
  std::vector<Vec2> board_points;
  board_points.reserve(points.size());
  for (const Vec2 p : points)
    board_points.push_back(screen_to_board(view, canvas_origin, p));
  return board_points;
}

// The rect must have area. With a rect from (100, 50) to (300, 150), the point (150, 100) becomes
// (0.25, 0.5); points outside the rect fall below 0 or above 1.
std::vector<Vec2> map_stroke_points(std::vector<Vec2> points, const Rect& rect) {
  const Vec2 size = rect.size();
  for (Vec2& p : points)
    p = {(p.x - rect.min.x) / size.x, (p.y - rect.min.y) / size.y};
  return points;
}

std::vector<Vec2> points_to_picture_uv(std::vector<Vec2> points, const Item& item) {
  for (Vec2& p : points)
    p = item_to_picture_uv(item, p);
  return points;
}

std::optional<std::uint64_t> stroke_target(const std::vector<Item>& items, const View& view,
                                           Vec2 canvas_origin, Vec2 point) {
  // Walks the list backwards so that later items win. Items of other kinds are passed over, so one
  // lying on top does not hide a picture from the stroke.
  const auto topmost = [&](bool pinned) -> std::optional<std::uint64_t> {
    for (auto it = items.rbegin(); it != items.rend(); ++it)
      if (it->kind.is<Kind::Image>() && it->pinned.has_value() == pinned &&
          item_screen_rect(*it, view, canvas_origin).contains(point))
        return it->id;
    return std::nullopt;
  };
  if (const auto pinned = topmost(true)) return pinned;
  return topmost(false);
}

// The distance is taken from the last kept point, not the last pointer position, so slow drags
// still add up: in steps of 1 along a line, the third step is kept, as 3 reaches 2.5.
void extend_stroke(std::vector<Vec2>& points, Vec2 pointer) {
  if (points.empty() ||
      std::hypot(pointer.x - points.back().x, pointer.y - points.back().y) >= STROKE_POINT_SPACING)
    points.push_back(pointer);
}

void finish_stroke(App& app, Vec2 canvas_origin, const std::vector<Vec2>& points,
                   std::optional<std::uint64_t> target) {
  if (points.empty()) return;
  // A target whose item is gone by now adds nothing; it does not fall back to a drawing.
  if (target) {
    finish_mark(app, canvas_origin, points, *target);
  } else {
    finish_drawing(app, canvas_origin, points);
  }
}

}  // namespace qv
