/*
 * Applies filters to small made-up pictures and compares the bytes with numbers worked out by
 * hand, with the rule for a single colour, or with another route to the same result. Most colour
 * tests put one colour in each pixel of a one-row picture, so the index of a pixel is the index of
 * its case. Tests of rules that hold for many filters loop over one shared list of modes. The
 * switch for the vector loops is global state: the test that turns it off turns it on again before
 * it goes on.
 */
#include "filters/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "codec/transform.h"
#include "filters/kernels.h"

#include "support/pictures.h"

namespace qv {
namespace {

// The same colour in every pixel, for tests that need no structure or that paint part of the
// picture afterwards.
Picture solid(std::uint32_t w, std::uint32_t h, Color c, std::uint8_t a = 255) {
  return make_picture(w, h, c[0], c[1], c[2], a);
}

// One pixel per colour, in a row.
Picture row_of(const std::vector<Color>& colors, std::uint8_t alpha = 255) {
  // The picture is one pixel high and as wide as the list, so pixel(p, i) reads back what became
  // of colors[i].
  Picture p = make_picture(static_cast<std::uint32_t>(colors.size()), 1);
  for (std::size_t i = 0; i < colors.size(); ++i) {
    p.rgba[i * 4] = colors[i][0];
    p.rgba[i * 4 + 1] = colors[i][1];
    p.rgba[i * 4 + 2] = colors[i][2];
    p.rgba[i * 4 + 3] = alpha;
  }
  return p;
}

// Takes a running pixel index and not coordinates. In a picture of width w, pixel (x, y) has the
// index y * w + x.
Color pixel(const Picture& p, std::size_t i) {
  return {p.rgba[i * 4], p.rgba[i * 4 + 1], p.rgba[i * 4 + 2]};
}
std::uint8_t alpha(const Picture& p, std::size_t i) {
  return p.rgba[i * 4 + 3];
}

using testing::noise;

// Every colour of the cube on a grid of this step, the last step ending on 255.
std::vector<Color> color_grid(int step) {
  std::vector<int> axis;
  // Stops short of 255, which is then added once, so it is present without a duplicate whether or
  // not the step divides it. Step 51 gives 6 values per axis and 216 colours; step 15 gives 18 and
  // 5832.
  for (int v = 0; v < 255; v += step)
    axis.push_back(v);
  axis.push_back(255);
  std::vector<Color> colors;
  for (int r : axis)
    for (int g : axis)
      for (int b : axis)
        colors.push_back(
            {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)});
  return colors;
}

// Wraps a bare analysis mode, so that the cases below can name the mode alone where a Filter is
// wanted.
Filter analysis(Analysis a) {
  return Filter::Analysis{a};
}

// The list is kept by hand: a new mode is covered by the tests that loop over it only once it is
// added here.
std::vector<Filter> every_mode() {
  std::vector<Filter> filters = {Filter::Plain{}, Filter::Gray{}};
  for (Analysis a : {Analysis::None, Analysis::Values3, Analysis::Values5, Analysis::Saturation,
                     Analysis::Detail, Analysis::Squint})
    filters.push_back(analysis(a));
  for (ColorBlind k : {ColorBlind::Deuteranopia, ColorBlind::Protanopia, ColorBlind::Tritanopia})
    filters.push_back(Filter::ColorBlind{k});
  filters.push_back(Filter::Adjusted{Filter::Gray{}, 20, -10, 30});
  // An adjustment over Squint, so the loops also meet a filter that adjusts colours and then
  // blurs.
  filters.push_back(Filter::Adjusted{Filter::Analysis{Analysis::Squint}, 0, 50, 0});
  return filters;
}

TEST(FilterKey, NamesEveryVariant) {
  struct Case {
    Filter filter;
    const char* key;
  };
  // The key is the name, then # and the mode, then #adj with the three amounts. A plain filter
  // adds no mode part, so its adjusted key goes straight from the name to #adj. The amounts are
  // 8-bit integers and must come out as numbers, not as characters, which -128 and 127 show.
  const Case cases[] = {
      {Filter::Plain{}, "a.png"},
      {Filter::Gray{}, "a.png#gray"},
      {analysis(Analysis::None), "a.png#None"},
      {analysis(Analysis::Values3), "a.png#Values3"},
      {analysis(Analysis::Values5), "a.png#Values5"},
      {analysis(Analysis::Saturation), "a.png#Saturation"},
      {analysis(Analysis::Detail), "a.png#Detail"},
      {analysis(Analysis::Squint), "a.png#Squint"},
      {Filter::ColorBlind{ColorBlind::Deuteranopia}, "a.png#Deuteranopia"},
      {Filter::ColorBlind{ColorBlind::Protanopia}, "a.png#Protanopia"},
      {Filter::ColorBlind{ColorBlind::Tritanopia}, "a.png#Tritanopia"},
      {Filter::Adjusted{Filter::Analysis{Analysis::Values3}, 10, -5, 0}, "a.png#Values3#adj10,-5,0"},
      {Filter::Adjusted{Filter::Plain{}, -128, 127, 1}, "a.png#adj-128,127,1"},
      {Filter::Adjusted{Filter::Gray{}, 0, 0, -100}, "a.png#gray#adj0,0,-100"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(filter_key(c.filter, "a.png"), c.key);
}

TEST(ItemFilter, AdjustmentOverModeOrGray) {
  struct Case {
    bool gray;
    Analysis analysis;
    Adjust adjust;
    Filter expected;
  };
  // An analysis mode wins over the gray flag, which counts only while the mode is None. An
  // adjustment of three zeros adds no wrapper, and one amount other than zero is enough to add it
  // around whichever base was chosen.
  const Case cases[] = {
      {false, Analysis::None, {}, Filter::Plain{}},
      {true, Analysis::None, {}, Filter::Gray{}},
      {true, Analysis::Detail, {}, Filter::Analysis{Analysis::Detail}},
      {true, Analysis::None, {10, 0, 0}, Filter::Adjusted{BaseFilter::Gray{}, 10, 0, 0}},
      {true,
       Analysis::Detail,
       {20, 0, 0},
       Filter::Adjusted{BaseFilter::Analysis{Analysis::Detail}, 20, 0, 0}},
      {false, Analysis::None, {0, -5, 3}, Filter::Adjusted{BaseFilter::Plain{}, 0, -5, 3}},
  };
  for (const Case& c : cases) {
    Item item;
    item.grayscale = c.gray;
    item.analysis = c.analysis;
    item.adjust = c.adjust;
    // Prints the expected filter's key on failure, which tells the cases apart.
    EXPECT_EQ(item_filter(item), c.expected) << filter_key(c.expected, "x");
  }
}

TEST(Filter, BaseTurnsIntoTheSameFilter) {
  EXPECT_EQ(Filter(BaseFilter(BaseFilter::Plain{})), Filter(Filter::Plain{}));
  EXPECT_EQ(Filter(BaseFilter(BaseFilter::Gray{})), Filter(Filter::Gray{}));
  EXPECT_EQ(Filter(BaseFilter(BaseFilter::Analysis{Analysis::Detail})), analysis(Analysis::Detail));
  EXPECT_NE(analysis(Analysis::Detail), analysis(Analysis::Squint));
  // Two adjustments over the same base differ when their amounts do, even if the sum is equal.
  EXPECT_NE(Filter(Filter::Adjusted{Filter::Gray{}, 1, 0, 0}),
            Filter(Filter::Adjusted{Filter::Gray{}, 0, 1, 0}));
}

TEST(FilterApply, EmptyPicturePassesThroughEveryMode) {
  for (const Filter& f : every_mode()) {
    // One side of zero is enough to make a picture empty. The result must keep the other side too:
    // 0 × 3 may not turn into 0 × 0.
    for (auto [w, h] : {std::pair{0u, 0u}, std::pair{0u, 3u}, std::pair{5u, 0u}}) {
      const Picture empty{w, h, {}};
      EXPECT_EQ(apply_filter(empty, f), empty) << filter_key(f, "x");
    }
  }
}

TEST(FilterApply, KeepsSizeOfOddAndTinyPictures) {
  for (const Filter& f : every_mode()) {
    // A single pixel, odd sides and a single column, where a blur or a neighbour lookup runs over
    // the edge on nearly all pixels.
    for (auto [w, h] : {std::pair{1u, 1u}, std::pair{7u, 5u}, std::pair{1u, 40u}}) {
      const Picture out = apply_filter(noise(w, h, 3), f);
      EXPECT_EQ(out.width, w);
      EXPECT_EQ(out.height, h);
      EXPECT_TRUE(out.well_formed()) << filter_key(f, "x");
    }
  }
}

TEST(FilterApply, AlphaIsKeptExceptBySquint) {
  const Picture input = noise(33, 17, 9);
  for (const Filter& f : every_mode()) {
    const std::string key = filter_key(f, "x");
    // The key of an adjusted filter contains the name of its base, so this search also finds the
    // adjusted Squint in the list and not just the bare mode.
    const bool squints = key.find("Squint") != std::string::npos;
    const bool detail = key.find("Detail") != std::string::npos;
    if (squints || detail) continue;
    const Picture out = apply_filter(input, f);
    for (std::size_t i = 0; i < input.pixel_count(); ++i)
      ASSERT_EQ(alpha(out, i), alpha(input, i)) << key;
  }
  // Detail takes alpha from its work copy, which at this size is the input.
  const Picture detail = apply_filter(input, analysis(Analysis::Detail));
  for (std::size_t i = 0; i < input.pixel_count(); ++i)
    ASSERT_EQ(alpha(detail, i), alpha(input, i));
}

TEST(FilterApply, PlainAndNoneGiveTheInput) {
  const Picture input = noise(12, 9, 1);
  EXPECT_EQ(apply_filter(input, Filter::Plain{}), input);
  EXPECT_EQ(apply_filter(input, analysis(Analysis::None)), input);
  // Three zero amounts over the plain base must return the exact bytes, with no loss from a trip
  // through floating point.
  EXPECT_EQ(apply_filter(input, Filter::Adjusted{Filter::Plain{}, 0, 0, 0}), input);
}

TEST(FilterGray, LuminanceWeightsRoundedDown) {
  const Picture out = apply_filter(
      row_of({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {10, 100, 200}}), Filter::Gray{});
  // The weights are 0.2126, 0.7152 and 0.0722, and the sum is cut off, not rounded. For (10, 100,
  // 200) it is 2.1 + 71.5 + 14.4 = 88.1, so 88. White must still reach 255.
  const std::uint8_t expected[] = {54, 182, 18, 255, 88};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(pixel(out, i), (Color{expected[i], expected[i], expected[i]})) << i;
  }
}

TEST(FilterValues, LevelGraysAndBands) {
  struct Case {
    Color color;
    std::uint32_t levels;
    std::uint8_t gray;
  };
  // Level grays are the sRGB bytes of L* 8, 51.5, 95 (three) and 8, 29.75, 51.5, 73.25, 95 (five).
  const Case cases[] = {
      {{0, 0, 0}, 3, 24},                                 // L* 0: the first level, gray of L* 8
      {{30, 60, 200}, 3, 24},                             // L* 33.3: still the first level
      {{128, 128, 128}, 3, 123},                          // L* 53.6
      {{255, 255, 255}, 3, 241},                          // L* 100: the top level, never a fourth
      {{0, 0, 0}, 5, 24},        {{30, 60, 200}, 5, 70},  // 5 × 0.333 = 1.67
      {{128, 128, 128}, 5, 123}, {{0, 255, 0}, 5, 241},   // L* 87.7: 5 × 0.877 = 4.39, the top band
      {{255, 255, 255}, 5, 241},
  };
  // The band is the whole part of levels × L* / 100, held to the last band. At three levels L*
  // 53.6 gives 1.6 and so band 1, gray 123. White gives 3, one past the end, and is pulled back to
  // band 2. The picture path and the single-colour rule have to agree on each case.
  for (const Case& c : cases) {
    const Picture out = posterize_values(row_of({c.color}), c.levels);
    // The channels are cast to int because a stream would print 8-bit values as characters.
    EXPECT_EQ(pixel(out, 0), (Color{c.gray, c.gray, c.gray}))
        << int(c.color[0]) << "," << int(c.color[1]) << "," << int(c.color[2]) << " in " << c.levels;
    EXPECT_EQ(value_gray(c.color, true, c.levels), (Color{c.gray, c.gray, c.gray}));
  }
}

TEST(FilterValues, FiveLevelsUseEveryGray) {
  // Grays of L* near 10, 30, 50, 70, 90 fall in the five bands in order.
  const Picture out = posterize_values(
      row_of({{27, 27, 27}, {71, 71, 71}, {119, 119, 119}, {171, 171, 171}, {226, 226, 226}}), 5);
  // These L* lie near the middle of their bands: 5 × 0.1 = 0.5 falls in band 0, 5 × 0.3 = 1.5 in
  // band 1, and so on up to 4.5 in band 4.
  const std::uint8_t expected[] = {24, 70, 123, 180, 241};
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(pixel(out, i)[0], expected[i]) << i;
}

TEST(FilterValues, PictureMatchesTheSingleColourRule) {
  // The picture path compares luminances with precomputed band limits; the single-colour rule
  // takes the cube root. Both must agree on every colour, band edges included.
  std::vector<Color> colors = color_grid(3);
  // The grid steps by 3 and so misses most grays. Adding all 256 brings in each gray byte on both
  // sides of every band limit.
  for (int v = 0; v < 256; ++v)
    colors.push_back(
        {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)});
  const Picture input = row_of(colors);
  // Besides the 3 and 5 of the two value modes, 2 and 7 check that the limits are computed for any
  // such count and not just fixed for those two.
  for (std::uint32_t levels : {3u, 5u, 2u, 7u}) {
    const Picture out = posterize_values(input, levels);
    for (std::size_t i = 0; i < colors.size(); ++i)
      ASSERT_EQ(pixel(out, i), value_gray(colors[i], true, levels))
          << int(colors[i][0]) << "," << int(colors[i][1]) << "," << int(colors[i][2]) << " in " << levels;
  }
  // Ties the mode to the function: Values3 means three levels.
  const Picture values3 = apply_filter(input, analysis(Analysis::Values3));
  EXPECT_EQ(values3, posterize_values(input, 3));
}

TEST(FilterValueGray, UnquantisedIgnoresLevelsAndRoundTripsGrays) {
  for (const Color& c : color_grid(51)) {
    const Color plain = value_gray(c, false, 3);
    // Without quantising the number of levels has no effect, so even 0, which could not serve as a
    // divisor, is accepted.
    EXPECT_EQ(value_gray(c, false, 5), plain);
    EXPECT_EQ(value_gray(c, false, 0), plain);
    EXPECT_EQ(value_gray(c, true, 1), plain);  // fewer than two levels: no quantising
    EXPECT_EQ(plain[0], plain[1]);
    EXPECT_EQ(plain[1], plain[2]);
  }
  // A gray goes to lightness and back to a byte. One step of difference is allowed for rounding on
  // the way.
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<std::uint8_t>(v);
    EXPECT_NEAR(value_gray({b, b, b}, false, 0)[0], v, 1) << v;
  }
}

