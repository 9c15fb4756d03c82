/*
 * Checks how picture files become pixels for the board, for thumbnails and for animations. Board
 * textures are shrunk to fit 4096 a side, or 512 for the small variant, then filtered; plain ones
 * also provide pixels for colour picking. Thumbnails are fitted to 220, and animations are limited
 * in frame count, frame size and total memory. Most tests write generated bytes to a temporary
 * folder, decode them from there, and compare the outcome with sizes worked out by hand or with
 * pixels computed through the codec's own functions.
 */
#include "app/pictures/texture_decode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/pictures/textures.h"
#include "codec/codec.h"
#include "codec/transform.h"

#include "support/gifs.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using testing::full_frame;
using testing::GifFrameSpec;
using testing::gradient;
using ::testing::HasSubstr;
using testing::make_gif;
using testing::noise;
using testing::TempDir;
using testing::turbo_jpeg;
using testing::write_file;

// Columns of a few values that repeat: cheap to encode at any size, and any shrink or copy that
// is not the area average of the right source shows in the pixels.
Picture stripes(std::uint32_t w, std::uint32_t h) {
  Picture p = make_picture(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      // The four channels repeat every 7, 5, 3 and 2 pixels, so a shift in either direction
      // changes the pixels. Nothing overflows a byte: the peaks are 6 × 40 = 240, 4 × 60 = 240 and
      // 2 × 100 = 200, and alpha is 255 or 155.
      px[0] = static_cast<std::uint8_t>((x % 7) * 40);
      px[1] = static_cast<std::uint8_t>((y % 5) * 60);
      px[2] = static_cast<std::uint8_t>(((x + y) % 3) * 100);
      px[3] = static_cast<std::uint8_t>(255 - (x % 2) * 100);
    }
  return p;
}

PictureSize size_of(const Picture& p) {
  return {p.width, p.height};
}

// A failed encode is recorded as a test failure and gives an empty string, so the caller never
// reads a value that is not there.
std::string png(const Picture& p) {
  auto bytes = encode_png(p);
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? *bytes : std::string();
}

// JPEG loses detail, so exact comparisons in these tests are made against a decode of these bytes,
// not against p.
std::string jpeg(const Picture& p) {
  auto bytes = encode_jpeg(p, 90);
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? *bytes : std::string();
}

// A real PNG whose header is made to declare another size; the budget check reads it first.
std::string png_declaring(std::uint32_t w, std::uint32_t h) {
  std::string bytes = png(make_picture(2, 2));
  // A PNG starts with an 8-byte signature, then the header chunk's 4-byte length and 4-byte type,
  // which puts the width at offset 16 and the height at 20, both with the high byte first. The
  // chunk's checksum is left as it was.
  for (int i = 0; i < 4; ++i) {
    bytes[16 + i] = static_cast<char>((w >> (24 - 8 * i)) & 0xff);
    bytes[20 + i] = static_cast<char>((h >> (24 - 8 * i)) & 0xff);
  }
  return bytes;
}

struct TextureDecode : ::testing::Test {
  TempDir dir;

  // Writing to a name used before replaces that file, so cases in one test need different names
  // unless they are done with the earlier file.
  std::filesystem::path file(const std::string& name, const std::string& bytes) {
    write_file(dir / name, bytes);
    return dir / name;
  }
};

// ---- board textures

