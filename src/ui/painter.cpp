/*
 * Does the colour and outline arithmetic that painters need, without touching a draw list. Colours
 * are scaled in premultiplied form or divided back to straight alpha; paths are cut into dashes,
 * and polygons into triangles by clipping ears. The signed cross product carries the polygon work:
 * its sum over the outline gives the winding, against which each corner is then tested. Results
 * depend only on the arguments.
 */
#include "ui/painter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qv {

namespace {

std::uint8_t scaled(std::uint8_t channel, float f) {
  const float v = static_cast<float>(channel) * f;
  // Written so that NaN lands on 0.
  if (!(v > 0.0f)) return 0;
  // Caps before rounding, since a larger value would not fit the byte.
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(v));
}

// Twice the signed area of the triangle o, a, b. Widening before the subtraction keeps digits that
// float would lose.
double cross(Vec2 o, Vec2 a, Vec2 b) {
  return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
         (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

// Inside or on the edge of the triangle whose signed area has the sign of `orientation`.
bool in_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c, double orientation) {
  // p must lie on the same side of all three edges; multiplying by the orientation makes one test
  // serve both windings.
  return cross(a, b, p) * orientation >= 0.0 && cross(b, c, p) * orientation >= 0.0 &&
         cross(c, a, p) * orientation >= 0.0;
}

}  // namespace

PremulColor PremulColor::at(float f) const {
  // Alpha scales with the channels, as premultiplied colour requires: (100, 50, 0, 200) at 0.5 is
  // (50, 25, 0, 100).
  return {scaled(r, f), scaled(g, f), scaled(b, f), scaled(a, f)};
}

std::array<std::uint8_t, 4> straight_rgba(PremulColor color) {
  if (color.a == 0) return {0, 0, 0, 0};
  const auto back = [&](std::uint8_t c) {
    // Adding half the alpha rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. A
    // channel above its alpha would pass 255 and is capped.
    const unsigned v = (unsigned{c} * 255u + color.a / 2u) / color.a;
    return static_cast<std::uint8_t>(std::min(v, 255u));
  };
  return {back(color.r), back(color.g), back(color.b), color.a};
}

std::vector<std::vector<Vec2>> dash_path(std::span<const Vec2> points, float dash, float gap) {
  std::vector<std::vector<Vec2>> dashes;
  if (points.size() < 2) return dashes;
  // Without a usable pattern the path comes back whole; two zero lengths would keep the walk below
  // from advancing.
  if (!(dash > 0.0f && gap > 0.0f && std::isfinite(dash) && std::isfinite(gap))) {
    dashes.emplace_back(points.begin(), points.end());
    return dashes;
  }
  bool on = true;
  // Carries over from segment to segment, so the pattern runs on round corners.
  double left = dash;  // of the current dash or gap
  std::vector<Vec2> current{points[0]};
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Vec2 a = points[i - 1];
    const Vec2 b = points[i];
    const double length = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    // A non-finite segment would never be walked to its end.
    if (!(length > 0.0) || !std::isfinite(length)) continue;
    double at = 0.0;
    // Dash 4 and gap 2 on a line of length 10 give 0 to 4 and 6 to 10; the second is still open
    // here and is added after the loop.
    while (length - at > left) {
      at += left;
      const float t = static_cast<float>(at / length);
      const Vec2 q = a + (b - a) * t;
      if (on) {
        current.push_back(q);
        dashes.push_back(std::move(current));
        current.clear();
      } else {
        current.assign(1, q);
      }
      on = !on;
      left = on ? dash : gap;
    }
    left -= length - at;
    if (on) current.push_back(b);
  }
  if (on && current.size() >= 2) dashes.push_back(std::move(current));
  return dashes;
}

std::vector<std::uint32_t> triangulate_polygon(std::span<const Vec2> points) {
  std::vector<std::uint32_t> triangles;
  // Indices of the corners not yet cut off, without repeats of the previous point.
  std::vector<std::uint32_t> ring;
  ring.reserve(points.size());
  for (std::uint32_t i = 0; i < points.size(); ++i)
    if (ring.empty() || !(points[ring.back()] == points[i])) ring.push_back(i);
  while (ring.size() > 1 && points[ring.back()] == points[ring.front()])
    ring.pop_back();
  if (ring.size() < 3) return triangles;

  double area = 0.0;
  // Sums to twice the signed area; only its sign is used further on.
  for (std::size_t i = 0; i < ring.size(); ++i)
    area += cross(Vec2{}, points[ring[i]], points[ring[(i + 1) % ring.size()]]);
  if (area == 0.0 || !std::isfinite(area)) return triangles;
  const double orientation = area > 0.0 ? 1.0 : -1.0;

  triangles.reserve((ring.size() - 2) * 3);
  std::size_t misses = 0;  // vertices looked at since the last ear
  std::size_t i = 0;
  // Each pass removes a corner or counts a miss, so the loop ends.
  while (ring.size() >= 3) {
    const std::size_t n = ring.size();
    i %= n;
    const std::uint32_t ia = ring[(i + n - 1) % n];
    const std::uint32_t ib = ring[i];
    const std::uint32_t ic = ring[(i + 1) % n];
    const Vec2 a = points[ia];
    const Vec2 b = points[ib];
    const Vec2 c = points[ic];
    const double turn = cross(a, b, c) * orientation;
    if (turn == 0.0) {
      // A point on a straight edge adds nothing and may be dropped.
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
      misses = 0;
      continue;
    }
    bool ear = turn > 0.0;
    for (std::size_t j = 0; ear && j < n; ++j) {
      const std::uint32_t k = ring[j];
      if (k == ia || k == ib || k == ic) continue;
      const Vec2 p = points[k];
      // Another corner at the same position must not block the ear, though in_triangle would count
      // it as inside.
      if (p == a || p == b || p == c) continue;
      if (in_triangle(p, a, b, c, orientation)) ear = false;
    }
    if (ear) {
      triangles.insert(triangles.end(), {ia, ib, ic});
      // The next corner slides into slot i. A square 0, 1, 2, 3 gives (3, 0, 1), then (3, 1, 2).
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
      misses = 0;
      continue;
    }
    if (++misses > n) {
      // No ear left: the outline crosses itself. A fan over the rest still ends the work.
      for (std::size_t j = 1; j + 1 < n; ++j)
        triangles.insert(triangles.end(), {ring[0], ring[j], ring[j + 1]});
      break;
    }
    ++i;
  }
  return triangles;
}

}  // namespace qv
