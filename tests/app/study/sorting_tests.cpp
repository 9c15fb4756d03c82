/*
 * Checks the steps that turn a picture into a place in a sort: decode_for_sort reads a file at a
 * small size, sort_key measures its lightness, hue and chroma, and sort_value makes one number of
 * them. Smaller values come first.
 */
#include "app/study/sorting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editing/adding.h"
#include "app/shell/app.h"
#include "codec/codec.h"
#include "storage/files.h"
#include "storage/store.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace qv {
namespace {

// The left half in one colour, the right half in another.
Picture halves(std::uint32_t w, std::uint32_t h, Color left, Color right, std::uint8_t alpha = 255) {
  Picture p = make_picture(w, h, 0, 0, 0, alpha);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      // With an odd width the middle column belongs to the right half.
      const Color& c = x < w / 2 ? left : right;
      std::copy(c.begin(), c.end(), p.rgba.begin() + static_cast<std::ptrdiff_t>((y * w + x) * 4));
    }
  return p;
}

TEST(SortKey, SyntheticPictures) {
  struct Case {
    const char* name;
    Picture picture;
    float lightness;
    float hue;
    float chroma;
  };
  // Hue is the middle of a bin 10 degrees wide, so red at 0 gives 5 and blue at 240 gives 245. On
  // a tie the later bin wins: equal red and green give 125. Lightness is the mean, (53.24 + 87.73)
  // / 2 for those halves.
  const Case cases[] = {
      {"red", make_picture(64, 64, 255, 0, 0, 255), 53.24f, 5, 1},
      {"blue", make_picture(200, 100, 0, 0, 255, 255), 32.30f, 245, 1},
      {"mid gray", make_picture(10, 10, 119, 119, 119, 255), 50.03f, 355, 0},  // every bin ties
      // Chroma 0.11: a faint pink.
      {"faint", make_picture(30, 30, 255, 227, 227, 255), 92.46f, 5, 28.0f / 255.0f},
      {"half red half green", halves(100, 100, {255, 0, 0}, {0, 255, 0}), 70.48f, 125, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stats = sort_key(c.picture);
    ASSERT_TRUE(stats);
    EXPECT_NEAR(stats->lightness, c.lightness, 0.1f);
    EXPECT_EQ(stats->hue, c.hue);
    EXPECT_NEAR(stats->chroma, c.chroma, 1e-5f);
  }
  EXPECT_FALSE(sort_key(make_picture(10, 10, 255, 0, 0, 15)));  // all but transparent
  EXPECT_FALSE(sort_key(Picture{}));
}

TEST(SortValue, GraysGoLastByColour) {
  const SortStats faint{91.5f, 5, 0.11f};
  const SortStats magenta{60, 305, 0.9f};
  // By color, a chroma of 0.11 counts as gray and gets 1000 + (100 - 91.5), beyond any hue in
  // degrees. By lightness the value is just 100 - 91.5 = 8.5, so lighter pictures come first.
  EXPECT_FLOAT_EQ(sort_value(faint, true), 1008.5f);
  EXPECT_GT(sort_value(faint, true), sort_value(magenta, true));
  EXPECT_FLOAT_EQ(sort_value(faint, false), 8.5f);
  EXPECT_FLOAT_EQ(sort_value({50, 125, 1}, true), 125);
}

TEST(DecodeForSort, FitsThe256BoxFromTheDeclaredSize) {
  testing::TempDir dir;
  const Picture wide = halves(600, 300, {200, 30, 30}, {30, 30, 200});
  const auto jpeg = encode_jpeg(wide, 90);
  ASSERT_TRUE(jpeg);
  const auto path = dir / "wide.jpg";
  ASSERT_TRUE(write_file_atomically(path, *jpeg).ok());
  const auto fitted = decode_for_sort(path);
  ASSERT_TRUE(fitted);
  // The longer side becomes 256 and the other keeps the ratio: 600 × 300 scales to 256 × 128.
  // Small pictures are enlarged too, 10 × 20 to 128 × 256.
  EXPECT_EQ(fitted->width, 256u);
  EXPECT_EQ(fitted->height, 128u);
  const auto png = encode_png(make_picture(10, 20, 1, 2, 3, 255));
  ASSERT_TRUE(write_file_atomically(dir / "small.png", *png).ok());
  const auto enlarged = decode_for_sort(dir / "small.png");
  ASSERT_TRUE(enlarged);
  EXPECT_EQ(enlarged->width, 128u);
  EXPECT_EQ(enlarged->height, 256u);
  EXPECT_FALSE(decode_for_sort(dir / "missing.png"));
}

}  // namespace
}  // namespace qv
