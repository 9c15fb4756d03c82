#pragma once

// Composition guides over pictures: thirds, the phi grid, the golden spiral, the diagonals
// with their reciprocals and the centre cross. Built afresh as polylines each time they show.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/rect.h"
#include "base/vec2.h"
#include "storage/item.h"

namespace qv {

struct App;
class Painter;

using GuideLine = std::vector<Vec2>;

// The English label of a guide, as the hints show it.
std::string_view guide_label(Guide guide);

// Appends the vertical and then the horizontal line at fraction `f` of the rect.
void push_guide_lines(std::vector<GuideLine>& lines, const Rect& rect, float f);
// The 17 points of one arc around `center`.
GuideLine spiral_arc_points(Vec2 center, float radius, float start, float sweep);
// Polylines in the spiral's own φ × 1 box, mapped into the rect with the orientation's mirrors;
// a portrait rect takes the spiral along its height.
std::vector<GuideLine> place_spiral_points(const std::vector<GuideLine>& box_lines, const Rect& rect,
                                           std::uint8_t orientation);
// The guide's polylines in the rect's coordinates; none for Guide::None.
std::vector<GuideLine> guide_polylines(const Rect& rect, Guide guide, std::uint8_t orientation);
// Every line dark and wide first, then every line light and thin over them.
void paint_guide(Painter& painter, const Rect& rect, Guide guide, std::uint8_t orientation);

// The selected pictures take the guide after the first one's.
void cycle_guide(App& app);
// The selected pictures take the golden spiral, turned to its next placement.
void turn_spiral(App& app);

}  // namespace qv
