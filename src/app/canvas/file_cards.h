#pragma once

// File, folder and link cards: a badge or thumbnail, a title and a second line; a link to a
// video site is a video tile with a play sign.

#include <optional>

#include "app/pictures/texture_access.h"
#include "base/rect.h"
#include "looks/cards.h"
#include "ui/painter.h"

namespace qv {

inline constexpr PremulColor CARD_BODY = PremulColor::opaque(38, 40, 45);

// The badge text's size for a badge `width` wide at scale k.
float card_badge_text_size(float k, float width, std::size_t characters);

// Whether a video link drawn `rect` big is a tile (else an ordinary card).
bool is_video_tile(const Rect& rect, bool video_link);

void paint_file_card(Painter& painter, const Rect& rect, const FileCardLook& look, float alpha,
                     const std::optional<TextureView>& thumbnail, bool video_link);

}  // namespace qv
