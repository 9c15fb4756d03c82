#pragma once

// Text laid out by the board's own rules rather than the toolkit's: one-line texts that stay on
// their line, cut with "…" to a width, and word wrapping whose lines the caller draws one by one,
// so a text measured at one size breaks alike when drawn at any other.

#include <string>
#include <string_view>
#include <vector>

#include "ui/painter.h"

namespace qv {

// The text with line breaks, tabs and every other control character (C0, DEL, C1, and the
// Unicode line and paragraph separators) as spaces. Ill-formed bytes stay as they are.
std::string one_line(std::string_view text);

// `text` on one line, cut at a code point and ended with "…" when it is wider than `width`;
// "…" alone when not even one code point fits with it.
std::string cut_to_width(Painter& painter, FontFamily font, float size, std::string_view text, float width);

// Lines of `text` wrapped at `width` from the face's advances at `size`: breaks at "\n", after
// spaces, and inside a word wider than the line. Each line is a view into `text`, without the
// spaces it broke at. An empty text is one empty line.
std::vector<std::string_view> wrap_lines(Painter& painter, FontFamily font, float size, std::string_view text,
                                         float width);

}  // namespace qv
