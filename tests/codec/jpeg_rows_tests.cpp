/*
 * Checks that decoding a JPEG band by band, and shrinking it band by band, gives the very pixels
 * the whole-picture route gives. collect() runs decode_jpeg_rows and gathers what the sink
 * receives, while decode_picture supplies the reference, cut down to RGB by rgb_of. The row decode
 * may decline by returning false, so one test lists inputs that must match, one lists inputs that
 * must be declined, and one damages bytes and accepts either outcome. The RowShrinker tests
 * register targets, feed rows, then compare take() with reduce or shrink_triangle on the whole
 * picture.
 */
#include "codec/jpeg_rows.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "codec/transform.h"
#include "storage/files.h"

#include "support/pictures.h"

namespace qv {
namespace {

using testing::gradient;
using testing::noise;
using testing::turbo_jpeg;

// Every row the sink was given, in order.
struct Collected {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  bool decoded = false;
};

Collected collect(const std::string& bytes, const DecodeBudget& budget = {}, std::uint32_t fit = 0) {
  Collected c;
  JpegRowSink sink;
  sink.begin = [&](std::uint32_t w, std::uint32_t h) {
    c.width = w;
    c.height = h;
    return true;
  };
  // Needs the width that begin stored, so begin has to run first. A row is width * 3 bytes with no
  // padding, and the cast makes the product a size_t rather than a 32-bit value.
  sink.rows = [&](const std::uint8_t* rgb, std::uint32_t count) {
    c.rgb.insert(c.rgb.end(), rgb, rgb + static_cast<std::size_t>(count) * c.width * 3);
  };
  c.decoded = decode_jpeg_rows(bytes, sink, budget, fit);
  return c;
}

std::vector<std::uint8_t> rgb_of(const Picture& picture) {
  std::vector<std::uint8_t> rgb;
  // The end pointer is the alpha byte at i + 3, which insert leaves out, so three of each four
  // bytes are copied.
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
    rgb.insert(rgb.end(), &picture.rgba[i], &picture.rgba[i + 3]);
  return rgb;
}

// RowShrinker is fed RGB and has no alpha to work from, so the reference picture must have alpha
// 255 throughout before the two results can be equal.
Picture opaque(Picture picture) {
  for (std::size_t i = 3; i < picture.rgba.size(); i += 4)
    picture.rgba[i] = 255;
  return picture;
}

TEST(JpegRows, SameValuesAsTheWholeDecode) {
  struct Case {
    const char* name;
    std::string bytes;
    std::uint32_t fit = 0;  // the DCT scale as decode_picture's jpeg_fit picks it
  };
  const Case cases[] = {
      {"4:2:0, odd size", *encode_jpeg(noise(101, 67, 1), 85)},
      {"4:4:4", turbo_jpeg(gradient(64, 40), TJSAMP_444, 0)},
      {"4:2:2, progressive", turbo_jpeg(noise(90, 33, 2), TJSAMP_422, TJFLAG_PROGRESSIVE)},
      {"gray", turbo_jpeg(gradient(48, 50), TJSAMP_GRAY, 0)},
      {"4:2:0 at 1/4, odd size", *encode_jpeg(noise(403, 301, 6), 85), 100},
      {"4:2:0 at 3/8", *encode_jpeg(noise(203, 131, 7), 85), 70},
      {"4:4:4 at 1/8", turbo_jpeg(noise(170, 90, 8), TJSAMP_444, 0), 20},
      {"4:2:2 at 1/2, progressive", turbo_jpeg(noise(90, 66, 9), TJSAMP_422, TJFLAG_PROGRESSIVE), 45},
      {"gray at 5/8", turbo_jpeg(gradient(80, 50), TJSAMP_GRAY, 0), 50},
      {"fit above the size: whole", *encode_jpeg(noise(60, 40, 10), 85), 100},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    DecodeOptions options;
    // Both decoders get the same fit; with different ones the sizes would already disagree.
    options.jpeg_fit = c.fit;
    const auto whole = decode_picture(c.bytes, options);
    ASSERT_TRUE(whole.ok()) << c.name << ": " << whole.error().text;
    const Collected rows = collect(c.bytes, {}, c.fit);
    EXPECT_TRUE(rows.decoded) << c.name;
    EXPECT_EQ(rows.width, whole->width) << c.name;
    EXPECT_EQ(rows.height, whole->height) << c.name;
    EXPECT_EQ(rows.rgb, rgb_of(*whole)) << c.name;
  }
}

TEST(JpegRows, DeclinesWhatOnlyTheWholeDecodeMayAnswer) {
  const std::string jpeg = *encode_jpeg(noise(80, 60, 3), 85);
  DecodeBudget small;
  // Below both sides of the 80 x 60 JPEG, so the budget alone is the reason to decline it.
  small.max_side = 40;
  struct Case {
    const char* name;
    std::string bytes;
    DecodeBudget budget;
  };
  // The stray-bytes case drops the two-byte end marker FF D9, adds "xx" and puts the marker back,
  // so the file still ends as a JPEG should.
  const Case cases[] = {
      {"CMYK", turbo_jpeg(noise(40, 30, 4), TJSAMP_444, 0, true), {}},
      // The whole decode refuses it, or fills the rest with gray and says so in a warning.
      {"cut short", jpeg.substr(0, jpeg.size() / 2), {}},
      {"stray bytes before the end", jpeg.substr(0, jpeg.size() - 2) + "xx\xFF\xD9", {}},
      {"over the budget", jpeg, small},
      {"not a JPEG", *encode_png(noise(8, 8, 5)), {}},
      // libjpeg decodes it; TurboJPEG's header refuses its components' sampling.
      {"sampling TurboJPEG has no name for",
       *read_whole_file(QUIVERLEN_FIXTURES "/../../fuzz/corpus/codec/unnamed-sampling.jpg"),
       {}},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(collect(c.bytes, c.budget).decoded) << c.name;

  JpegRowSink declining;
  bool rows = false;
  // A sink that answers false from begin must get no rows, and the decode must report false even
  // though the JPEG is intact.
  declining.begin = [](std::uint32_t, std::uint32_t) { return false; };
  declining.rows = [&](const std::uint8_t*, std::uint32_t) { rows = true; };
  EXPECT_FALSE(decode_jpeg_rows(jpeg, declining));
  EXPECT_FALSE(rows);
}

// Damage anywhere: the rows either stop, or are the very rows the whole decode gives.
TEST(JpegRows, DamagedFilesStopOrGiveTheWholeDecodesRows) {
  const std::string jpeg = *encode_jpeg(noise(48, 40, 6), 85);
  std::size_t declined = 0;
  // Starts at 2 to keep the start-of-image marker FF D8 whole.
  for (std::size_t at = 2; at < jpeg.size(); at += 5) {
    std::string bytes = jpeg;
    // XOR with a nonzero value changes the byte whatever it was, so each round really tests a
    // damaged file.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
    const Collected rows = collect(bytes);
    if (!rows.decoded) {
      ++declined;
      continue;
    }
    // A finished row decode obliges the whole decode to succeed too. The reverse is not asked for:
    // rows may decline a file the whole decode still reads.
    const auto whole = decode_picture(bytes);
    ASSERT_TRUE(whole.ok()) << "byte " << at;
    EXPECT_EQ(rows.rgb, rgb_of(*whole)) << "byte " << at;
  }
  // Without this the test would also pass if no damage were ever noticed.
  EXPECT_GT(declined, 0u);
}

TEST(RowShrinker, SameAsShrinkingTheWholePicture) {
  using Filter = RowShrinker::Filter;
  struct Case {
    std::uint32_t width, height, to_width, to_height;
    Filter filter;
  };
  const Case cases[] = {
      {400, 300, 32, 32, Filter::Triangle},
      {33, 97, 32, 32, Filter::Triangle},
      {32, 90, 32, 32, Filter::Triangle},  // only rows resampled
      {250, 41, 7, 41, Filter::Triangle},
      {400, 300, 160, 160, Filter::Area},
      {333, 100, 160, 160, Filter::Area},  // the height grows
      {161, 161, 160, 160, Filter::Area},
      {1000, 750, 512, 384, Filter::Area},  // a photograph's small texture from its 1/4 decode
      {1000, 750, 250, 300, Filter::Area},
  };
  for (const Case& c : cases) {
    const Picture picture = opaque(noise(c.width, c.height, c.width * 7 + c.height));
    const std::vector<std::uint8_t> rgb = rgb_of(picture);
    const Picture expected = c.filter == Filter::Area ? reduce(picture, c.to_width, c.to_height)
                                                      : shrink_triangle(picture, c.to_width, c.to_height);
    // The result must not depend on how the rows are cut. For a height of 41, bands of 7 make five
    // full bands and a last one of 6, which the std::min below provides.
    for (const std::uint32_t band : {1u, 7u, c.height}) {
      RowShrinker shrinker(c.width, c.height);
      const std::size_t target = shrinker.add_target(c.to_width, c.to_height, c.filter);
      for (std::uint32_t y = 0; y < c.height; y += band)
        shrinker.add_rows(rgb.data() + static_cast<std::size_t>(y) * c.width * 3,
                          std::min(band, c.height - y));
      EXPECT_EQ(shrinker.take(target), expected) << c.width << " x " << c.height << " to " << c.to_width
                                                 << " x " << c.to_height << ", bands of " << band;
    }
  }
}

TEST(RowShrinker, SeveralTargetsInOnePass) {
  const Picture picture = opaque(noise(300, 200, 9));
  const std::vector<std::uint8_t> rgb = rgb_of(picture);
  RowShrinker shrinker(300, 200);
  const std::size_t grid = shrinker.add_target(32, 32, RowShrinker::Filter::Triangle);
  const std::size_t working = shrinker.add_target(160, 160, RowShrinker::Filter::Area);
  // Both targets are registered before the rows arrive, so this one call feeds them both; the
  // index from add_target picks the picture out afterwards.
  shrinker.add_rows(rgb.data(), 200);
  EXPECT_EQ(shrinker.take(grid), shrink_triangle(picture, 32, 32));
  EXPECT_EQ(shrinker.take(working), reduce(picture, 160, 160));
}

}  // namespace
}  // namespace qv
