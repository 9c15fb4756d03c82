#pragma once

// The colour picker: the colour under the pointer from a picture's own pixels (never the study
// view on screen) or a palette's swatch, its readout beside the pointer, and a click that
// copies it as hex.

#include <optional>
#include <string>
#include <vector>

#include "base/rect.h"
#include "base/vec2.h"
#include "codec/picture.h"
#include "storage/item.h"
#include "storage/kind.h"

namespace qv {

struct App;
class Painter;

// I: the picker on or off, with its hint.
void toggle_color_picker(App& app);

// The colour under the pointer: while the focus view is open, of the topmost of its pictures
// whose shown rect and cell hold the pointer; else of the topmost item. None over nothing or
// while it cannot tell.
std::optional<Color> pick_color(const App& app, const Rect& canvas, Vec2 pointer);
// The colour of the item drawn in `rect` at the pointer: a palette's swatch, or a picture's
// picking copy through its mirror, quarter turns and crop.
std::optional<Color> read_pixel(const App& app, const Item& item, const Rect& rect, Vec2 pointer);
// The same for a picture whose picking copy is `pixels`.
Color picture_pixel(const Picture& pixels, const Item& item, const Rect& rect, Vec2 pointer);
// The swatch under the pointer of a palette drawn in `rect`: columns when the rect is at least
// as wide as high, else rows.
std::optional<Color> swatch_color(const std::vector<Color>& colors, const Rect& rect, Vec2 pointer);

// Hue in degrees, saturation and value in percent, and CIE L*.
struct ColorReading {
  float hue = 0.0f;
  float saturation = 0.0f;
  float value = 0.0f;
  float lstar = 0.0f;
};
ColorReading read_color(Color color);
// "#RRGGBB" in upper-case hex.
std::string color_hex(Color color);
// The three lines of the readout.
std::string readout_text(Color color);
// The text block's top-left corner: below right of the pointer, flipped left or up where the
// block would pass the canvas's right or bottom edge. `block` is the text's size.
Vec2 readout_corner(const Rect& canvas, Vec2 pointer, Vec2 block);

void show_color_readout(const App& app, Painter& painter, const Rect& canvas, Vec2 pointer);

// A primary press with the picker on: true when a colour was picked (the press is then used
// up), whether or not the clipboard took it.
bool copy_picked_color(App& app, const Rect& canvas, Vec2 pointer);

}  // namespace qv
