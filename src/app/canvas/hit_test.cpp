/*
 * Decides which board item a screen point touches, by projecting each item to its screen rect and
 * testing the point there. item_at walks the paint order backwards and returns the first item that
 * accepts the point. An unpinned frame accepts it on its title strip, a Drawing near its lines,
 * and other items anywhere in their rect. The overloads taking App pass on the board's own view
 * and items.
 */
#include "app/canvas/hit_test.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/canvas/camera.h"
#include "app/canvas/marks.h"
#include "app/canvas/paint_order.h"
#include "app/shell/app.h"

namespace qv {

namespace {

float distance_to_segment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const Vec2 ap = p - a;
  // The epsilon floor keeps a segment of no length from dividing by zero: t comes out 0 and the
  // distance is taken to a.
  const float length2 = std::max(ab.x * ab.x + ab.y * ab.y, std::numeric_limits<float>::epsilon());
  const float t = std::clamp((ap.x * ab.x + ap.y * ab.y) / length2, 0.0f, 1.0f);
  const Vec2 off = p - (a + ab * t);
  return std::hypot(off.x, off.y);
}

bool near_strokes(const Mark& mark, const Rect& rect, float zoom, Vec2 p) {
  const float w = mark_stroke_width(zoom);
  // Half the stroke plus 6 points, but at least 8: a width of 2 gives 7, raised to 8, while a
  // width of 10 gives 11.
  const float reach = std::max(w / 2.0f + 6.0f, 8.0f);
  for (const std::vector<Vec2>& line : mark_polylines(mark, rect.width(), rect.height(), w)) {
    // A line of one point has no segment for the loop below, so it is tested as a dot.
    if (line.size() == 1) {
      const Vec2 off = p - (line[0] + rect.min);
      if (std::hypot(off.x, off.y) <= reach) return true;
    }
    for (std::size_t i = 1; i < line.size(); ++i)
      if (distance_to_segment(p, line[i - 1] + rect.min, line[i] + rect.min) <= reach) return true;
  }
  return false;
}

}  // namespace

bool hit_test_item(const View& view, Vec2 canvas_origin, const Item& item, Vec2 point) {
  const Rect rect = item_screen_rect(item, view, canvas_origin);
  // This comes before the stroke test, so the reach round a line ends at the item's rect.
  if (!rect.contains(point)) return false;
  if (const auto* drawing = item.kind.get<Kind::Drawing>())
    return near_strokes(drawing->mark, rect, view.zoom, point);
  return true;
}

bool hit_test_item(const App& app, Vec2 canvas_origin, const Item& item, Vec2 point) {
  return hit_test_item(app.board.view, canvas_origin, item, point);
}

bool on_frame_title_strip(const View& view, Vec2 canvas_origin, const Item& frame, Vec2 point) {
  const Rect rect = item_screen_rect(frame, view, canvas_origin);
  // The strip scales with the zoom, 34 points at 1 and 17 at 0.5, and is then cut to the frame's
  // height so that it never hangs below a low frame.
  const float strip = FRAME_TITLE_HEIGHT * view.zoom;
  const float height = rect.height();
  // A height that is not a number leaves the strip at its full height.
  const float reach = std::isnan(height) ? strip : std::min(strip, height);
  return point.x >= rect.min.x && point.x <= rect.max.x && point.y >= rect.min.y &&
         point.y <= rect.min.y + reach;
}

std::optional<std::uint64_t> item_at(const std::vector<Item>& items, const View& view, Vec2 canvas_origin,
                                     Vec2 point) {
  // The paint order is unpinned frames, other unpinned items, pinned items, each in list
  // order: walked backwards it is exactly the order of the three passes.
  const std::vector<std::size_t> order = items_in_paint_order(items);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const Item& item = items[*it];
    // A point on an unpinned frame's body does not end the walk, so it can still find something
    // painted earlier.
    const bool body_passes_through = !item.pinned && item.kind.is<Kind::Frame>();
    if (body_passes_through ? on_frame_title_strip(view, canvas_origin, item, point)
                            : hit_test_item(view, canvas_origin, item, point))
      return item.id;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> item_at(const App& app, Vec2 canvas_origin, Vec2 point) {
  return item_at(app.board.items, app.board.view, canvas_origin, point);
}

}  // namespace qv
