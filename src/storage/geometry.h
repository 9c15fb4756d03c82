#pragma once

#include <vector>

#include "base/rect.h"
#include "base/vec2.h"
#include "storage/item.h"
#include "storage/kind.h"

namespace qv {

// The spaces involved: picture coordinates are fractions of the whole stored picture in its own
// orientation (crop, marks and vanishing points live there); item coordinates are fractions of the
// item's rectangle as displayed, after the crop, the quarter turns and then the mirror.
//
// A crop whose displayed extent is below 2^-23 either way, or is not finite, cannot be divided by:
// every mapping below then treats the item as showing the whole picture, so no result turns NaN.

// Whether the crop can be divided by (the mappings below stand in the whole picture when not):
// marks, vanishing points and new crops need it to map back to the picture.
bool has_visible_crop(const Item& item);

Vec2 picture_to_item_uv(const Item& item, Vec2 picture_point);
Vec2 item_to_picture_uv(const Item& item, Vec2 item_point);

// The crop as displayed (turned and mirrored), ordered: X0, Y0, X1, Y1 in fractions of the whole
// picture as it would be displayed.
Rect4 visible_crop_rect(const Item& item);

// Gives the item `new_size` and trims its crop about its centre so the picture keeps its
// proportions. The crop is left alone when either size is not positive.
void crop_to_item_aspect(Item& item, Vec2 new_size);

// Interpolates the crop corners as stored over the item's screen rectangle; points outside the
// rectangle extrapolate.
Vec2 screen_to_picture_uv(const Item& item, const Rect& rect, Vec2 screen_point);

Mark mark_to_item_space(const Item& item, const Mark& mark);

// The part of the polygon inside the rectangle (edges count as inside).
std::vector<Vec2> clip_polygon_to_rect(const std::vector<Vec2>& points, const Rect& rect);

}  // namespace qv
