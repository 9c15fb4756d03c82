#pragma once

// Perspective lines drawn over a picture, removing them, and the labels of measurements.

#include <cstddef>
#include <optional>
#include <string>

#include "base/rect.h"
#include "storage/item.h"
#include "ui/painter.h"

namespace qv {

struct App;

// The colour of the vanishing point with that index (by index modulo 3).
PremulColor vanishing_color(std::size_t index);

// The item's vanishing points as fans of rays over `picture` (its rect on screen), and its
// horizon within `horizon_bounds`; everything is clipped to `clip` as well.
void paint_perspective_lines(Painter& painter, const Rect& picture, const Rect& clip, const Item& item,
                             const Rect& horizon_bounds);

// Shift+J: the selected pictures lose their vanishing points, as one undo step.
void remove_perspective_lines(App& app);

// A length in units of `unit` to the nearest half when it is that close ("2½"), else to a
// tenth; "unit" without a unit.
std::string measure_label(float length, std::optional<float> unit);

}  // namespace qv
