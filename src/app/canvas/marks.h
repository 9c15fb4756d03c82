#pragma once

// The geometry of marks: a Mark as polylines in the box it is normalised to. The hit test of
// drawings measures to these lines, and the canvas draws them with a dark halo so they read on
// any picture.

#include <array>
#include <vector>

#include "base/rect.h"
#include "base/vec2.h"
#include "storage/kind.h"
#include "ui/painter.h"

namespace qv {

inline constexpr std::array<Color, 6> MARK_COLORS{{
    {255, 64, 64},    // red
    {255, 214, 0},    // yellow
    {0, 214, 255},    // cyan
    {60, 220, 90},    // green
    {255, 255, 255},  // white
    {20, 20, 20},     // near black
}};

// The stroke width of marks at a zoom, in screen points: 5 × zoom within [1.5, 24].
float mark_stroke_width(float zoom);

// 49 points round the ellipse, the first and the last equal.
std::vector<Vec2> ellipse_points(Vec2 center, float rx, float ry);

// The mark's polylines in a box of `width` × `height` with its origin at the top-left corner,
// for stroke width `stroke` (which sizes an arrow's head). No points, or an arrow shorter than
// 0.001, give none.
std::vector<std::vector<Vec2>> mark_polylines(const Mark& mark, float width, float height, float stroke);

// Draws the mark over `rect` (its points normalised to it) at the zoom and item alpha: every
// line's halo first, then every line in its colour, each line capped by discs at both ends.
void mark_shapes(Painter& painter, const Rect& rect, const Mark& mark, float zoom, float alpha);

}  // namespace qv