TEST_F(TextureDecode, FullSizeShrinksByTheRatioRuleWithAreaAveraging) {
  // Sizes round to the nearest pixel but never below 1: 20 × 4096 / 5000 = 16.4 gives 16, while
  // the picking copy of a 4096 × 1 picture would be 0.25 high and stays at 1. Sides already within
  // the limit are not enlarged.
  struct Case {
    PictureSize source, shown, picking;
    bool flat = false;  // the largest are of one colour, cheap to make and to encode
  };
  // clang-format off
  const Case cases[] = {
      {{5000, 2000}, {4096, 1638}, {1024, 410}, true},  // 2000 × 4096 / 5000 = 1638.4
      {{4096, 4096}, {4096, 4096}, {1024, 1024}, true},
      {{5000, 20}, {4096, 16}, {1024, 4}},
      {{4097, 1}, {4096, 1}, {1024, 1}},
      {{3000, 10}, {3000, 10}, {1024, 3}},  // 10 × 1024 / 3000 = 3.41
      {{10, 3000}, {10, 3000}, {3, 1024}},
      {{640, 480}, {640, 480}, {640, 480}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.source.width) + "x" + std::to_string(c.source.height);
    // Striped content at 4096 × 4096 would make the encode and the expected shrink slow, so the
    // big cases use a single colour.
    const Picture source = c.flat ? make_picture(c.source.width, c.source.height, 30, 60, 90, 200)
                                  : stripes(c.source.width, c.source.height);
    const auto out = decode_for_texture(file(name + ".png", png(source)), Filter::Plain{}, TextureSize::Full);
    ASSERT_TRUE(out.ok()) << name << ": " << out.error().text;
    EXPECT_EQ(size_of(out->picture), c.shown) << name;
    ASSERT_TRUE(out->picking) << name;
    EXPECT_EQ(size_of(*out->picking), c.picking) << name;
    // The shrink is the codec's area average of the whole picture, the picking copy that of
    // the shown picture; one colour stays that colour.
    auto shrunk = [&c](const Picture& from, PictureSize to) {
      // With nothing to shrink the pixels must come through unchanged, so the source itself is the
      // expectation.
      if (size_of(from) == to) return from;
      return c.flat ? make_picture(to.width, to.height, 30, 60, 90, 200) : reduce(from, to.width, to.height);
    };
    // The order matters: the picking copy is reduced from this already shrunk picture, and
    // averaging 5000 → 4096 → 1024 can round differently from going straight to 1024.
    const Picture shown = shrunk(source, c.shown);
    EXPECT_TRUE(out->picture == shown) << name;
    EXPECT_TRUE(*out->picking == shrunk(shown, c.picking)) << name;
  }
}

TEST_F(TextureDecode, OtherFiltersApplyToTheShrunkPictureWithoutAPickingCopy) {
  const Picture source = noise(4400, 30, 3);
  const auto path = file("p.png", png(source));
  // 30 × 4096 / 4400 = 27.9, hence 28 rows.
  const Picture shown = reduce(source, 4096, 28);
  // Analysis::None and an adjustment laid over Plain are in the list because they too go without a
  // picking copy.
  const Filter filters[] = {
      Filter::Gray{},
      Filter::Analysis{Analysis::Values3},
      Filter::Analysis{Analysis::None},
      Filter::Adjusted{Filter::Plain{}, 10, -20, 30},
      Filter::ColorBlind{ColorBlind::Tritanopia},
  };
  for (const Filter& filter : filters) {
    const std::string key = filter_key(filter, "p");
    const auto out = decode_for_texture(path, filter, TextureSize::Full);
    ASSERT_TRUE(out.ok()) << key << ": " << out.error().text;
    EXPECT_FALSE(out->picking) << key;
    // Filtering comes after the shrink; filtering first and averaging afterwards would give other
    // pixels for filters that are not linear, such as reducing to a few values.
    EXPECT_TRUE(out->picture == apply_filter(shown, filter)) << key;
    EXPECT_TRUE(out->mipmaps.empty()) << key << ": the GPU makes the levels of full-size pictures";
  }
}

TEST_F(TextureDecode, JpegsAreSizedByTheRuleFromTheDeclaredSize) {
  // Below twice the limit the JPEG is decoded whole: exactly the shrunk full decode.
  const std::string mid = jpeg(noise(5000, 40, 4));
  const auto full_decode = decode_picture(mid);
  ASSERT_TRUE(full_decode.ok());
  const auto shown = decode_for_texture(file("mid.jpg", mid), Filter::Plain{}, TextureSize::Full);
  ASSERT_TRUE(shown.ok()) << shown.error().text;
  // 40 × 4096 / 5000 = 32.8, hence 33 rows.
  EXPECT_TRUE(shown->picture == reduce(*full_decode, 4096, 33));

  // From 8192 up the decoder scales by 1/2 to 4097 × 2 here; the rule on the declared
  // 8193 × 3 still gives 4096 × 1 (3 × 4096 / 8193 = 1.4998).
  const auto large = decode_for_texture(file("large.jpg", jpeg(make_picture(8193, 3, 200, 100, 50, 255))),
                                        Filter::Plain{}, TextureSize::Full);
  ASSERT_TRUE(large.ok()) << large.error().text;
  EXPECT_EQ(size_of(large->picture), (PictureSize{4096, 1}));
  // The height would be 1 × 1024 / 4096 = 0.25, which is held at 1.
  EXPECT_EQ(size_of(*large->picking), (PictureSize{1024, 1}));
  // The picture is a single colour, so checking the first pixel is enough; the tolerance of 3
  // absorbs the JPEG loss.
  const std::array<int, 3> colour{200, 100, 50};
  for (std::size_t c = 0; c < 3; ++c)
    EXPECT_NEAR(large->picture.rgba[c], colour[c], 3);
}