TEST(FilterSaturation, SingleColours) {
  const Picture out = apply_filter(
      row_of(
          {{0, 0, 0}, {255, 0, 0}, {128, 128, 128}, {7, 7, 7}, {255, 128, 0}, {200, 150, 170}, {40, 20, 0}}),
      analysis(Analysis::Saturation));
  // The value is 255 × (max − min) / max, rounded: (200, 150, 170) gives 255 × 50 / 200 = 63.75,
  // so 64. A colour whose smallest channel is 0 gives 255 however dark it is, as (40, 20, 0) does.
  // Black, where max is 0, gives 0.
  const std::uint8_t expected[] = {0, 255, 0, 0, 255, 64, 255};
  for (std::size_t i = 0; i < 7; ++i)
    EXPECT_EQ(pixel(out, i), (Color{expected[i], expected[i], expected[i]})) << i;
}

TEST(FilterAdjusted, SingleColourOperations) {
  struct Case {
    std::int8_t brightness, contrast, saturation;
    Color in, out;
  };
  const Case cases[] = {
      {100, 0, 0, {10, 100, 200}, {138, 228, 255}},  // adds 128, clamped
      {-100, 0, 0, {10, 100, 200}, {0, 0, 72}},
      {0, 100, 0, {120, 128, 140}, {96, 128, 176}},  // distance from mid-gray times 4
      {0, -50, 0, {0, 128, 255}, {96, 128, 160}},    // times 0.25: 159.75 rounds up
      {0, 0, -100, {255, 0, 0}, {76, 76, 76}},       // Y = 0.299 · 255
      {0, 0, 100, {100, 50, 50}, {135, 35, 35}},     // Y 64.95: twice the distance from it
  };
  // The contrast cases fit a factor of (1 + c / 100)²: 100 gives 4, so 120 goes to 128 − 8 × 4 =
  // 96, and -50 gives 0.25. Saturation scales the distance from Y by 1 + s / 100, so -100 leaves Y
  // itself. For (100, 50, 50) at 100, red is 64.95 + 2 × 35.05 = 135.05, so 135.
  for (const Case& c : cases) {
    // The row has an alpha of 77, which an adjustment must pass through unchanged.
    const Picture out = apply_filter(
        row_of({c.in}, 77), Filter::Adjusted{Filter::Plain{}, c.brightness, c.contrast, c.saturation});
    EXPECT_EQ(pixel(out, 0), c.out) << int(c.brightness) << " " << int(c.contrast) << " "
                                    << int(c.saturation);
    EXPECT_EQ(alpha(out, 0), 77);
  }
}

