#pragma once

// The find-more window's entry point, called by the menus and the radial menu. Its window is
// not in this version: the body in find_more_needed.cpp says so.

#include <cstdint>

namespace qv {

struct App;

enum class SimilarMode : std::uint8_t { SimilarValues, SimilarPalette, SearchWeb };

// Opens the find-more window for the first selected picture in that mode.
void start_find_similar(App& app, SimilarMode mode);

}  // namespace qv
