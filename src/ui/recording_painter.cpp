/*
 * Appends one value to `records` for each drawing call, and answers text measurements by
 * arithmetic instead of from a font. Points, vertices, indices and strings are copied into the
 * value, because the spans and views passed in need not outlive the call. The list keeps the order
 * of the calls, clip pushes and pops included, and `texts` reads strings back out of it. Measuring
 * leaves the list untouched, so a caller can measure freely without changing what is recorded.
 */
#include "ui/recording_painter.h"

#include <algorithm>
#include <cstddef>

namespace qv {

namespace {

using namespace paint_record;

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", two bytes long,
// counts once.
std::size_t code_points(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

void RecordingPainter::fill_rect(const Rect& rect, PremulColor color, float radius, Corners corners) {
  records.emplace_back(FillRect{rect, color, radius, corners});
}

void RecordingPainter::stroke_rect(const Rect& rect, PremulColor color, float width, StrokeAlign align,
                                   float radius, Corners corners) {
  records.emplace_back(StrokeRect{rect, color, width, align, radius, corners});
}

void RecordingPainter::fill_circle(Vec2 center, float radius, PremulColor color) {
  records.emplace_back(FillCircle{center, radius, color});
}

void RecordingPainter::stroke_circle(Vec2 center, float radius, PremulColor color, float width) {
  records.emplace_back(StrokeCircle{center, radius, color, width});
}

void RecordingPainter::polyline(std::span<const Vec2> points, PremulColor color, float width, bool closed) {
  records.emplace_back(Polyline{{points.begin(), points.end()}, color, width, closed});
}

void RecordingPainter::dashed_path(std::span<const Vec2> points, PremulColor color, float width, float dash,
                                   float gap) {
  records.emplace_back(DashedPath{{points.begin(), points.end()}, color, width, dash, gap});
}

void RecordingPainter::fill_convex(std::span<const Vec2> points, PremulColor color) {
  records.emplace_back(FillConvex{{points.begin(), points.end()}, color});
}

void RecordingPainter::fill_concave(std::span<const Vec2> points, PremulColor color) {
  records.emplace_back(FillConcave{{points.begin(), points.end()}, color});
}

void RecordingPainter::textured_mesh(std::uint64_t texture, std::span<const MeshVertex> vertices,
                                     std::span<const std::uint32_t> indices) {
  records.emplace_back(Mesh{texture, {vertices.begin(), vertices.end()}, {indices.begin(), indices.end()}});
}

void RecordingPainter::text(FontFamily font, float size, Vec2 top_left, PremulColor color,
                            std::string_view text, float wrap_width) {
  records.emplace_back(Text{font, size, top_left, color, std::string(text), wrap_width});
}

Vec2 RecordingPainter::measure_text(FontFamily, float size, std::string_view text, float wrap_width) {
  const float glyph = advance * size;
  float widest = 0.0f;
  std::size_t lines = 0;
  const auto add_line = [&](std::size_t glyphs) {
    widest = std::max(widest, static_cast<float>(glyphs) * glyph);
    ++lines;
  };
  std::size_t start = 0;
  // With `<=` an empty text still measures one line and "ab\n" two; the last paragraph sets
  // `start` to size + 1, which ends the loop.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view paragraph = text.substr(start, end - start);
    if (wrap_width <= 0.0f) {
      add_line(code_points(paragraph));
    } else {
      // Greedy: as many words as fit, a word wider than the line on lines of its own.
      const auto fits = static_cast<std::size_t>(std::max(1.0f, wrap_width / glyph));
      // At size 10 a glyph is 5 wide, so a wrap width of 20 gives `fits` = 4: "ab cd" needs 2 + 1
      // + 2 = 5 and becomes two lines, 10 wide and 20 high in all.
      std::size_t line = 0;
      bool any = false;
      std::size_t at = 0;
      while (at <= paragraph.size()) {
        const std::size_t space = std::min(paragraph.find(' ', at), paragraph.size());
        std::size_t word = code_points(paragraph.substr(at, space - at));
        const std::size_t needed = line == 0 ? word : line + 1 + word;
        if (needed <= fits) {
          line = needed;
        } else {
          if (line > 0) add_line(line);
          // A word of nine with `fits` = 4 gives two full lines and leaves 1 to start the next.
          // `fits` is at least 1, or this subtraction would never end.
          while (word > fits) {
            add_line(fits);
            word -= fits;
          }
          line = word;
        }
        any = true;
        at = space + 1;
      }
      // Closes the line still being filled; for an empty paragraph it has zero width but still
      // adds its height.
      if (any) add_line(line);
    }
    start = end + 1;
  }
  return {widest, static_cast<float>(lines) * line_height * size};
}

float RecordingPainter::glyph_advance(FontFamily, float size, char32_t) {
  // Must stay equal to the glyph width in `measure_text`, so that summed advances match a measured
  // line.
  return advance * size;
}

void RecordingPainter::push_clip(const Rect& rect) {
  // The rect is kept as passed, not cut to the clip already in force.
  records.emplace_back(PushClip{rect});
}

void RecordingPainter::pop_clip() {
  records.emplace_back(PopClip{});
}

std::vector<std::string> RecordingPainter::texts() const {
  std::vector<std::string> found;
  for (const Text& t : all<Text>())
    found.push_back(t.text);
  return found;
}

}  // namespace qv