TEST(FilterAdjusted, AllZeroGivesTheBaseOutput) {
  const Picture input = noise(40, 30, 5);
  // The bases include Detail and Squint, which look at neighbouring pixels, so the smallest change
  // of the input by a zero adjustment could spread in the result.
  for (const BaseFilter& base : {BaseFilter(BaseFilter::Plain{}), BaseFilter(BaseFilter::Gray{}),
                                 BaseFilter(BaseFilter::Analysis{Analysis::Values3}),
                                 BaseFilter(BaseFilter::Analysis{Analysis::Detail}),
                                 BaseFilter(BaseFilter::Analysis{Analysis::Squint})})
    EXPECT_EQ(apply_filter(input, Filter::Adjusted{base, 0, 0, 0}), apply_filter(input, Filter(base)));
}

TEST(FilterAdjusted, AdjustsBeforeTheBase) {
  // Brightened first to (138, 228, 255), then grayed: 210. Graying first would give 88 + 128.
  const Picture out = apply_filter(row_of({{10, 100, 200}}), Filter::Adjusted{Filter::Gray{}, 100, 0, 0});
  // From (138, 228, 255) the gray is 29.3 + 163.1 + 18.4 = 210.8, cut off to 210. The other order
  // would give 88 + 128 = 216.
  EXPECT_EQ(pixel(out, 0), (Color{210, 210, 210}));
}

