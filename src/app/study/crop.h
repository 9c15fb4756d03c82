#pragma once

// Cropping a picture card on the board: crop mode for one picture, the dragged box that
// becomes its crop, and resetting crops. The crop is kept as fractions of the stored picture.

#include <optional>

#include "base/rect.h"
#include "base/vec2.h"
#include "storage/item.h"

namespace qv {

struct App;

// A drag smaller than this both ways is a click; a crop smaller than this either way is none.
inline constexpr float MIN_CROP_DRAG = 4.0f;

// Ends crop mode, or starts it on the one selected unlocked, unpinned picture.
void toggle_crop_mode(App& app);
// The selected cropped pictures show their whole picture again around the part that was shown.
void reset_crop(App& app, Vec2 canvas_origin);
// The screen rect that the card's whole picture covers.
Rect uncropped_rect(const App& app, Vec2 canvas_origin, const Item& item);

// What a box dragged over a card makes: the new crop and the card's new screen rect.
struct CropChange {
  Rect4 crop{};
  Rect shown;
};
// The box is clipped to the whole picture (`whole`); none when less than 4 × 4 points remain.
std::optional<CropChange> crop_from_box(const Item& item, const Rect& whole, const Rect& box);

// The release of a crop drag that started at `start`; `pointer` is none when unknown.
void finish_crop_drag(App& app, Vec2 canvas_origin, Vec2 start, std::optional<Vec2> pointer);

}  // namespace qv
