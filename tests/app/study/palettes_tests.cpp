/*
 * Checks what happens to a picture on the way to its palette: the crop, the clustering into
 * colours, and the job that reads a file and does both. The job is called directly on the test's
 * thread here, with no app or board. Its result holds either colours or an error text, next to the
 * item id and generation it was given. Files are written to a temporary directory under the name
 * of the case.
 */
#include "app/study/palettes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "app/editing/adding.h"
#include "app/shell/app.h"
#include "codec/codec.h"
#include "filters/palette.h"
#include "storage/files.h"
#include "storage/store.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace qv {
namespace {

// Returns an empty list for a failed job, so a comparison with expected colours fails without
// throwing.
std::vector<Color> colors_of(const PaletteResult& result) {
  const auto* colors = std::get_if<std::vector<Color>>(&result.result);
  return colors ? *colors : std::vector<Color>{};
}

std::string error_of(const PaletteResult& result) {
  const auto* error = std::get_if<std::string>(&result.result);
  return error ? *error : std::string();
}

TEST(CropPicture, TheVisiblePartAtLeastOnePixelAndInside) {
  const Picture p = testing::gradient(10, 8);
  struct Case {
    const char* name;
    Rect4 crop;
    std::uint32_t x, y, w, h;
  };
  // Edges are fractions of the 10 × 8 picture. In the thin case 3.3 and 3.4 fall in the same
  // column, which is still kept one pixel wide. In the case past the edges the left edge 9.5
  // becomes column 9, and the others are held to the picture.
  const Case cases[] = {
      {"whole", {0, 0, 1, 1}, 0, 0, 10, 8},
      {"right half, top quarter", {0.5f, 0, 1, 0.25f}, 5, 0, 5, 2},
      {"thinner than a pixel", {0.33f, 0, 0.34f, 1}, 3, 0, 1, 8},
      {"past the edges", {0.95f, -0.5f, 2.0f, 1.5f}, 9, 0, 1, 8},
      {"not a number", {NAN, 0, 1, 1}, 0, 0, 1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture out = crop_picture(p, c.crop);
    ASSERT_EQ(out.width, c.w);
    ASSERT_EQ(out.height, c.h);
    // The checks up to here must stop the test, because the comparison below reads four bytes from
    // the output.
    ASSERT_TRUE(out.well_formed());
    EXPECT_TRUE(std::equal(out.rgba.begin(), out.rgba.begin() + 4,
                           p.rgba.begin() + static_cast<std::ptrdiff_t>((c.y * 10 + c.x) * 4)));
  }
}

TEST(ExtractPaletteAsCardsUseIt, EqualTwoColoursAndTheSizeLimit) {
  // Two colours in equal numbers: the mean seeds centre 0 and ends empty; the last pixel's
  // colour wins the seeding tie and comes first.
  Picture two = make_picture(4, 4, 10, 200, 30, 255);
  // Overwrites red, green and blue of the first eight pixels; the alpha of 255 stays.
  for (std::size_t i = 0; i < 8; ++i)
    std::fill_n(two.rgba.begin() + static_cast<std::ptrdiff_t>(i * 4), 3, std::uint8_t{250});
  const auto palette = extract_palette(two, 6);
  // Six colours are asked for, but only as many come back as the picture has.
  ASSERT_EQ(palette.size(), 2u);
  EXPECT_EQ(palette[0], (PaletteEntry{{10, 200, 30}, 0.5f}));
  EXPECT_EQ(palette[1], (PaletteEntry{{250, 250, 250}, 0.5f}));

  // Up to 160 a side the picture is clustered as it is: a one-pixel line keeps its own colour.
  Picture small = make_picture(100, 160, 0, 0, 0, 255);
  std::fill_n(small.rgba.begin(), 4 * 100, std::uint8_t{255});
  const auto full = extract_palette(small, 6);
  ASSERT_EQ(full.size(), 2u);
  EXPECT_EQ(full[1], (PaletteEntry{{255, 255, 255}, 100.0f / 16000.0f}));
  // Past 160 on either side, 100 × 400 as much as 1000 × 400, it is reduced to 160 × 160, so
  // the clustering never sees more than 25,600 colours: the line averages into one row of grays.
  for (const std::uint32_t width : {100u, 1000u}) {
    Picture large = make_picture(width, 400, 0, 0, 0, 255);
    std::fill_n(large.rgba.begin(), 4 * width, std::uint8_t{255});
    const auto reduced = extract_palette(large, 6);
    ASSERT_EQ(reduced.size(), 2u) << width;
    // The white line ends up in one row of 160 pixels out of 25600. Its share stays 1 / 160, but
    // its colour is mixed with the black below because 400 rows shrink to 160.
    EXPECT_FLOAT_EQ(reduced[1].second, 160.0f / 25600.0f) << width;
    EXPECT_LT(reduced[1].first[0], 255) << width;
  }
}

TEST(PaletteJob, FailuresAreTextsAndNeverReachTheDecoder) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // One file declares a huge size, one starts like a PNG but goes on with filler, and one has no
  // picture format at all.
  const Case cases[] = {
      {"over the decode budget", testing::png_declaring(30000, 30000)},
      {"damaged", std::string("\x89PNG\r\n\x1a\n") + std::string(40, 'x')},
      {"not a picture", "hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / c.name;
    ASSERT_TRUE(write_file_atomically(path, c.bytes).ok());
    const PaletteResult result = palette_job({path, 7, {0, 0, 1, 1}, 6, 3});
    // The item and generation must come back with a failure too, or the caller could not tell
    // which request it answers.
    EXPECT_EQ(result.item, 7u);
    EXPECT_EQ(result.generation, 3u);
    EXPECT_FALSE(error_of(result).empty());
  }
  // A file that cannot be read is reported in the same way as one that cannot be decoded.
  EXPECT_FALSE(error_of(palette_job({dir / "missing.png", 7, {0, 0, 1, 1}, 6, 3})).empty());
}

TEST(PaletteJob, UsesOnlyTheCroppedPart) {
  testing::TempDir dir;
  Picture p = make_picture(20, 10, 200, 0, 0, 255);
  // Turns the right half from red to blue. PNG is lossless, so the colours can be compared exactly
  // after the round trip.
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 10; x < 20; ++x)
      p.rgba[(y * 20 + x) * 4 + 2] = 200, p.rgba[(y * 20 + x) * 4] = 0;
  ASSERT_TRUE(write_file_atomically(dir / "p.png", *encode_png(p)).ok());
  EXPECT_EQ(colors_of(palette_job({dir / "p.png", 1, {0.5f, 0, 1, 1}, 6, 0})),
            (std::vector<Color>{{0, 0, 200}}));
  // The whole picture as a counter-check: both colours are found, so the single one above is due
  // to the crop.
  EXPECT_EQ(colors_of(palette_job({dir / "p.png", 1, {0, 0, 1, 1}, 10, 0})).size(), 2u);
}

}  // namespace
}  // namespace qv
