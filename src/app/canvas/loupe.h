#pragma once

// The magnifier: while Z is held, a disc round the pointer shows the pictures under it
// enlarged, drawn again from their own textures, with a ring and the magnification below.

#include <optional>
#include <string>
#include <vector>

#include "app/shell/frame_input.h"
#include "base/rect.h"
#include "base/vec2.h"
#include "storage/item.h"
#include "ui/painter.h"

namespace qv {

struct App;
class TextureSource;

inline constexpr float LOUPE_RADIUS = 120.0f;

// The disc's outline: 72 points round `center`, starting to the right.
std::vector<Vec2> loupe_outline(Vec2 center);
// The screen square the disc shows, enlarged `zoom` times.
Rect loupe_source_square(Vec2 center, float zoom);
// "3.0×".
std::string loupe_label(float zoom);

// One picture in the disc: the outline clipped to its magnified rect, each point with the
// picture coordinate it shows. Empty when fewer than 3 points remain.
std::vector<MeshVertex> loupe_picture_mesh(const Item& item, const Rect& shown, Vec2 center, float zoom,
                                           const std::vector<Vec2>& outline);

// Paints the magnifier at `center` over the pictures of the board.
void paint_loupe(App& app, Painter& painter, TextureSource& textures, Vec2 canvas_origin, Vec2 center);

// The host's step: shown while Z is held over the canvas and no field has the keyboard; the
// pointer is hidden and the next frame comes at once.
void show_magnifier(App& app, const FrameInput& input, const Rect& canvas);

}  // namespace qv
