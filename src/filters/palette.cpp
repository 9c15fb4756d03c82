#include "filters/palette.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "base/result.h"
#include "codec/numeric.h"
#include "codec/transform.h"

namespace qv {

namespace {

constexpr std::uint32_t kWorkingSide = 160;
constexpr std::uint8_t kAlphaFloor = 16;
constexpr int kPasses = 20;

using Rgb = std::array<float, 3>;

float squared_distance(const Rgb& a, const Rgb& b) {
  const float dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  return dr * dr + dg * dg + db * db;
}

std::vector<Rgb> counted_colours(const Picture& picture) {
  std::vector<Rgb> colours;
  colours.reserve(picture.pixel_count());
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    const std::uint8_t* p = &picture.rgba[i];
    if (p[3] > kAlphaFloor)
      colours.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
  }
  return colours;
}

// Farthest-point seeding from the mean colour.
std::vector<Rgb> seed_centres(const std::vector<Rgb>& colours, std::size_t k) {
  // Sums of byte values stay exact in doubles whatever the count.
  std::array<double, 3> sum{};
  for (const Rgb& c : colours)
    for (std::size_t ch = 0; ch < 3; ++ch)
      sum[ch] += c[ch];
  const auto n = static_cast<double>(colours.size());
  std::vector<Rgb> centres{
      {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n)}};
  std::vector<float> nearest(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i)
    nearest[i] = squared_distance(colours[i], centres[0]);
  while (centres.size() < k) {
    std::size_t far = 0;
    for (std::size_t i = 1; i < colours.size(); ++i)
      if (nearest[i] >= nearest[far]) far = i;  // on a tie the later colour
    if (nearest[far] < 1.0f) break;
    centres.push_back(colours[far]);
    for (std::size_t i = 0; i < colours.size(); ++i)
      nearest[i] = std::min(nearest[i], squared_distance(colours[i], centres.back()));
  }
  return centres;
}

}  // namespace

std::vector<PaletteEntry> extract_palette(const Picture& picture, std::size_t k) {
  VERIFY(picture.well_formed());
  if (k == 0 || picture.empty()) return {};
  const bool large = std::max(picture.width, picture.height) > kWorkingSide;
  const std::vector<Rgb> colours =
      counted_colours(large ? reduce(picture, kWorkingSide, kWorkingSide) : picture);
  if (colours.empty()) return {};

  std::vector<Rgb> centres = seed_centres(colours, k);
  std::vector<std::size_t> counts(centres.size());
  std::vector<std::array<double, 3>> sums(centres.size());
  for (int pass = 0; pass < kPasses; ++pass) {
    std::fill(counts.begin(), counts.end(), 0);
    std::fill(sums.begin(), sums.end(), std::array<double, 3>{});
    for (const Rgb& c : colours) {
      std::size_t best = 0;
      float best_distance = squared_distance(c, centres[0]);
      for (std::size_t j = 1; j < centres.size(); ++j) {
        const float d = squared_distance(c, centres[j]);
        if (d < best_distance) {  // on a tie the centre added first
          best_distance = d;
          best = j;
        }
      }
      ++counts[best];
      for (std::size_t ch = 0; ch < 3; ++ch)
        sums[best][ch] += c[ch];
    }
    float largest_move = 0.0f;
    for (std::size_t j = 0; j < centres.size(); ++j) {
      if (counts[j] == 0) continue;
      const auto count = static_cast<double>(counts[j]);
      const Rgb moved{static_cast<float>(sums[j][0] / count), static_cast<float>(sums[j][1] / count),
                      static_cast<float>(sums[j][2] / count)};
      largest_move = std::max(largest_move, squared_distance(moved, centres[j]));
      centres[j] = moved;
    }
    if (largest_move < 0.25f) break;
  }

  struct Counted {
    Color colour;
    std::size_t count;
  };
  std::vector<Counted> found;
  for (std::size_t j = 0; j < centres.size(); ++j) {
    if (counts[j] == 0) continue;
    Color colour{};
    for (std::size_t ch = 0; ch < 3; ++ch)
      colour[ch] = round_to<std::uint8_t>(std::clamp(centres[j][ch], 0.0f, 255.0f));
    found.push_back({colour, counts[j]});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Counted& a, const Counted& b) { return a.count > b.count; });
  std::vector<PaletteEntry> palette;
  palette.reserve(found.size());
  const auto n = static_cast<float>(colours.size());
  for (const Counted& c : found)
    palette.emplace_back(c.colour, static_cast<float>(c.count) / n);
  return palette;
}

}  // namespace qv
