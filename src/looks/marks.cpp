/*
 * Builds the lines of a mark by scaling its normalised points to the target box and shaping them
 * there. Pen marks use all their points, the other shapes only the first and the last.
 */
#include "looks/marks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

float mark_stroke_width(float zoom) {
  return std::clamp(5.0f * zoom, 1.5f, 24.0f);
}

std::vector<Vec2> ellipse_points(Vec2 center, float rx, float ry) {
  std::vector<Vec2> points;
  points.reserve(49);
  // Counting to 48 inclusive takes 48 steps of 7.5° and brings the line back round to its start.
  for (int i = 0; i <= 48; ++i) {
    const float phi = static_cast<float>(i) / 48.0f * 2.0f * std::numbers::pi_v<float>;
    points.push_back({center.x + rx * std::cos(phi), center.y + ry * std::sin(phi)});
  }
  return points;
}

std::vector<std::vector<Vec2>> mark_polylines(const Mark& mark, float width, float height, float stroke) {
  if (mark.points.empty()) return {};
  const auto scaled = [&](Vec2 p) { return Vec2{p.x * width, p.y * height}; };
  const Vec2 a = scaled(mark.points.front());
  const Vec2 b = scaled(mark.points.back());
  switch (mark.shape) {
    case MarkShape::Pen: {
      std::vector<Vec2> line;
      line.reserve(mark.points.size());
      for (Vec2 p : mark.points)
        line.push_back(scaled(p));
      return {std::move(line)};
    }
    case MarkShape::Arrow: {
      const Vec2 d = b - a;
      const float length = std::hypot(d.x, d.y);
      // Written as a negation so that a NaN length is rejected too.
      if (!(length >= 0.001f)) return {};
      const float theta = std::atan2(d.y, d.x);
      // At length 100 and stroke 5 the head is 20 long; at length 20 the 0.6 limit cuts it to 12,
      // so it never outgrows the shaft.
      const float head = std::min(0.6f * length, std::max(4.0f * stroke, 10.0f));
      const auto barb = [&](float angle) { return b - Vec2{std::cos(angle), std::sin(angle)} * head; };
      return {{a, b}, {barb(theta + 0.45f), b, barb(theta - 0.45f)}};
    }
    case MarkShape::Circle:
      return {ellipse_points((a + b) * 0.5f, std::abs(b.x - a.x) / 2.0f, std::abs(b.y - a.y) / 2.0f)};
    case MarkShape::Box:
      return {{a, {b.x, a.y}, b, {a.x, b.y}, a}};
  }
  return {};
}

}  // namespace qv
