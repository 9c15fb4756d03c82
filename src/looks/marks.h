#pragma once

// The geometry of marks: a Mark as polylines in the box it is normalised to. The canvas, its
// hit test and exported pictures all draw from these lines, so a mark looks the same in each.

#include <array>
#include <vector>

#include "base/vec2.h"
#include "storage/kind.h"

namespace qv {

inline constexpr std::array<Color, 6> MARK_COLORS{{
    {255, 64, 64},    // red
    {255, 214, 0},    // yellow
    {0, 214, 255},    // cyan
    {60, 220, 90},    // green
    {255, 255, 255},  // white
    {20, 20, 20},     // near black
}};

inline const Color& mark_color(const Mark& mark) {
  return MARK_COLORS[mark.color % MARK_COLORS.size()];
}

// The stroke width of marks at a zoom (or an export's scale): 5 × zoom within [1.5, 24].
float mark_stroke_width(float zoom);

// 49 points round the ellipse, the first and the last equal.
std::vector<Vec2> ellipse_points(Vec2 center, float rx, float ry);

// The mark's polylines in a box of `width` × `height` with its origin at the top-left corner,
// for stroke width `stroke` (which sizes an arrow's head). No points, or an arrow shorter than
// 0.001, give none.
std::vector<std::vector<Vec2>> mark_polylines(const Mark& mark, float width, float height, float stroke);

}  // namespace qv