// Rounding follows the same rule at the smaller limit: 2000 × 512 / 5000 = 204.8 gives 205, 500 ×
// 512 / 700 = 365.7 gives 366, and 90 × 512 / 5000 = 9.2 gives 9. A 300 × 200 picture already fits
// and keeps its size.
TEST_F(TextureDecode, SmallVariantFitsInside512AndIsItsOwnPickingCopy) {
  struct Case {
    const char* name;
    bool jpeg;
    Filter filter;
    PictureSize source, shown;
    // Empty for filters other than Plain, whose pixels are not the picture's own colours and so
    // must not be used for picking.
    std::optional<PictureSize> picking;
  };
  const Case cases[] = {
      {"large jpeg", true, Filter::Plain{}, {4000, 3000}, {512, 384}, PictureSize{512, 384}},
      {"large jpeg in gray", true, Filter::Gray{}, {4000, 3000}, {512, 384}, std::nullopt},
      {"wide jpeg", true, Filter::Plain{}, {5000, 2000}, {512, 205}, PictureSize{512, 205}},
      {"png", false, Filter::Plain{}, {2000, 1000}, {512, 256}, PictureSize{512, 256}},
      {"png between the limits", false, Filter::Plain{}, {700, 500}, {512, 366}, PictureSize{512, 366}},
      {"small png", false, Filter::Plain{}, {300, 200}, {300, 200}, PictureSize{300, 200}},
      {"tall png in values", false, Filter::Analysis{Analysis::Values5}, {90, 5000}, {9, 512}, std::nullopt},
  };
  for (const Case& c : cases) {
    const Picture source = stripes(c.source.width, c.source.height);
    const auto path =
        file(std::string(c.name) + (c.jpeg ? ".jpg" : ".png"), c.jpeg ? jpeg(source) : png(source));
    const auto out = decode_for_texture(path, c.filter, TextureSize::Small);
    ASSERT_TRUE(out.ok()) << c.name << ": " << out.error().text;
    EXPECT_EQ(size_of(out->picture), c.shown) << c.name;
    EXPECT_TRUE(out->mipmaps == mipmap_levels(out->picture)) << c.name << ": the levels of what is shown";
    EXPECT_EQ(out->average, average_color(out->picture)) << c.name;
    // A picture shown small is picked from what is shown: the picture itself, not a copy.
    EXPECT_FALSE(out->picking) << c.name;
    // This flag stands in for the separate copy: the owner can reuse the shown picture for picking
    // without storing it twice.
    ASSERT_EQ(out->picking_is_picture, c.picking.has_value()) << c.name;
    if (!c.picking) continue;
    EXPECT_EQ(size_of(out->picture), *c.picking) << c.name;
  }
}

// What a small JPEG texture is by definition: the DCT-scaled whole decode, area-averaged to
// the size the declared size gives, then filtered; or that decode's error.
Result<Picture> small_by_whole_decode(const std::string& bytes, const Filter& filter) {
  // The header gives the full size; the decode below may already be scaled down, so its own
  // dimensions cannot stand in for it.
  const auto info = read_picture_info(bytes);
  if (!info) return info.error();
  DecodeOptions options;
  // Lets the decoder scale while it decodes, yet stay at or above 512. A width of 2001 would give
  // 501 at 1/4, which is too small, so 3/8 is used and gives 751.
  options.jpeg_fit = kSmallTextureSide;
  auto decoded = decode_picture(bytes, options);
  if (!decoded) return decoded.error();
  PictureSize target{info->width, info->height};
  // One side over the limit is enough to shrink, and a picture that fits is never enlarged.
  if (target.width > kSmallTextureSide || target.height > kSmallTextureSide)
    target = fit_size(target, {kSmallTextureSide, kSmallTextureSide});
  // When the scaled decode lands exactly on the target, as 1024 × 768 does at 1/2, there is
  // nothing left to average.
  Picture shown =
      size_of(*decoded) == target ? std::move(*decoded) : reduce(*decoded, target.width, target.height);
  return apply_filter(std::move(shown), filter);
}

