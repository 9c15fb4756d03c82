#include "ui/text_line.h"

#include <cstddef>
#include <cstdint>

#include "base/text.h"
#include "base/utf8.h"

namespace qv {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

bool is_control(std::int32_t c) {
  return (c >= 0 && c < 0x20) || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const std::int32_t c = next_code_point(text, i);
    if (is_control(c))
      out.push_back(' ');
    else
      out.append(text.substr(start, i - start));
  }
  return out;
}

std::string cut_to_width(Painter& painter, FontFamily font, float size, std::string_view text, float width) {
  if (painter.measure_text(font, size, text).x <= width) return std::string(text);
  // Widths grow with every code point added, so the longest start that fits is found by halving.
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < text.size();) {
    next_code_point(text, i);
    ends.push_back(i);
  }
  std::size_t fits = 0;  // count of code points that fit with the ellipsis
  std::size_t low = 1;
  std::size_t high = ends.size();
  while (low <= high) {
    const std::size_t mid = (low + high) / 2;
    std::string candidate(text.substr(0, ends[mid - 1]));
    candidate += kEllipsis;
    if (painter.measure_text(font, size, candidate).x <= width) {
      fits = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  std::string out(text.substr(0, fits == 0 ? 0 : ends[fits - 1]));
  out += kEllipsis;
  return out;
}

std::vector<std::string_view> wrap_lines(Painter& painter, FontFamily font, float size, std::string_view text,
                                         float width) {
  std::vector<std::string_view> lines;
  std::size_t paragraph = 0;
  while (true) {
    const std::size_t end = std::min(text.find('\n', paragraph), text.size());
    const std::string_view line_text = text.substr(paragraph, end - paragraph);
    // Greedy, as the toolkit wraps: a line takes words while they fit; the spaces at a break
    // belong to no line.
    std::size_t line_start = 0;
    std::size_t i = 0;
    float line_width = 0.0f;
    std::size_t last_break = std::string_view::npos;  // end of the last word that fit
    std::size_t after_break = 0;                      // where the word after it starts
    bool in_space = false;
    while (i < line_text.size()) {
      const std::size_t at = i;
      const std::int32_t c = next_code_point(line_text, i);
      const bool space = c == ' ' || c == '\t';
      const float advance = painter.glyph_advance(font, size, c < 0 ? 0xFFFD : static_cast<char32_t>(c));
      if (space) {
        if (!in_space) last_break = at;
        in_space = true;
        after_break = i;
        line_width += advance;
        continue;
      }
      in_space = false;
      if (line_width + advance > width && at > line_start) {
        if (last_break != std::string_view::npos && last_break > line_start) {
          lines.push_back(line_text.substr(line_start, last_break - line_start));
          line_start = after_break;
        } else {
          // A word wider than the line breaks where it reaches the edge.
          lines.push_back(line_text.substr(line_start, at - line_start));
          line_start = at;
        }
        last_break = std::string_view::npos;
        line_width = 0.0f;
        for (std::size_t j = line_start; j < i;) {
          const std::int32_t d = next_code_point(line_text, j);
          line_width += painter.glyph_advance(font, size, d < 0 ? 0xFFFD : static_cast<char32_t>(d));
        }
        continue;
      }
      line_width += advance;
    }
    lines.push_back(line_text.substr(line_start));
    if (end >= text.size()) break;
    paragraph = end + 1;
  }
  return lines;
}

}  // namespace qv
