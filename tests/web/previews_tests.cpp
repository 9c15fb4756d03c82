/*
 * Checks the thumbnails made from picture bytes: the JPEG's size for several shapes and formats,
 * and an empty result for input that cannot or must not be decoded.
 */
#include "web/previews.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/codec.h"
#include "support/pictures.h"

namespace qv {
namespace {

TEST(ThumbnailJpeg, FitsA480SquareKeepingTheShape) {
  // The longer side becomes 480 and the other follows in proportion: 3000 × 2000 gives 480 × 320.
  // For 2 × 1000 the width would be 0.96, and it must not drop to zero.
  const struct {
    const char* what;
    std::string bytes;
    std::uint32_t width;
    std::uint32_t height;
  } cases[] = {
      {"wide PNG", *encode_png(make_picture(1000, 500, 10, 20, 30, 255)), 480, 240},
      {"small PNG, enlarged", *encode_png(make_picture(100, 50, 10, 20, 30, 255)), 480, 240},
      // Decoded at a DCT scale first: the size still follows the header.
      {"large JPEG", *encode_jpeg(make_picture(3000, 2000, 90, 60, 30, 255), 90), 480, 320},
      {"a thin line keeps one pixel", *encode_png(make_picture(2, 1000, 1, 2, 3, 255)), 1, 480},
      {"see-through PNG", *encode_png(make_picture(300, 300, 200, 0, 0, 0)), 480, 480},
  };
  for (const auto& c : cases) {
    const auto thumbnail = thumbnail_jpeg(c.bytes);
    ASSERT_TRUE(thumbnail) << c.what;
    const auto info = read_picture_info(*thumbnail);
    ASSERT_TRUE(info.ok()) << c.what;
    EXPECT_EQ(info->format, PictureFormat::Jpeg) << c.what;
    EXPECT_EQ(info->width, c.width) << c.what;
    EXPECT_EQ(info->height, c.height) << c.what;
  }
}

TEST(ThumbnailJpeg, NothingForWhatDoesNotDecodeWithinTheBudget) {
  // Under 250 bytes that claim ten billion pixels: the refusal has to come from the declared size,
  // before memory is set aside for it.
  const std::string png_header_only = testing::png_declaring(100'000, 100'000);
  EXPECT_LT(png_header_only.size(), 250u);
  // The TIFF header needs its explicit length of 8, since a string built from the bare literal
  // would stop at the first zero byte.
  for (const std::string& bytes :
       {png_header_only, std::string("II*\0\x08\0\0\0", 8), std::string("<html></html>"), std::string()})
    EXPECT_FALSE(thumbnail_jpeg(bytes)) << bytes.size();
}

}  // namespace
}  // namespace qv
