/*
 * Finds a picture's main colours by clustering its pixels. Pixels that are opaque enough are
 * copied into colour planes, starting centres are spread far apart among them, and then rounds of
 * assigning each pixel to its nearest centre and moving each centre to its pixels' mean follow
 * until the centres settle. The distance and sum loops work on whole planes, one centre at a time,
 * over buffers that extract_palette owns and reuses. Centres left without pixels are dropped and
 * the rest sorted by size.
 */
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
// The upper bound on rounds, so the work ends even if the centres keep moving.
constexpr int kPasses = 20;

using Rgb = std::array<float, 3>;

float squared_distance(const Rgb& a, const Rgb& b) {
  const float dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  return dr * dr + dg * dg + db * db;
}

// The counted colours as three planes, so the distance loops run as vector loops.
struct Colours {
  // All six planes have the same length, and index i is the same pixel in each of them.
  std::vector<float> r, g, b;
  std::vector<std::uint8_t> r8, g8, b8;  // the same as bytes, for exact integer sums
  std::size_t size() const { return r.size(); }
  Rgb at(std::size_t i) const { return {r[i], g[i], b[i]}; }
};

// One entry for each counted pixel, with repeated colours kept apart, so that a frequent colour
// weighs more in the means and the shares.
Colours counted_colours(const Picture& picture) {
  Colours colours;
  for (auto* plane : {&colours.r, &colours.g, &colours.b})
    plane->reserve(picture.pixel_count());
  for (auto* plane : {&colours.r8, &colours.g8, &colours.b8})
    plane->reserve(picture.pixel_count());
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    const std::uint8_t* p = &picture.rgba[i];
    if (p[3] <= kAlphaFloor) continue;
    colours.r.push_back(p[0]);
    colours.g.push_back(p[1]);
    colours.b.push_back(p[2]);
    colours.r8.push_back(p[0]);
    colours.g8.push_back(p[1]);
    colours.b8.push_back(p[2]);
  }
  return colours;
}

// nearest[i] = min(nearest[i], squared distance of colour i to c); `first` sets instead.
QV_PIXEL_LOOP void lower_distances(float* nearest, const Colours& colours, const Rgb& c, bool first) {
  const float *r = colours.r.data(), *g = colours.g.data(), *b = colours.b.data();
  const std::size_t n = colours.size();
  for (std::size_t i = 0; i < n; ++i) {
    const float dr = r[i] - c[0], dg = g[i] - c[1], db = b[i] - c[2];
    const float d = dr * dr + dg * dg + db * db;
    // With `first` the old contents play no part, so a buffer left from an earlier pass can be
    // handed in as it is.
    nearest[i] = first || d < nearest[i] ? d : nearest[i];
  }
}

// Where a closer centre `j` takes over: strictly closer, so a tie stays with the earlier centre.
QV_PIXEL_LOOP void take_closer(float* best, std::uint8_t* owner, const Colours& colours, const Rgb& c,
                               std::uint8_t j) {
  const float *r = colours.r.data(), *g = colours.g.data(), *b = colours.b.data();
  const std::size_t n = colours.size();
  for (std::size_t i = 0; i < n; ++i) {
    const float dr = r[i] - c[0], dg = g[i] - c[1], db = b[i] - c[2];
    const float d = dr * dr + dg * dg + db * db;
    // The tie rule holds only if the centres are offered in rising order of `j`, as
    // extract_palette does.
    const bool closer = d < best[i];
    // Two selects in place of an if keep branches out of the loop body, which helps it to run as a
    // vector loop.
    best[i] = closer ? d : best[i];
    owner[i] = closer ? j : owner[i];
  }
}

// The count and channel sums of the colours that centre `j` owns, in integers: exact, and a
// vector loop (at most 160 × 160 bytes, far below 2^32).
QV_PIXEL_LOOP void sum_owned(std::array<double, 3>& sum, std::size_t& count, const Colours& colours,
                             const std::uint8_t* owner, std::uint8_t j) {
  const std::uint8_t *r = colours.r8.data(), *g = colours.g8.data(), *b = colours.b8.data();
  const std::size_t n = colours.size();
  std::uint32_t sr = 0, sg = 0, sb = 0, owned = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // 1 or 0 as a factor, so pixels of other centres add nothing and no branch is needed. The
    // largest possible sum is 160 · 160 · 255 = 6,528,000.
    const std::uint32_t mine = owner[i] == j ? 1u : 0u;
    sr += mine * r[i];
    sg += mine * g[i];
    sb += mine * b[i];
    owned += mine;
  }
  sum = {static_cast<double>(sr), static_cast<double>(sg), static_cast<double>(sb)};
  count = owned;
}

