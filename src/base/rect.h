/*
 * Corner arithmetic on two points, which are never put in order: sizes and tests hold only if min
 * is not above max on either axis.
 */
#pragma once

#include "base/vec2.h"

namespace qv {

// An axis-aligned rectangle by its corners, in board units or screen points.
struct Rect {
  Vec2 min;
  Vec2 max;

  static constexpr Rect from_min_size(Vec2 min, Vec2 size) { return {min, min + size}; }
  constexpr Vec2 size() const { return max - min; }
  constexpr float width() const { return max.x - min.x; }
  constexpr float height() const { return max.y - min.y; }
  constexpr Vec2 center() const { return (min + max) * 0.5f; }
  constexpr bool contains(Vec2 p) const {
    return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y;
  }
  // Edges count, as in contains: x ranges 0 to 10 and 10 to 20 meet.
  constexpr bool intersects(const Rect& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
  }
  friend constexpr bool operator==(const Rect& a, const Rect& b) { return a.min == b.min && a.max == b.max; }
};

}  // namespace qv