TEST(FilterColorBlind, MatrixRowsSumToOne) {
  for (ColorBlind k : {ColorBlind::Deuteranopia, ColorBlind::Protanopia, ColorBlind::Tritanopia}) {
    const ColorMatrix& m = color_blind_matrix(k);
    // For a gray, each output channel is the gray times the sum of its row, so a sum of 1 is what
    // keeps grays unchanged.
    for (int r = 0; r < 3; ++r)
      EXPECT_NEAR(m[r][0] + m[r][1] + m[r][2], 1.0f, 1e-3f) << color_blind_name(k) << r;
  }
}

TEST(FilterColorBlind, SingleColours) {
  struct Case {
    ColorBlind kind;
    Color in, out;
  };
  // Computed in double precision from the published matrices.
  const Case cases[] = {
      {ColorBlind::Deuteranopia, {255, 0, 0}, {163, 144, 0}},
      {ColorBlind::Deuteranopia, {0, 255, 0}, {239, 214, 58}},
      {ColorBlind::Deuteranopia, {0, 0, 255}, {0, 61, 251}},
      {ColorBlind::Protanopia, {255, 0, 0}, {109, 95, 0}},
      {ColorBlind::Protanopia, {0, 255, 0}, {255, 229, 0}},
      {ColorBlind::Protanopia, {200, 120, 40}, {145, 128, 27}},
      {ColorBlind::Tritanopia, {255, 0, 0}, {255, 0, 15}},
      {ColorBlind::Tritanopia, {0, 0, 255}, {0, 107, 150}},
      {ColorBlind::Tritanopia, {200, 120, 40}, {219, 102, 104}},
  };
  for (const Case& c : cases) {
    // Results outside the byte range are clamped, which is where the zeros and the 255s among the
    // expected values come from. One step of difference is allowed for rounding.
    const Color got = simulate_color_blind(c.kind, c.in);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(got[i], c.out[i], 1) << color_blind_name(c.kind) << " channel " << i;
  }
}

