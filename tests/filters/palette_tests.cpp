#include "filters/palette.h"

#include <gtest/gtest.h>

#include <numeric>

#include "support/pictures.h"

namespace qv {
namespace {

// A picture of one row, one pixel per RGBA value.
Picture row_of(const std::vector<std::array<std::uint8_t, 4>>& pixels) {
  Picture p = make_picture(static_cast<std::uint32_t>(pixels.size()), 1);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    std::copy(pixels[i].begin(), pixels[i].end(), p.rgba.begin() + static_cast<std::ptrdiff_t>(i * 4));
  return p;
}

constexpr std::array<std::uint8_t, 4> kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255},
    kRed{200, 10, 10, 255};

TEST(ExtractPalette, SmallPictures) {
  struct Case {
    const char* name;
    Picture picture;
    std::size_t k;
    std::vector<PaletteEntry> expected;
  };
  const Case cases[] = {
      {"one colour", make_picture(3, 2, 10, 20, 30, 255), 6, {{{10, 20, 30}, 1.0f}}},
      {"three to one, most populous first",
       row_of({kRed, kWhite, kWhite, kWhite}),
       6,
       {{{255, 255, 255}, 0.75f}, {{200, 10, 10}, 0.25f}}},
      // Equal counts keep the order of the centres: the tie in seeding takes the later pixel.
      {"tie, black first", row_of({kBlack, kWhite}), 2, {{{0, 0, 0}, 0.5f}, {{255, 255, 255}, 0.5f}}},
      {"tie, white first", row_of({kWhite, kBlack}), 2, {{{255, 255, 255}, 0.5f}, {{0, 0, 0}, 0.5f}}},
      // The mean 127.5 rounds away from zero.
      {"one centre is the mean", row_of({kBlack, kWhite}), 1, {{{128, 128, 128}, 1.0f}}},
      {"more centres than colours",
       row_of({kRed, kRed, kBlack}),
       6,
       {{{200, 10, 10}, 2.0f / 3.0f}, {{0, 0, 0}, 1.0f / 3.0f}}},
      {"alpha 16 is not counted, 17 is",
       row_of({{9, 9, 9, 16}, {50, 60, 70, 17}}),
       6,
       {{{50, 60, 70}, 1.0f}}},
      {"nothing opaque", make_picture(4, 4, 255, 0, 0, 0), 6, {}},
      {"k of 0", make_picture(4, 4, 1, 2, 3, 255), 0, {}},
      {"empty picture", Picture{}, 6, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(extract_palette(c.picture, c.k), c.expected) << c.name;
}

TEST(ExtractPalette, LargePicturesAreReducedFirst) {
  // 161 px is over the limit, so the halves are averaged into a 160 × 160 copy: the column on
  // the seam mixes both colours and the result is still two main colours of about half each.
  Picture p = make_picture(322, 200, 0, 0, 255, 255);
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < 161; ++x)
      p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4 + 2] = 0;
  auto palette = extract_palette(p, 2);
  ASSERT_EQ(palette.size(), 2u);
  EXPECT_NEAR(palette[0].second, 0.5f, 0.01f);
  EXPECT_NEAR(palette[0].second + palette[1].second, 1.0f, 1e-6f);
}

TEST(ExtractPalette, NoiseGivesAtMostKSortedEntriesSummingToOne) {
  for (std::size_t k : {1u, 6u, 10u}) {
    auto palette = extract_palette(testing::noise(200, 90, 7), k);
    ASSERT_FALSE(palette.empty());
    EXPECT_LE(palette.size(), k);
    EXPECT_TRUE(std::is_sorted(palette.begin(), palette.end(),
                               [](const auto& a, const auto& b) { return a.second > b.second; }));
    const float total = std::accumulate(palette.begin(), palette.end(), 0.0f,
                                        [](float sum, const auto& entry) { return sum + entry.second; });
    EXPECT_NEAR(total, 1.0f, 1e-5f) << k;
  }
}

}  // namespace
}  // namespace qv