TEST_F(TextureDecode, SmallJpegsAreTheAreaAverageOfTheScaledWholeDecode) {
  // Shared by the last two cases, which damage it in different ways: two extra bytes ahead of the
  // end marker, and the second half missing.
  const std::string cut = jpeg(noise(1100, 700, 11));
  struct Case {
    const char* name;
    std::string bytes;
    Filter filter = Filter::Plain{};
  };
  const Case cases[] = {
      {"4:2:0 at 1/4", jpeg(noise(2403, 1601, 12))},
      {"4:2:0 at 3/8, odd size", jpeg(noise(2001, 1337, 13))},
      {"4:4:4 at 3/8", turbo_jpeg(noise(1600, 1201, 14), TJSAMP_444, 0)},
      {"4:2:2 at 1/4, progressive, wide", turbo_jpeg(noise(4000, 30, 15), TJSAMP_422, TJFLAG_PROGRESSIVE)},
      {"gray at 1/2", turbo_jpeg(gradient(1030, 700), TJSAMP_GRAY, 0)},
      {"tall, in gray", jpeg(noise(300, 1900, 16)), Filter::Gray{}},
      {"scaled to the size itself", jpeg(stripes(1024, 768))},
      {"no larger than the size", jpeg(stripes(500, 300))},
      {"CMYK", turbo_jpeg(noise(1200, 900, 17), TJSAMP_444, 0, true)},
      {"stray bytes before the end", cut.substr(0, cut.size() - 2) + "xx\xFF\xD9"},
      {"cut short", cut.substr(0, cut.size() / 2)},
  };
  for (const Case& c : cases) {
    // Had an encoder failed and left no bytes, both decodes would fail alike and the case would
    // pass without testing anything.
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    const auto expected = small_by_whole_decode(c.bytes, c.filter);
    const auto out =
        decode_for_texture(file(std::string(c.name) + ".jpg", c.bytes), c.filter, TextureSize::Small);
    // Damaged input may decode or fail; what counts is that both routes agree, down to the error
    // text.
    ASSERT_EQ(out.ok(), expected.ok()) << c.name;
    if (!out.ok()) {
      EXPECT_EQ(out.error().text, expected.error().text) << c.name;
      continue;
    }
    EXPECT_EQ(size_of(out->picture), size_of(*expected)) << c.name;
    EXPECT_TRUE(out->picture == *expected) << c.name;
  }
}

// ---- failures, for the board and for thumbnails alike

TEST_F(TextureDecode, FailuresGiveTheSystemsOrTheCodecsText) {
  // Opening a FIFO for reading normally blocks until something writes to it, so the decoder has to
  // recognise the file's kind, or this test would hang.
  ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.png");
  const std::string picture = png(noise(40, 30, 1));
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // none: made above, or missing
    const char* error;
  };
  // The last three probe separate limits. 16385 × 1 is tiny in memory but one pixel too wide,
  // while 16384 × 16384 is allowed by its sides yet needs 1 GiB at 4 bytes a pixel.
  const Case cases[] = {
      {"missing.png", std::nullopt, "No such file or directory"},
      {"folder.png", std::nullopt, "Is a directory"},
      {"fifo.png", std::nullopt, "not a regular file"},
      {"empty.png", "", "the file is empty"},
      {"text.png", "hello, this is text", "not a picture in a format Quiverlen reads"},
      {"truncated.png", picture.substr(0, picture.size() / 2), "damaged PNG picture"},
      {"bomb.png", png_declaring(100000, 100000), "the picture is too large: 100000 × 100000 pixels"},
      {"wide bomb.png", png_declaring(16385, 1), "at most 16384 a side"},
      {"square bomb.png", png_declaring(16384, 16384), "at most 512 MiB"},
  };
  for (const Case& c : cases) {
    // An empty string still counts as bytes, so empty.png is written; a case without bytes just
    // names a path that was set up above or does not exist.
    const auto path = c.bytes ? file(c.name, *c.bytes) : dir / c.name;
    const auto texture = decode_for_texture(path, Filter::Plain{}, TextureSize::Full);
    ASSERT_FALSE(texture.ok()) << c.name;
    EXPECT_THAT(texture.error().text, HasSubstr(c.error)) << c.name;
    const auto small = decode_for_texture(path, Filter::Gray{}, TextureSize::Small);
    ASSERT_FALSE(small.ok()) << c.name;
    // The text must not depend on the filter or the size, since either variant may be the one that
    // meets the bad file.
    EXPECT_EQ(small.error().text, texture.error().text) << c.name;
    const auto thumbnail = decode_thumbnail(path);
    ASSERT_FALSE(thumbnail.ok()) << c.name;
    EXPECT_THAT(thumbnail.error().text, HasSubstr(c.error)) << c.name;
  }
}