// Farthest-point seeding from the mean colour.
std::vector<Rgb> seed_centres(const Colours& colours, std::size_t k) {
  // Sums of byte values stay exact in doubles whatever the count.
  std::array<double, 3> sum{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    sum[0] += colours.r[i];
    sum[1] += colours.g[i];
    sum[2] += colours.b[i];
  }
  // extract_palette returns before this when no pixel counts, so the divisor is not zero.
  const auto n = static_cast<double>(colours.size());
  std::vector<Rgb> centres{
      {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n)}};
  std::vector<float> nearest(colours.size());
  lower_distances(nearest.data(), colours, centres[0], true);
  while (centres.size() < k) {
    // Takes the colour that is farthest from its nearest centre. Once it is a centre its own
    // distance falls to 0, so it is not picked again.
    std::size_t far = 0;
    for (std::size_t i = 1; i < colours.size(); ++i)
      if (nearest[i] >= nearest[far]) far = i;  // on a tie the later colour
    // Every colour is now less than one unit from some centre, and more seeds would add nothing
    // visible. A picture of one flat colour stops here at once with the mean alone, so there may
    // be fewer than `k` centres.
    if (nearest[far] < 1.0f) break;
    centres.push_back(colours.at(far));
    lower_distances(nearest.data(), colours, centres.back(), false);
  }
  return centres;
}

}  // namespace

std::vector<PaletteEntry> extract_palette(const Picture& picture, std::size_t k) {
  VERIFY(picture.well_formed());
  if (k == 0 || picture.empty()) return {};
  const bool large = std::max(picture.width, picture.height) > kWorkingSide;
  const Colours colours = counted_colours(large ? reduce(picture, kWorkingSide, kWorkingSide) : picture);
  // A picture can have pixels and still count none, when they are all nearly transparent.
  if (colours.size() == 0) return {};

  // Owners fit a byte: more centres than that would only split colours no one tells apart.
  std::vector<Rgb> centres = seed_centres(colours, std::min<std::size_t>(k, 255));
  // sum_owned overwrites each count and sum in every pass, so nothing is cleared between passes.
  std::vector<std::size_t> counts(centres.size());
  std::vector<std::array<double, 3>> sums(centres.size());
  std::vector<float> best(colours.size());
  std::vector<std::uint8_t> owner(colours.size());
  for (int pass = 0; pass < kPasses; ++pass) {
    // Centre 0 sets the distances and owns every colour at first; the others then take over where
    // they are closer. take_closer leaves the owner alone elsewhere, so without the refill below
    // an owner from the last pass could remain.
    lower_distances(best.data(), colours, centres[0], true);
    std::fill(owner.begin(), owner.end(), 0);
    for (std::size_t j = 1; j < centres.size(); ++j)
      take_closer(best.data(), owner.data(), colours, centres[j], static_cast<std::uint8_t>(j));
    for (std::size_t j = 0; j < centres.size(); ++j)
      sum_owned(sums[j], counts[j], colours, owner.data(), static_cast<std::uint8_t>(j));
    float largest_move = 0.0f;
    for (std::size_t j = 0; j < centres.size(); ++j) {
      // A centre without pixels stays where it is, which avoids 0 / 0, and it may still win pixels
      // in a later pass.
      if (counts[j] == 0) continue;
      const auto count = static_cast<double>(counts[j]);
      const Rgb moved{static_cast<float>(sums[j][0] / count), static_cast<float>(sums[j][1] / count),
                      static_cast<float>(sums[j][2] / count)};
      // Measured before the centre is overwritten on the next line.
      largest_move = std::max(largest_move, squared_distance(moved, centres[j]));
      centres[j] = moved;
    }
    // The move is squared, so this means less than half a unit. A move of (0.3, 0.3, 0.2) gives
    // 0.22 and ends the loop if no other centre moved farther.
    if (largest_move < 0.25f) break;
  }

  struct Counted {
    Color colour;
    std::size_t count;
  };
  std::vector<Counted> found;
  for (std::size_t j = 0; j < centres.size(); ++j) {
    // The counts are from the last assignment, before the final small move of the centres. Two
    // centres may round to the same colour; they stay separate entries.
    if (counts[j] == 0) continue;
    Color colour{};
    for (std::size_t ch = 0; ch < 3; ++ch)
      colour[ch] = round_to<std::uint8_t>(std::clamp(centres[j][ch], 0.0f, 255.0f));
    found.push_back({colour, counts[j]});
  }
  // Stable, so centres with equal counts keep their seeding order and the same picture gives the
  // same list.
  std::stable_sort(found.begin(), found.end(),
                   [](const Counted& a, const Counted& b) { return a.count > b.count; });
  std::vector<PaletteEntry> palette;
  palette.reserve(found.size());
  // Shares are of the counted pixels, not of the whole picture: 300 of 1,200 counted pixels give
  // 0.25, however many transparent ones there are.
  const auto n = static_cast<float>(colours.size());
  for (const Counted& c : found)
    palette.emplace_back(c.colour, static_cast<float>(c.count) / n);
  return palette;
}

}  // namespace qv
