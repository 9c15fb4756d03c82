#pragma once

// Marks on the canvas: the lines of looks/marks.h drawn with a dark halo so they read on any
// picture.

#include <cstdint>
#include <span>

#include "base/rect.h"
#include "looks/marks.h"
#include "storage/kind.h"
#include "ui/painter.h"

namespace qv {

// Draws the mark over `rect` (its points normalised to it) at the zoom and item alpha: every
// line's halo first, then every line in its colour, each line capped by discs at both ends.
void mark_shapes(Painter& painter, const Rect& rect, const Mark& mark, float zoom, float alpha);

// The mark being drawn from its screen points, normalised to `rect` as it will be stored: every
// point for a pen, the first and the last for the other shapes (which need two).
void preview_mark_shapes(Painter& painter, const Rect& rect, MarkShape shape, std::uint8_t color,
                         std::span<const Vec2> points, float zoom);

}  // namespace qv
