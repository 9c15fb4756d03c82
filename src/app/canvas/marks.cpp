/*
 * Turns a mark's normalised points into screen lines and strokes them in two passes, halo and
 * colour. The preview normalises its raw screen points and goes through the same drawing, so both
 * share one path.
 */
#include "app/canvas/marks.h"

#include <vector>

namespace qv {

void mark_shapes(Painter& painter, const Rect& rect, const Mark& mark, float zoom, float alpha) {
  const float w = mark_stroke_width(zoom);
  std::vector<std::vector<Vec2>> lines = mark_polylines(mark, rect.width(), rect.height(), w);
  // The lines come relative to the rect's corner, so they are moved to its place on screen.
  for (auto& line : lines)
    for (Vec2& p : line)
      p = p + rect.min;
  const Color& rgb = mark_color(mark);
  const PremulColor color = PremulColor::opaque(rgb[0], rgb[1], rgb[2]).at(alpha);
  const PremulColor halo = PremulColor{0, 0, 0, 110}.at(alpha);
  const auto pass = [&](PremulColor c, float width) {
    // A transparent colour draws nothing.
    if (c.transparent()) return;
    for (const auto& line : lines) {
      painter.polyline(line, c, width);
      painter.fill_circle(line.front(), width / 2.0f, c);
      painter.fill_circle(line.back(), width / 2.0f, c);
    }
  };
  // The halo pass covers all lines before any colour, so one line's halo cannot darken another.
  // The extra 2.5 leaves a rim of 1.25 points on either side.
  pass(halo, w + 2.5f);
  pass(color, w);
}

void preview_mark_shapes(Painter& painter, const Rect& rect, MarkShape shape, std::uint8_t color,
                         std::span<const Vec2> points, float zoom) {
  // A single point is enough for a pen only.
  if (points.empty() || (shape != MarkShape::Pen && points.size() < 2)) return;
  const Vec2 size = rect.size();
  const auto normalised = [&](Vec2 p) {
    // A rect with no extent maps every point to its corner.
    return Vec2{size.x > 0.0f ? (p.x - rect.min.x) / size.x : 0.0f,
                size.y > 0.0f ? (p.y - rect.min.y) / size.y : 0.0f};
  };
  Mark mark{shape, {}, color};
  if (shape == MarkShape::Pen) {
    for (const Vec2 p : points)
      mark.points.push_back(normalised(p));
  } else {
    mark.points = {normalised(points.front()), normalised(points.back())};
  }
  mark_shapes(painter, rect, mark, zoom, 1.0f);
}

}  // namespace qv
