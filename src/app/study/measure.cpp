// Perspective lines over a picture, removing them, and measurement labels.

#include "app/study/measure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "app/canvas/canvas.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "i18n/i18n.h"
#include "looks/perspective.h"
#include "storage/geometry.h"

namespace qv {

namespace {

// Rects that don't meet give an empty one, never a negative size: spans 0..10 and 20..30 become
// 20..20.
Rect intersect(const Rect& a, const Rect& b) {
  const Vec2 lo{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)};
  const Vec2 hi{std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)};
  return {lo, {std::max(lo.x, hi.x), std::max(lo.y, hi.y)}};
}

// The whole part of a float, kept within the 32-bit signed range (NaN gives 0).
std::int32_t saturating_whole(float value) {
  // Only NaN differs from itself.
  if (!(value == value)) return 0;
  // As a float this limit rounds up to 2^31, so the comparison catches whatever is too large;
  // converting such a value would be undefined behaviour.
  if (value >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace

PremulColor vanishing_color(std::size_t index) {
  static constexpr PremulColor colours[3] = {PremulColor::opaque(255, 150, 60),
                                             PremulColor::opaque(80, 200, 255),
                                             PremulColor::opaque(235, 105, 235)};
  return colours[index % 3];
}

void paint_perspective_lines(Painter& painter, const Rect& picture, const Rect& clip, const Item& item,
                             const Rect& horizon_bounds) {
  if (item.vanishing.empty()) return;
  std::vector<Vec2> points;
  points.reserve(item.vanishing.size());
  for (Vec2 v : item.vanishing) {
    const Vec2 uv = picture_to_item_uv(item, v);
    // The points keep the order of item.vanishing, so the index a ray carries picks the colour of
    // its own vanishing point.
    points.push_back(picture.min + Vec2{uv.x * picture.width(), uv.y * picture.height()});
  }
  const PerspectiveRays lines = perspective_rays(picture, points, horizon_bounds);
  // The rays stay within the picture, while the horizon below gets a clip of its own and may run
  // past the picture's edges. Each clip is popped before the next is pushed or the function
  // returns.
  painter.push_clip(intersect(picture, clip));
  for (const PerspectiveRay& ray : lines.rays) {
    painter.line(ray.segment.a, ray.segment.b, PremulColor{0, 0, 0, 80}, 2.5f);
    painter.line(ray.segment.a, ray.segment.b, vanishing_color(ray.point), 1.2f);
  }
  painter.pop_clip();
  if (!lines.horizon) return;
  painter.push_clip(intersect(horizon_bounds, clip));
  painter.line(lines.horizon->a, lines.horizon->b, PremulColor{0, 0, 0, 120}, 4.0f);
  painter.line(lines.horizon->a, lines.horizon->b, ACCENT, 2.0f);
  painter.pop_clip();
}

void remove_perspective_lines(App& app) {
  std::vector<Item>& items = app.board.items;
  const auto selected_with_points = [&](const Item& item) {
    return app.editing.selection.contains(item.id) && !item.vanishing.empty();
  };
  // With no points to remove, this leaves before an undo step is pushed or the board is stamped.
  if (std::none_of(items.begin(), items.end(), selected_with_points)) return;
  push_undo(app);
  for (Item& item : items)
    if (app.editing.selection.contains(item.id)) item.vanishing.clear();
  stamp_change(app);
  app.show_hint(std::string(tr("Perspective lines removed")));
}

std::string measure_label(float length, std::optional<float> unit) {
  // Written as a negated comparison so that NaN is refused along with zero and negative units.
  if (!unit || !(*unit > 0.0f)) return std::string(tr("unit"));
  const float r = length / *unit;
  // Doubling, rounding and halving finds the nearest half. A ratio of 2.47 gives 2.5, is 0.03 away
  // and reads "2½"; 2.3 also gives 2.5 but is 0.2 away, so it falls through to "2.3".
  const float h = std::round(2.0f * r) / 2.0f;
  if (std::fabs(r - h) < 0.04f) {
    const std::int32_t w = saturating_whole(h);
    // The rounded value exceeds its whole part only when it ends in a half. A whole part of 0 is
    // left out, so 0.48 reads "½" and not "0½".
    if (h > static_cast<float>(w)) return w == 0 ? std::string("\u00bd") : std::to_string(w) + "\u00bd";
    return std::to_string(w);
  }
  // The largest float has 39 digits before the point, so 64 bytes hold the text with room to
  // spare.
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(r));
  return text;
}

}  // namespace qv
