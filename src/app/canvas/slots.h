#pragma once

// Empty image slots: a faint card with a dashed border, a picture icon and the slot's label,
// lit in the accent colour while a drop or a dragged picture would fill it.

#include <string>

#include "base/rect.h"
#include "ui/painter.h"

namespace qv {

// The icon's side for a slot drawn `rect` big.
float slot_icon_side(const Rect& rect);

void paint_slot(Painter& painter, const Rect& rect, const std::string& label, float zoom, float alpha,
                bool highlighted, bool editing);

}  // namespace qv
