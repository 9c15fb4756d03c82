/*
 * Computes perspective guide lines: rays from each vanishing point across the picture, and a
 * horizon through the first two points. Both are made as segments long enough to cross their
 * rectangle and then cut by clip_segment, rays to the picture and the horizon to its own bounds.
 */
#include "looks/perspective.h"

#include <cmath>
#include <numbers>

namespace qv {

namespace {

constexpr double PI = std::numbers::pi;

double length(double x, double y) {
  return std::sqrt(x * x + y * y);
}

}  // namespace

std::optional<Segment> clip_segment(Segment segment, const Rect& rect) {
  for (float v : {segment.a.x, segment.a.y, segment.b.x, segment.b.y})
    if (!std::isfinite(v)) return std::nullopt;
  const float dx = segment.b.x - segment.a.x, dy = segment.b.y - segment.a.y;
  // Each edge i keeps the part of the segment where p[i] * t <= q[i]. From (-10, 5) to (10, 5) in
  // a rectangle from 0 to 10, the left edge gives t = -10 / -20 = 0.5, so the result starts at x =
  // 0.
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {segment.a.x - rect.min.x, rect.max.x - segment.a.x, segment.a.y - rect.min.y,
                      rect.max.y - segment.a.y};
  float t0 = 0.0f, t1 = 1.0f;
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: the segment is wholly outside it, or the edge sets no limit.
    if (p[i] == 0.0f) {
      if (q[i] < 0.0f) return std::nullopt;
      continue;
    }
    const float r = q[i] / p[i];
    if (p[i] < 0.0f) {
      if (r > t0) t0 = r;
    } else if (r < t1) {
      t1 = r;
    }
  }
  if (!(t0 <= t1)) return std::nullopt;
  return Segment{{segment.a.x + dx * t0, segment.a.y + dy * t0},
                 {segment.a.x + dx * t1, segment.a.y + dy * t1}};
}

PerspectiveRays perspective_rays(const Rect& picture, const std::vector<Vec2>& points,
                                 const Rect& horizon_bounds) {
  PerspectiveRays out;
  if (points.empty()) return out;
  const Vec2 c = picture.center();
  const double w = picture.width(), h = picture.height();
  const Vec2 corners[4] = {
      picture.min, {picture.max.x, picture.min.y}, picture.max, {picture.min.x, picture.max.y}};
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Vec2 p = points[i];
    std::vector<double> angles;
    if (picture.contains(p)) {
      // A point inside the picture sends 16 rays all round, 22.5° apart.
      for (int k = 0; k < 16; ++k)
        angles.push_back(k * PI / 8.0);
    } else {
      const double base = std::atan2(c.y - p.y, c.x - p.x);
      double lo = 0.0, hi = 0.0;
      for (int k = 0; k < 4; ++k) {
        // Angles are taken relative to the picture's centre and wrapped to -PI..PI, or the jump in
        // atan2 would spoil lo and hi: base 3.1 and corner -3.1 differ by 0.083, not -6.2.
        double rel = std::fmod(std::atan2(corners[k].y - p.y, corners[k].x - p.x) - base + PI, 2.0 * PI);
        if (rel < 0.0) rel += 2.0 * PI;
        rel -= PI;
        if (k == 0 || rel < lo) lo = rel;
        if (k == 0 || rel > hi) hi = rel;
      }
      // Each ray takes the middle of one of 11 equal slices, so none runs along the outermost
      // corners.
      for (int k = 0; k < 11; ++k)
        angles.push_back(base + lo + (hi - lo) * (k + 0.5) / 11.0);
    }
    const double reach = 2.0 * length(p.x - c.x, p.y - c.y) + 2.0 * length(w, h);
    for (double angle : angles) {
      const Vec2 end{static_cast<float>(p.x + reach * std::cos(angle)),
                     static_cast<float>(p.y + reach * std::sin(angle))};
      if (auto clipped = clip_segment({p, end}, picture)) out.rays.push_back({*clipped, i});
    }
  }
  const Vec2 p0 = points[0];
  // A single point gets a level horizon; only the direction of the made-up second point matters.
  const Vec2 p1 = points.size() > 1 ? points[1] : Vec2{p0.x + 100.0f, p0.y};
  double ux = p1.x - p0.x, uy = p1.y - p0.y;
  if (const double len = length(ux, uy); len > 0.0) {
    ux /= len;
    uy /= len;
  }
  const Vec2 b = horizon_bounds.center();
  const double reach =
      2.0 * length(p0.x - b.x, p0.y - b.y) + 4.0 * length(horizon_bounds.width(), horizon_bounds.height());
  const double dx = ux * reach, dy = uy * reach;
  // Two coinciding points leave the direction at zero, so there are rays but no horizon.
  if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0.0 && dy == 0.0)) return out;
  const Segment line{{static_cast<float>(p0.x - dx), static_cast<float>(p0.y - dy)},
                     {static_cast<float>(p0.x + dx), static_cast<float>(p0.y + dy)}};
  out.horizon = clip_segment(line, horizon_bounds);
  return out;
}

}  // namespace qv
