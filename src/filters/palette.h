#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "codec/picture.h"
#include "storage/kind.h"

namespace qv {

// A colour and its share of the counted pixels.
using PaletteEntry = std::pair<Color, float>;

// The main colours of a picture by k-means in RGB over its pixels with alpha above 16, most
// populous first; the shares add up to 1. Pictures over 160 px are first reduced to
// 160 × 160. Empty when no pixel counts or k is 0. Pure; safe on any thread.
std::vector<PaletteEntry> extract_palette(const Picture& picture, std::size_t k);

}  // namespace qv
