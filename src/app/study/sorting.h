#pragma once

// Sorting the selection by lightness or by colour, laid out by the grid arrange.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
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

// The sort keys of the pictures a sort decoded from their files, in the order asked.
struct SortResult {
  std::uint64_t generation = 0;
  std::vector<std::optional<SortStats>> stats;
};

// A sort waiting for its decodes: what it sorts and the values it already has.
struct PendingSort {
  std::uint64_t generation = 0;
  bool by_color = false;
  std::unordered_set<std::uint64_t> chosen;
  std::unordered_map<std::uint64_t, float> values;
  std::vector<std::uint64_t> decoded_ids;  // in the order of SortResult::stats
};

// Sorts the selected pictures (every picture when nothing is selected) and arranges them.
// Pictures without a picking copy are decoded on threads of the sort's own, never the UI
// thread; the arrange (its hint and its one undo step) follows when their keys arrive.
void sort_selection(App& app, bool by_color);
// The keys of a sort's decodes: the pictures chosen then are arranged, as they are now.
void take_sort_result(App& app, SortResult result);

}  // namespace qv