TEST(FilterColorBlind, PictureFollowsTheSingleColourRuleAndKeepsGrays) {
  const std::vector<Color> colors = color_grid(15);
  // An alpha of 99 in the whole row shows whether the simulation, which works on the three colour
  // channels, leaves the fourth alone.
  const Picture input = row_of(colors, 99);
  for (ColorBlind k : {ColorBlind::Deuteranopia, ColorBlind::Protanopia, ColorBlind::Tritanopia}) {
    const Picture out = apply_filter(input, Filter::ColorBlind{k});
    for (std::size_t i = 0; i < colors.size(); ++i) {
      // The picture path may differ by one step from the single-colour function, but alpha has to
      // match exactly.
      const Color single = simulate_color_blind(k, colors[i]);
      for (int c = 0; c < 3; ++c)
        ASSERT_NEAR(pixel(out, i)[c], single[c], 1) << color_blind_name(k) << " " << i;
      ASSERT_EQ(alpha(out, i), 99);
    }
    for (int v : {0, 1, 64, 128, 200, 255}) {
      const auto b = static_cast<std::uint8_t>(v);
      const Color g = simulate_color_blind(k, {b, b, b});
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(g[c], v, 1) << color_blind_name(k) << " gray " << v;
    }
  }
}

// The AVX2 loops must give the portable loops' bytes, tails of fewer than eight pixels included.
TEST(FilterApply, VectorLoopsGiveThePortableBytes) {
  // Starts from the shared list and adds stronger adjustments, among them the extremes at which
  // channels run into the clamps.
  std::vector<Filter> filters = every_mode();
  for (BaseFilter base :
       {BaseFilter{BaseFilter::Plain{}}, BaseFilter{BaseFilter::Analysis{Analysis::Values3}}})
    for (auto [b, c, s] : {std::tuple{10, 20, -30}, std::tuple{100, 0, 0}, std::tuple{-100, -100, -100},
                           std::tuple{127, 127, 127}, std::tuple{-37, 55, 12}})
      filters.push_back(Filter::Adjusted{base, static_cast<std::int8_t>(b), static_cast<std::int8_t>(c),
                                         static_cast<std::int8_t>(s)});
  // 301 is 37 × 8 + 5, so a row leaves a tail of five pixels. The whole picture has 20167 pixels
  // and leaves seven, so a tail remains whether a loop runs by row or over the full buffer.
  Picture input = noise(301, 67, 5);
  // Flat runs and saturated corners as well as noise, so clamps and detail stops are all met.
  for (std::uint32_t x = 0; x < 120; ++x)
    for (std::uint32_t y = 0; y < 30; ++y)
      for (std::size_t ch = 0; ch < 3; ++ch)
        input.rgba[(static_cast<std::size_t>(y) * 301 + x) * 4 + ch] = x < 60 ? 255 : 0;
  for (const Filter& f : filters) {
    // The switch is global, so it has to be set before each of the two runs.
    kernels::allow_avx2(false);
    const Picture portable = apply_filter(input, f);
    // Set back to true here, which also leaves the vector loops allowed for the tests that run
    // later.
    kernels::allow_avx2(true);
    EXPECT_EQ(apply_filter(input, f), portable) << filter_key(f, "");
  }
}

