#pragma once

// The geometry of marks: a Mark as polylines in the box it is normalised to. The hit test of
// drawings measures to these lines.

#include <vector>

#include "base/vec2.h"
#include "storage/kind.h"

namespace qv {

// The stroke width of marks at a zoom, in screen points: 5 × zoom within [1.5, 24].
float mark_stroke_width(float zoom);

// 49 points round the ellipse, the first and the last equal.
std::vector<Vec2> ellipse_points(Vec2 center, float rx, float ry);

// The mark's polylines in a box of `width` × `height` with its origin at the top-left corner,
// for stroke width `stroke` (which sizes an arrow's head). No points, or an arrow shorter than
// 0.001, give none.
std::vector<std::vector<Vec2>> mark_polylines(const Mark& mark, float width, float height, float stroke);

}  // namespace qv