// ---- thumbnails

TEST_F(TextureDecode, ThumbnailsFit220BothWays) {
  struct Case {
    PictureSize source, thumbnail;
    bool jpeg = false;
  };
  // Unlike board textures, small pictures are enlarged until a side reaches 220: 3 × 2 becomes 220
  // high by 2 × 220 / 3 = 146.7, so 147 in the shorter direction. 1000 × 1 would be 0.22 high and
  // is held at 1.
  const Case cases[] = {
      {{100, 50}, {220, 110}},          {{1000, 1}, {220, 1}},
      {{50, 100}, {110, 220}},          {{220, 220}, {220, 220}},
      {{4000, 3000}, {220, 165}, true}, {{3, 2}, {220, 147}},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.source.width) + "x" + std::to_string(c.source.height);
    const Picture source = stripes(c.source.width, c.source.height);
    const auto path = c.jpeg ? file(name + ".jpg", jpeg(source)) : file(name + ".png", png(source));
    const auto out = decode_thumbnail(path);
    ASSERT_TRUE(out.ok()) << name << ": " << out.error().text;
    EXPECT_EQ(size_of(*out), c.thumbnail) << name;
  }
}

TEST_F(TextureDecode, ThumbnailFormatComesFromTheNameAndTheBoardsFromTheContent) {
  // The same valid PNG goes under each name, so a difference between the cases can come from the
  // extension alone.
  const std::string bytes = png(stripes(100, 50));
  struct Case {
    const char* name;
    const char* thumbnail_error;  // null: the thumbnail decodes
  };
  const Case cases[] = {
      {"right.png", nullptr},
      {"capitals.PNG", nullptr},
      {"other format.jpg", "damaged JPEG picture"},
      {"other format.gif", "damaged GIF picture"},
      {"not a picture.txt", "extension names no picture format"},
      {"no extension", "extension names no picture format"},
  };
  for (const Case& c : cases) {
    const auto path = file(c.name, bytes);
    const auto texture = decode_for_texture(path, Filter::Plain{}, TextureSize::Full);
    ASSERT_TRUE(texture.ok()) << c.name << ": " << texture.error().text;
    EXPECT_EQ(size_of(texture->picture), (PictureSize{100, 50})) << c.name;
    const auto thumbnail = decode_thumbnail(path);
    EXPECT_EQ(thumbnail.ok(), c.thumbnail_error == nullptr) << c.name;
    // The error is read after checking that there is one; a thumbnail that decoded against
    // expectation has already been reported above.
    if (c.thumbnail_error && !thumbnail.ok()) {
      EXPECT_THAT(thumbnail.error().text, HasSubstr(c.thumbnail_error)) << c.name;
    }
  }
}

// ---- animations

std::vector<GifFrameSpec> frames_of(int w, int h, std::vector<int> delays_cs) {
  // Colours cycle through palette entries 1, 2 and 3, so neighbouring frames differ and a dropped
  // or swapped frame shows. Delays are in hundredths of a second, the unit GIF stores.
  std::vector<GifFrameSpec> frames;
  for (std::size_t i = 0; i < delays_cs.size(); ++i)
    frames.push_back(full_frame(w, h, static_cast<std::uint8_t>(1 + i % 3), delays_cs[i]));
  return frames;
}