TEST(FilterDetail, RankedValueIsNthElements) {
  std::mt19937 rng(3);
  // The range starts just below zero, so slightly negative values are ranked too.
  std::uniform_real_distribution<float> spread(-0.001f, 1.0f);
  std::vector<float> mixed(5000);
  for (float& v : mixed)
    v = spread(rng);
  std::vector<float> ties(3000);
  // Just seven different values in 3000 places, multiples of 0.125 that a float holds exactly.
  // Each rank then falls in a long run of equal values.
  for (std::size_t i = 0; i < ties.size(); ++i)
    ties[i] = static_cast<float>(i % 7) * 0.125f;
  const std::vector<float> cases[] = {mixed, ties, {0.5f}, {-0.0f, 0.0f, 3.0f, -2.0f, 1e-30f, -1e-30f}};
  for (const std::vector<float>& values : cases)
    for (std::size_t rank :
         {std::size_t{0}, values.size() / 2, values.size() * 98 / 100, values.size() - 1}) {
      // nth_element reorders what it is given, so it works on a copy. It leaves at the position of
      // the rank the value a full sort would put there. For the list of one value, all four ranks
      // come to 0.
      std::vector<float> order = values;
      std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(rank), order.end());
      EXPECT_EQ(kernels::value_at_rank(values, rank), order[rank]) << values.size() << " at " << rank;
    }
}

TEST(FilterDetail, FlatPictureGetsTheFirstStop) {
  // With no differences between neighbours there is no detail to show, so the colour of the
  // picture plays no part, and the given alpha of 200 is kept.
  const Picture out = apply_filter(solid(64, 48, {90, 140, 30}, 200), analysis(Analysis::Detail));
  for (std::size_t i = 0; i < out.pixel_count(); ++i) {
    ASSERT_EQ(pixel(out, i), (Color{0, 0, 4})) << i;
    ASSERT_EQ(alpha(out, i), 200);
  }
}

