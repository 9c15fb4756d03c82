/*
 * Lays text out as glyphs placed in pixels, then rasterises each outline through FreeType and
 * blends its gray coverage into a picture. `layout_text` is the one place where widths are
 * measured, so shortening, wrapping and shrinking to a note all call it and agree with what
 * `draw_text` later paints. A run stores glyph numbers and pen positions only, so it must be drawn
 * with the same face it was laid out with. Drawing overwrites the face's glyph slot, hence one
 * `Font` per thread.
 */
#include "export/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/result.h"
#include "base/text.h"
#include "base/utf8.h"
#include "codec/numeric.h"
#include "embedded/font_open_sans_light.h"

namespace qv {

struct Font::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Face() {
    // The face goes first: closing the library also destroys the faces it still owns, and
    // `FT_Done_Face` would then work on freed memory.
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

Font::Font(std::unique_ptr<Face> face) : face_(std::move(face)) {}
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;
// Defined here, where `Face` is complete: the header only declares it, and `unique_ptr` needs the
// full type to delete it.
Font::~Font() = default;

Font Font::embedded() {
  auto face = std::make_unique<Face>();
  // FreeType reads the font from the given array without copying it, so the array has to outlive
  // the face.
  bool ok =
      FT_Init_FreeType(&face->library) == 0 &&
      FT_New_Memory_Face(face->library, embedded::font_open_sans_light,
                         static_cast<FT_Long>(embedded::font_open_sans_light_size), 0, &face->face) == 0;
  if (!ok) {
    std::fputs("bundled font is valid\n", stderr);
    std::abort();
  }
  return Font(std::move(face));
}

int Font::units_per_em() const {
  return face_->face->units_per_EM;
}
int Font::ascender() const {
  return face_->face->ascender;
}
int Font::descender() const {
  return face_->face->descender;
}

std::uint16_t Font::glyph(char32_t code_point) const {
  return static_cast<std::uint16_t>(FT_Get_Char_Index(face_->face, code_point));
}

int Font::advance(std::uint16_t glyph) const {
  FT_Fixed advance = 0;
  // With `FT_LOAD_NO_SCALE` the advance comes in font units rather than 16.16 pixels, so no size
  // has to be set on the face. A failed lookup counts as zero width.
  if (FT_Get_Advance(face_->face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return static_cast<int>(advance);
}

int Font::kerning(std::uint16_t left, std::uint16_t right) const {
  if (!FT_HAS_KERNING(face_->face)) return 0;
  FT_Vector kern{};
  if (FT_Get_Kerning(face_->face, left, right, FT_KERNING_UNSCALED, &kern) != 0) return 0;
  return static_cast<int>(kern.x);
}

namespace {

// The length of the white space that starts at text[i], or 0.
std::size_t space_at(std::string_view text, std::size_t i) {
  // `next_code_point` moves `next` past the character it reads, so the difference is that
  // character's length in bytes.
  std::size_t next = i;
  return is_white_space(next_code_point(text, next)) ? next - i : 0;
}

}  // namespace

TextRun layout_text(const Font& font, std::string_view text, float size) {
  TextRun run;
  // `size` is the height of the whole line box, not of the em. With ascender 1600, descender −400
  // and size 20, k is 0.01, the baseline lies 16 below the top and the run is 16 + 4 = 20 high.
  const float k = size / static_cast<float>(font.ascender() - font.descender());
  const float top = static_cast<float>(font.ascender()) * k;
  float pen = 0.0f;
  // A flag rather than a test of `previous`, since 0 is a real glyph number: the one for
  // characters the face lacks.
  bool first = true;
  std::uint16_t previous = 0;
  for (char32_t c : decode_utf8(text)) {
    const std::uint16_t g = font.glyph(c);
    if (!first) pen += static_cast<float>(font.kerning(previous, g)) * k;
    run.glyphs.push_back({g, {size, size}, {pen, top}});
    pen += static_cast<float>(font.advance(g)) * k;
    previous = g;
    first = false;
  }
  // The width is the sum of advances and kerning, not the extent of the ink. Empty text has width
  // 0 but keeps the full line height.
  run.width = pen;
  run.height = top - static_cast<float>(font.descender()) * k;
  return run;
}

void blend_text_coverage(Picture& target, std::int64_t bx, std::int64_t by, std::uint32_t i, std::uint32_t j,
                         float coverage, Color color, float alpha) {
  const std::int64_t x = bx + i, y = by + j;
  // Checked while still signed: a negative x or y would turn into a huge offset in the index
  // below.
  if (x < 0 || y < 0 || x >= target.width || y >= target.height) return;
  // Coverage 0.5 at alpha 0.5 gives t = 0.25, so a channel of 200 under black text becomes 150.
  // The target's own alpha byte is left alone.
  const float t = coverage * alpha;
  std::uint8_t* p =
      target.rgba.data() + (static_cast<std::size_t>(y) * target.width + static_cast<std::size_t>(x)) * 4;
  for (int c = 0; c < 3; ++c) {
    const float value =
        static_cast<float>(p[c]) * (1.0f - t) + static_cast<float>(color[static_cast<std::size_t>(c)]) * t;
    p[c] = round_to_byte(value);
  }
}

namespace {

// One glyph's outline, scaled by k with its origin at (x, y) in the target (y downwards),
// rasterised in gray and blended pixel by pixel.
void draw_glyph(FT_Library library, FT_Face face, std::uint16_t glyph, float k, double x, double y,
                Color color, float alpha, Picture& target, const RowBand& band,
                std::vector<unsigned char>& buffer) {
  // Sizes beyond any picture's reach would overflow the 26.6 coordinates.
  if (!(k > 0.0f) || k > 64.0f) return;
  // The outline is loaded in font units and scaled below in doubles. Its points are changed in
  // place, which is fine because the next load fills the slot anew.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return;
  // FreeType works with y upwards: the baseline at -y. Whole pixels are kept apart so that the
  // outline carries only the fraction, in 26.6 units.
  const double ix = std::floor(x), iy = std::floor(-y);
  // At x = 10.25, y = 20.75 the whole parts are 10 and −21 and both fractions are 0.25, which is
  // 16 in 26.6 units.
  const double fx = x - ix, fy = -y - iy;
  FT_Outline& outline = slot->outline;
  for (short n = 0; n < outline.n_points; ++n) {
    FT_Vector& p = outline.points[n];
    p.x = static_cast<FT_Pos>(std::lround((static_cast<double>(p.x) * k + fx) * 64.0));
    p.y = static_cast<FT_Pos>(std::lround((static_cast<double>(p.y) * k + fy) * 64.0));
  }
  FT_BBox box;
  FT_Outline_Get_CBox(&outline, &box);
  // Shifting by 6 rounds down to whole pixels, below zero too, and adding 63 first rounds up: xMin
  // −10 and xMax 70 give columns −1 to 2, so a width of 3.
  const FT_Pos x0 = box.xMin >> 6, y0 = box.yMin >> 6;
  const FT_Pos x1 = (box.xMax + 63) >> 6, y1 = (box.yMax + 63) >> 6;
  const std::int64_t width = x1 - x0, rows = y1 - y0;
  if (width <= 0 || rows <= 0) return;
  // Glyph bounds starting left of, above or past the target draw only what lies inside.
  const std::int64_t bx = saturating_cast<std::int64_t>(ix) + x0;
  // Flips back to y downwards: y1 is the glyph's top edge, which becomes its first row. With iy =
  // −21 and y1 = 12 that is row 9.
  const std::int64_t by = -(saturating_cast<std::int64_t>(iy) + y1);
  if (bx >= static_cast<std::int64_t>(target.width) || by >= static_cast<std::int64_t>(target.height) ||
      bx + width <= 0 || by + rows <= 0 || width > (1 << 15) || rows > (1 << 15))
    return;
  if (by >= band.end || by + rows <= band.first) return;
  // The bitmap covers the square from (0, 0) upwards, so the outline's lower-left corner is moved
  // there.
  FT_Outline_Translate(&outline, -x0 * 64, -y0 * 64);
  // Zeroed for each glyph, because FreeType draws onto what the bitmap already holds; the caller's
  // buffer is reused to save allocations.
  buffer.assign(static_cast<std::size_t>(width * rows), 0);
  FT_Bitmap bitmap{};
  bitmap.rows = static_cast<unsigned>(rows);
  bitmap.width = static_cast<unsigned>(width);
  // A positive pitch stores the top row first, which is the order in which the rows are blended
  // below.
  bitmap.pitch = static_cast<int>(width);
  bitmap.buffer = buffer.data();
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  if (FT_Outline_Get_Bitmap(library, &outline, &bitmap) != 0) return;
  // The glyph is rasterised whole, so its coverage in the band is what it is drawn whole.
  const std::int64_t j0 = std::max<std::int64_t>(0, band.first - by);
  // Compared before subtracting: the default band ends at INT64_MAX, and taking a negative `by`
  // from that would overflow. A glyph of 12 rows from row 9 in the band 16 to 32 draws j = 7 to
  // 11.
  const std::int64_t j1 = band.end >= by + rows ? rows : band.end - by;
  for (std::int64_t j = j0; j < j1; ++j)
    for (std::int64_t i = 0; i < width; ++i) {
      const unsigned char value = buffer[static_cast<std::size_t>(j * width + i)];
      if (value != 0)
        blend_text_coverage(target, bx, by, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j),
                            static_cast<float>(value) / 255.0f, color, alpha);
    }
}

}  // namespace

void draw_text(const TextRun& run, const Font& font, Picture& target, float x, float y, Color color,
               float alpha) {
  draw_text(run, font, target, x, y, color, alpha, RowBand{});
}

void draw_text(const TextRun& run, const Font& font, Picture& target, float x, float y, Color color,
               float alpha, const RowBand& band) {
  Font::Face& face = font.face();
  std::vector<unsigned char> buffer;
  for (const PlacedGlyph& g : run.glyphs) {
    const float k = g.scale.x / static_cast<float>(font.ascender() - font.descender());
    const double gx = static_cast<double>(x) + g.position.x, gy = static_cast<double>(y) + g.position.y;
    // Tested before `draw_glyph` floors these and converts them to integers.
    if (!std::isfinite(gx) || !std::isfinite(gy) || !std::isfinite(k)) continue;
    draw_glyph(face.library, face.face, g.glyph, k, gx, gy, color, alpha, target, band, buffer);
  }
}

TextRun fit_text(const Font& font, float max_width, std::string_view text, float size) {
  // Shortened by code points, so that no UTF-8 sequence is cut in half.
  std::u32string base = decode_utf8(text);
  TextRun run = layout_text(font, text, size);
  auto encode = [](const std::u32string& code_points) {
    std::string out;
    for (char32_t c : code_points)
      append_utf8(out, c);
    return out;
  };
  while (run.width > max_width && base.size() >= 2) {
    base.pop_back();
    // Laid out afresh each time, since the ellipsis has its own width and may kern with the new
    // last character. Text of a single character is returned as it is, even when too wide.
    run = layout_text(font, encode(base) + "\u2026", size);
  }
  return run;
}

// Returns at least one line, which `fit_note_text` relies on: empty text gives one empty line, and
// "a\n" gives "a" and an empty one. Runs of white space within a line become one space, and those
// at its ends are dropped.
std::vector<std::string> wrap_text(const Font& font, std::string_view text, float size, float width) {
  std::vector<std::string> lines;
  for (;;) {
    const std::size_t newline = text.find('\n');
    const std::string_view segment = text.substr(0, newline);
    std::string line;
    for (std::size_t i = 0; i < segment.size();) {
      if (const std::size_t n = space_at(segment, i); n != 0) {
        i += n;
        continue;
      }
      std::size_t end = i;
      while (end < segment.size() && space_at(segment, end) == 0)
        next_code_point(segment, end);
      const std::string_view word = segment.substr(i, end - i);
      i = end;
      if (line.empty()) {
        line = word;
        continue;
      }
      std::string candidate = line + " " + std::string(word);
      // The whole candidate is measured rather than adding up word widths, so the space and its
      // kerning count as they will when drawn.
      if (layout_text(font, candidate, size).width > width) {
        lines.push_back(std::move(line));
        line = word;
      } else {
        line = std::move(candidate);
      }
    }
    lines.push_back(std::move(line));
    if (newline == std::string_view::npos) break;
    text.remove_prefix(newline + 1);
  }
  return lines;
}

// The note's height was measured on the board, whose face and line spacing are not this one's:
// at its own size the text can need more height than the note has. Rather than drop the last
// lines (or grow over what lies below the note), the text shrinks in steps until every line
// fits; a note whose lines fit is drawn exactly as before.
NoteText fit_note_text(const Font& font, const std::string& text, float width, float height, float s) {
  NoteText fitted;
  float shrink = 1.0f;
  constexpr int kSteps = 12;  // down to about a quarter of the size
  // Text is wrapped again at each size, as smaller glyphs may need fewer lines. With s = 1, height
  // 100 and four lines, the last line ends at 12 + 67.5 + 18 = 97.5, over the limit of 94; one
  // step down it ends at 88.95 and fits.
  for (int step = 0;; ++step) {
    fitted.size = 18.0f * s * shrink;
    fitted.advance = 22.5f * s * shrink;
    fitted.lines = wrap_text(font, text, fitted.size, width - 24.0f * s);
    const float last_top = 12.0f * s + static_cast<float>(fitted.lines.size() - 1) * fitted.advance;
    const float last_height = layout_text(font, fitted.lines.back(), fitted.size).height;
    // The last step returns its result even if the lines still do not fit, so the loop ends after
    // at most 13 tries.
    if (last_top + last_height <= height - 6.0f * s || step == kSteps) return fitted;
    shrink *= 0.9f;
  }
}

}  // namespace qv
