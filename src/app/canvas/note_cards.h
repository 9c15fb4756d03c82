#pragma once

// Notes, frames and palettes: the kinds drawn from their own data, without pictures.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/canvas/item_paint.h"
#include "filters/filters.h"
#include "storage/kind.h"
#include "ui/painter.h"

namespace qv {

inline constexpr float NOTE_FONT_SIZE = 18.0f;  // board units
inline constexpr float NOTE_INSET = 12.0f;

// A note's text broken into lines at board scale, and the height it wants. Drawn lines are
// these lines at any zoom, so what is measured is what shows.
struct NoteLayout {
  std::uint64_t id = 0;  // the note, text and width it was made for
  std::string text;
  float width = 0.0f;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> lines;  // offset and length in `text`
  float height = 0.0f;                                         // wanted item height
};

// Layouts at the notes' places in the item list, made again only when a note's text or width
// changes or another item takes its place. Every note is checked every frame, so this is a flat
// list rather than a map.
using NoteLayouts = std::vector<NoteLayout>;

NoteLayout measure_note(Painter& painter, const std::string& text, float width);
const NoteLayout& note_layout(NoteLayouts& layouts, Painter& painter, std::size_t index, std::uint64_t id,
                              const std::string& text, float width);

void paint_note(Painter& painter, const ItemPaint& p, const NoteLayout& layout);
void paint_frame_card(Painter& painter, const ItemPaint& p);

// The whole-board modes a palette follows.
struct PaletteModes {
  std::optional<ColorBlind> color_blind;
  BoardValues board_values = BoardValues::InColor;
};

// A colour as the palette shows it under the board's modes.
Color shown_swatch_color(const PaletteModes& modes, Color color);
// CIE L* of an sRGB colour.
float lightness(Color color);
// "#RRGGBB\nL* n".
std::string swatch_label(Color color);
void paint_palette_card(Painter& painter, const ItemPaint& p, const PaletteModes& modes);

}  // namespace qv
