#pragma once

// Small vector icons for item badges. The toolkit's characters are 16 bits wide here, so the
// lock and pin pictographs cannot come from a font; they are drawn as shapes instead.

#include <cstdint>

#include "base/rect.h"
#include "base/vec2.h"
#include "ui/painter.h"

namespace qv {

enum class BadgeKind : std::uint8_t { Lock, Pin };

// The icon centred on `center`, sized for a badge disc of `radius` (10 on the board).
void paint_badge_icon(Painter& painter, BadgeKind kind, Vec2 center, float radius, PremulColor color);

// The part of a picture of `picture` pixels that covers a box of `box` points, centred, its
// overflow cropped equally on both sides, as texture coordinates (left, top, right, bottom).
// Sizes under 1 count as 1.
Rect cover_uvs(Vec2 picture, Vec2 box);

}  // namespace qv
