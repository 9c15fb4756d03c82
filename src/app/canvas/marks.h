#pragma once

// Marks on the canvas: the lines of looks/marks.h drawn with a dark halo so they read on any
// picture.

#include "base/rect.h"
#include "looks/marks.h"
#include "storage/kind.h"
#include "ui/painter.h"

namespace qv {

// Draws the mark over `rect` (its points normalised to it) at the zoom and item alpha: every
// line's halo first, then every line in its colour, each line capped by discs at both ends.
void mark_shapes(Painter& painter, const Rect& rect, const Mark& mark, float zoom, float alpha);

}  // namespace qv
