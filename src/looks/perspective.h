#pragma once

// The lines of a picture's vanishing points: a fan of rays from each point across the
// picture, and a horizon through the first two. Shared by the canvas and exported pictures.

#include <cstddef>
#include <optional>
#include <vector>

#include "base/rect.h"
#include "base/vec2.h"

namespace qv {

struct Segment {
  Vec2 a;
  Vec2 b;
  friend bool operator==(const Segment&, const Segment&) = default;
};

struct PerspectiveRay {
  Segment segment;
  std::size_t point = 0;  // index of its vanishing point
};

struct PerspectiveRays {
  std::vector<PerspectiveRay> rays;  // in point order, then angle order
  std::optional<Segment> horizon;
};

// The part of the segment inside the rectangle (Liang–Barsky; edges count as inside), or none.
std::optional<Segment> clip_segment(Segment segment, const Rect& rect);

// The vanishing points are in the rectangle's coordinates; rays are clipped to `picture`, the
// horizon to `horizon_bounds`.
PerspectiveRays perspective_rays(const Rect& picture, const std::vector<Vec2>& points,
                                 const Rect& horizon_bounds);

}  // namespace qv