TEST(FilterDetail, BrightestAtAnEdge) {
  Picture p = solid(200, 20, {0, 0, 0});
  // Paints the right half white, which leaves one vertical edge between columns 99 and 100.
  for (std::uint32_t y = 0; y < 20; ++y)
    for (std::uint32_t x = 100; x < 200; ++x)
      for (int c = 0; c < 3; ++c)
        p.rgba[(y * 200 + x) * 4 + static_cast<std::size_t>(c)] = 255;
  const Picture out = apply_filter(p, analysis(Analysis::Detail));
  EXPECT_EQ(pixel(out, 10 * 200 + 5), (Color{0, 0, 4}));
  // The first white column, in a middle row so that the upper and lower borders play no part.
  // Lower limits are enough here: the edge must be bright, unlike the first stop found in the flat
  // area.
  const Color edge = pixel(out, 10 * 200 + 100);
  EXPECT_GT(edge[0], 200);
  EXPECT_GT(edge[1], 100);
}

// A picture whose every pixel is doubled both ways: its area-averaged half is the original.
Picture doubled(const Picture& p) {
  // Halving x and y as integers sends each 2 × 2 block to one source pixel. The average of four
  // equal pixels is that pixel, with no rounding, which the test below relies on.
  Picture out = make_picture(p.width * 2, p.height * 2);
  for (std::uint32_t y = 0; y < out.height; ++y)
    for (std::uint32_t x = 0; x < out.width; ++x)
      for (int c = 0; c < 4; ++c)
        out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4 + static_cast<std::size_t>(c)] =
            p.rgba[(static_cast<std::size_t>(y / 2) * p.width + x / 2) * 4 + static_cast<std::size_t>(c)];
  return out;
}

TEST(FilterDetail, LargePicturesWorkAt1024AndComeBackAtFullSize) {
  // A width of 1024 is the largest the modes work on directly, so this picture is filtered as it
  // is, while its doubled version must first be reduced to it.
  Picture small = noise(1024, 600, 11);
  small = blur(std::move(small), 3.0f);  // structure at several scales, not only pixel noise
  const Picture large = doubled(small);
  for (Analysis mode : {Analysis::Detail, Analysis::Squint}) {
    const Picture at_full = apply_filter(small, analysis(mode));
    ASSERT_EQ(at_full.width, 1024u);
    ASSERT_EQ(at_full.height, 600u);
    const Picture out = apply_filter(large, analysis(mode));
    ASSERT_EQ(out.width, 2048u);
    ASSERT_EQ(out.height, 1200u);
    // The large picture's result must equal the small one's, scaled up with the triangle filter.
    // This holds only if the reduction gives back the small picture exactly and the filter runs at
    // that size.
    EXPECT_EQ(out, resize(at_full, 2048, 1200, ResizeFilter::Triangle)) << analysis_name(mode);
  }
}

TEST(FilterSquint, BlursColourAndAlphaTogether) {
  Picture p = solid(100, 10, {255, 255, 255}, 255);
  // Makes the left half black and fully transparent. Colour and alpha then have their edge at the
  // same place, between columns 49 and 50.
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 0; x < 50; ++x) {
      std::uint8_t* px = &p.rgba[(y * 100 + x) * 4];
      px[0] = px[1] = px[2] = 0;
      px[3] = 0;
    }
  const Picture out = apply_filter(p, analysis(Analysis::Squint));
  // The two pixels that touch across the edge in row 5. Blurring has to raise the left one above 0
  // and bring the right one below 255, in alpha as in colour.
  const std::size_t left_of_edge = 5 * 100 + 49, right_of_edge = 5 * 100 + 50;
  EXPECT_GT(alpha(out, left_of_edge), 0);
  EXPECT_LT(alpha(out, right_of_edge), 255);
  EXPECT_GT(pixel(out, left_of_edge)[0], 0);
  // Column 0 lies 50 pixels from the edge, which is 25 σ, so nothing of the right half arrives
  // there. Column 99 is as far away on the other side and stays opaque.
  EXPECT_EQ(alpha(out, 5 * 100), 0);  // σ = 2 pixels: far from the edge nothing moves
  EXPECT_EQ(alpha(out, 5 * 100 + 99), 255);
}

}  // namespace
}  // namespace qv
