#pragma once

// Text in exported pictures: one line of glyphs of the embedded Open Sans Light placed by
// advances and legacy pair kerning, its two shortening rules, and drawing by coverage.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/vec2.h"
#include "codec/picture.h"
#include "storage/kind.h"

namespace qv {

// A parsed face with its own FreeType library: one per rendering, so renderings on several
// threads share nothing.
class Font {
 public:
  // The embedded face; it always parses (a failure ends the program).
  static Font embedded();
  Font(Font&&) noexcept;
  Font& operator=(Font&&) noexcept;
  ~Font();

  int units_per_em() const;
  int ascender() const;                                        // font units
  int descender() const;                                       // font units, negative
  std::uint16_t glyph(char32_t code_point) const;              // 0 when the face has none
  int advance(std::uint16_t glyph) const;                      // font units
  int kerning(std::uint16_t left, std::uint16_t right) const;  // font units, 0 without a pair

  struct Face;
  Face& face() const { return *face_; }

 private:
  explicit Font(std::unique_ptr<Face> face);
  std::unique_ptr<Face> face_;
};

struct PlacedGlyph {
  std::uint16_t glyph = 0;
  Vec2 scale;     // the size, both ways
  Vec2 position;  // pen position, scaled ascender: relative to the line box's top-left
};

struct TextRun {
  std::vector<PlacedGlyph> glyphs;
  float width = 0.0f;
  float height = 0.0f;
};

TextRun layout_text(const Font& font, std::string_view text, float size);
// Draws the run with its line box's top-left corner at (x, y).
void draw_text(const TextRun& run, const Font& font, Picture& target, float x, float y, Color color,
               float alpha);
// Rows first … end − 1 of a picture.
struct RowBand {
  std::int64_t first = 0;
  std::int64_t end = INT64_MAX;
};
// The same, changing only the rows of `band`: bands drawn on several threads, each with a font
// of its own, give the pixels of the run drawn whole.
void draw_text(const TextRun& run, const Font& font, Picture& target, float x, float y, Color color,
               float alpha, const RowBand& band);
// The text, shortened with a trailing "…" while wider than `max_width` (never below one
// character and the ellipsis).
TextRun fit_text(const Font& font, float max_width, std::string_view text, float size);
// Lines of whole words that fit `width`; "\n" starts a new line, a word wider than the width
// stands alone.
std::vector<std::string> wrap_text(const Font& font, std::string_view text, float size, float width);

// A note's lines, the size they are drawn at and the step from one line's top to the next (12 × s
// in from the top-left, 6 × s clear of the bottom) in a note `width` × `height` pixels at scale
// s: 18 × s and 22.5 × s when every line fits, else the largest of a few smaller steps at which
// they do.
struct NoteText {
  float size = 0.0f;
  float advance = 0.0f;
  std::vector<std::string> lines;
};
NoteText fit_note_text(const Font& font, const std::string& text, float width, float height, float s);

// One covered pixel, column i and row j of a glyph whose pixel bounds start at (bx, by).
void blend_text_coverage(Picture& target, std::int64_t bx, std::int64_t by, std::uint32_t i, std::uint32_t j,
                         float coverage, Color color, float alpha);

}  // namespace qv
