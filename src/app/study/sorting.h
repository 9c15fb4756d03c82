#pragma once

// Sorting the selection by lightness or by colour, laid out by the grid arrange.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "codec/picture.h"

namespace qv {

struct App;

// A picture's sort key: mean CIE L* (0..100), the centre of its dominant ten-degree hue bin,
// and its mean chroma (0..1).
struct SortStats {
  float lightness = 0.0f;
  float hue = 0.0f;
  float chroma = 0.0f;
};

// From about 4000 samples whatever the size; none for an empty or nearly transparent picture.
std::optional<SortStats> sort_key(const Picture& picture);

// The value that orders a picture: 100 − L* for light to dark; by colour the hue, or for a
// picture of mean chroma under 0.12, 1000 + (100 − L*), so the grays come last.
float sort_value(const SortStats& stats, bool by_color);

// The picture file read, decoded and fitted to 256 × 256 (aspect kept, smaller ones enlarged).
Result<Picture> decode_for_sort(const std::filesystem::path& path);

// Each file decoded for sorting on worker threads of its own, so texture jobs queued on the
// shared pool do not hold up the frame; none where a file cannot be read or decoded.
std::vector<std::optional<Picture>> decode_all_for_sort(const std::vector<std::filesystem::path>& paths);

// Sorts the selected pictures (every picture when nothing is selected) and arranges them.
void sort_selection(App& app, bool by_color);

}  // namespace qv