// Delays below 0.02 s are raised to it, so 0 and 1 hundredths both give 0.02, while 2 and 3 pass
// unchanged.
TEST_F(TextureDecode, AnimationDelaysHaveAFloor) {
  struct Case {
    std::vector<int> delays_cs;
    std::vector<float> delays;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0.02f, 0.02f, 0.02f}},
      {{10, 20}, {0.1f, 0.2f}},
      {{1, 2, 3}, {0.02f, 0.02f, 0.03f}},
  };
  for (const Case& c : cases) {
    const auto frames = decode_animation(file("a.gif", make_gif(6, 4, frames_of(6, 4, c.delays_cs))));
    ASSERT_TRUE(frames);
    ASSERT_EQ(frames->size(), c.delays.size());
    for (std::size_t i = 0; i < c.delays.size(); ++i) {
      EXPECT_FLOAT_EQ((*frames)[i].delay, c.delays[i]) << i;
      // Has to follow the same cycle as frames_of, or the expected colours no longer line up.
      const auto& rgb = testing::kPalette[1 + i % 3];
      EXPECT_EQ((*frames)[i].picture, make_picture(6, 4, rgb[0], rgb[1], rgb[2], 255)) << i;
    }
  }
}

TEST_F(TextureDecode, AnimationFramesAreCappedAndShrunk) {
  const auto many =
      decode_animation(file("many.gif", make_gif(3, 2, frames_of(3, 2, std::vector<int>(500, 5)))));
  ASSERT_TRUE(many);
  // 500 frames went in; those past the cap are dropped and the animation still plays.
  EXPECT_EQ(many->size(), 400u);

  const auto wide = decode_animation(file("wide.gif", make_gif(2100, 30, frames_of(2100, 30, {5, 5}))));
  ASSERT_TRUE(wide);
  for (const AnimFrame& frame : *wide)
    EXPECT_EQ(size_of(frame.picture), (PictureSize{1024, 15}));  // 30 × 1024 / 2100 = 14.6
}

TEST_F(TextureDecode, NoAnimationForStillsDamageAndBombs) {
  const std::string two = make_gif(4, 4, frames_of(4, 4, {5, 5}));
  // GIF keeps the canvas width and height in bytes 6 to 9, right after its 6-byte signature. The
  // frames themselves stay 4 × 4, so the refusal has to come from the declared canvas.
  std::string huge = two;
  huge[6] = huge[7] = huge[8] = huge[9] = '\xf0';  // a canvas of 61680 × 61680
  // Tiny frames on a canvas of 4 MiB: 128 kept canvases and the one composed on pass 512 MiB.
  std::vector<GifFrameSpec> dots;
  for (int i = 0; i < 128; ++i) {
    dots.push_back(full_frame(1, 1, static_cast<std::uint8_t>(i % 4), 5));
    // Each dot sits one column further right, and all 128 stay inside the 1024-wide canvas.
    dots.back().left = i;
  }
  struct Case {
    const char* name;
    std::optional<std::string> bytes;
  };
  // The broken file loses its last 9 bytes, which damages the end of the second frame; the whole
  // animation is refused then, not cut back to what could be read.
  const Case cases[] = {
      {"missing.gif", std::nullopt},      {"one frame.gif", make_gif(4, 4, frames_of(4, 4, {5}))},
      {"still.png", png(noise(4, 4, 2))}, {"broken frame.gif", two.substr(0, two.size() - 9)},
      {"huge canvas.gif", huge},          {"over the budget.gif", make_gif(1024, 1024, dots)},
  };
  for (const Case& c : cases) {
    const auto path = c.bytes ? file(c.name, *c.bytes) : dir / c.name;
    EXPECT_FALSE(decode_animation(path)) << c.name;
  }
}

TEST(AnimationBudget, CountsTheCanvasAndTheShrunkFrames) {
  struct Case {
    std::uint32_t width, height;
    std::size_t frames;
    bool fits;
  };
  // The canvas is counted at full size and each frame at its kept size. For 2048 × 2048 that is 16
  // MiB plus 4 MiB a frame, so 125 frames need 516 MiB and fail. A 16384 × 8192 canvas fills the
  // 512 MiB alone, leaving no room for even one frame. A side over 16384 or of zero is refused
  // whatever the total.
  const Case cases[] = {
      {1024, 1024, 127, true},                            // 4 MiB canvas + 127 × 4 MiB = 512 MiB
      {1024, 1024, 128, false}, {2048, 2048, 100, true},  // frames kept at 1024 × 1024: 16 + 400 MiB
      {2048, 2048, 125, false}, {16384, 8192, 0, true},  {16384, 8192, 1, false},
      {16385, 1, 2, false},     {0, 5, 2, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(animation_fits(c.width, c.height, c.frames), c.fits)
        << c.width << " × " << c.height << " × " << c.frames;
}

}  // namespace
}  // namespace qv
