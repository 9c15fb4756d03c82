/*
 * Tests how pictures are recognised, decoded, encoded, split into GIF frames, resized, blurred and
 * turned. Inputs are built in memory, by the encoders under test, by libwebp, or by helpers that
 * write PNG and BMP bytes by hand and can declare sizes their data does not have. Exact results
 * are compared for equality and lossy or differently rounded ones within a tolerance; resizing is
 * held against stb, and blurring against plainly written loops. Several error tests look for a
 * fragment of the message, so rewording one in the codec breaks them.
 */
#include "codec/codec.h"

#include <gif_lib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image_resize.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/jobs.h"
#include "codec/numeric.h"
#include "codec/transform.h"

#include "support/gifs.h"
#include "support/pictures.h"

namespace qv {
namespace {

using ::testing::HasSubstr;

using testing::full_frame;
using testing::GifFrameSpec;
using testing::gradient;
using testing::kPalette;
using testing::make_gif;
using testing::noise;

// Returns red, green, blue and alpha of one pixel. The offset is computed in size_t rather than in
// 32 bits; x and y are not checked against the picture.
std::array<std::uint8_t, 4> at(const Picture& p, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
  return {px[0], px[1], px[2], px[3]};
}

// Most significant byte first, as PNG stores its integers.
void put_be32(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    s.push_back(static_cast<char>((v >> shift) & 0xff));
}
// Least significant byte first, as BMP and other little-endian headers need: 54 in 4 bytes becomes
// 36 00 00 00 in hex.
void put_le(std::string& s, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The type and data come as one string because the CRC covers both, while the length counts the
// data alone: the header chunk is 17 bytes here and is written with length 13. The string must
// hold at least the four letters of the type, or the subtraction wraps.
void put_chunk(std::string& png, std::string type_and_data) {
  put_be32(png, static_cast<std::uint32_t>(type_and_data.size() - 4));
  png += type_and_data;
  put_be32(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(type_and_data.data()),
                                                 static_cast<uInt>(type_and_data.size()))));
}

// A PNG whose header declares the size, with correct CRCs, a few bytes of pixel data (a
// zlib stream of nothing) and its end chunk.
std::string png_declaring(std::uint32_t w, std::uint32_t h, bool header_only = false) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header = "IHDR";
  put_be32(header, w);
  put_be32(header, h);
  // Eight bits a channel with colour type 6, which is RGBA, and no interlacing. The explicit
  // length of 5 keeps the zero bytes, at which a plain C string would end.
  header += std::string("\x08\x06\x00\x00\x00", 5);
  put_chunk(png, header);
  if (header_only) return png;
  // Twelve bytes are the four of the type and eight of data, counted by hand because the data
  // contains zeros.
  put_chunk(png, std::string("IDAT\x78\x9c\x03\x00\x00\x00\x00\x01", 12));
  put_chunk(png, "IEND");
  return png;
}

// A 24-bit bottom-up BMP; `declared` overrides the size in the header.
std::string bmp(const Picture& p, std::uint32_t declared_w = 0, std::uint32_t declared_h = 0) {
  // BMP rows are padded to a multiple of 4 bytes: three pixels take 9 bytes and are stored in 12.
  const std::uint32_t row = (p.width * 3 + 3) / 4 * 4;
  std::string out = "BM";
  // 54 is the 14-byte file header plus the 40-byte information header, which makes it the offset
  // of the pixels as well.
  put_le(out, 54 + row * p.height, 4);
  put_le(out, 0, 4);
  put_le(out, 54, 4);
  put_le(out, 40, 4);
  // A declared side of 0 stands for the true one, so this helper cannot write a header with an
  // empty side. The rows below follow the real picture, so a larger declared size leaves the file
  // short of data.
  put_le(out, declared_w ? declared_w : p.width, 4);
  put_le(out, declared_h ? declared_h : p.height, 4);
  put_le(out, 1, 2);
  put_le(out, 24, 2);
  for (int i = 0; i < 6; ++i)
    put_le(out, 0, 4);
  // The test comes before the decrement, so the unsigned y runs from height - 1 down to 0 without
  // wrapping, and a picture of no rows writes none. A positive height in the header means that the
  // bottom row comes first.
  for (std::uint32_t y = p.height; y-- > 0;) {
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const auto px = at(p, x, y);
      // Pixels are stored as blue, green, red; alpha is dropped.
      out.push_back(static_cast<char>(px[2]));
      out.push_back(static_cast<char>(px[1]));
      out.push_back(static_cast<char>(px[0]));
    }
    out.append(row - p.width * 3, '\0');
  }
  return out;
}

// The GIF tests get red, blue and green from palette indices 1, 2 and 3, in that order.
constexpr std::array<std::uint8_t, 4> kClear{0, 0, 0, 0}, kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255},
    kGreen{0, 255, 0, 255};

// ---- detection, information and round trips

TEST(CodecFormat, DetectedByContent) {
  const Picture p = noise(13, 7, 1);
  EXPECT_EQ(*detect_format(*encode_png(p)), PictureFormat::Png);
  EXPECT_EQ(*detect_format(*encode_jpeg(p, 80)), PictureFormat::Jpeg);
  EXPECT_EQ(*detect_format(make_gif(2, 2, {full_frame(2, 2, 1, 0)})), PictureFormat::Gif);
  EXPECT_EQ(*detect_format(bmp(p)), PictureFormat::Bmp);
  // TIFF is recognised only to be refused by name, which tells the user more than the general text
  // for unknown content.
  EXPECT_THAT(detect_format(std::string_view("II*\0 rest of a tiff", 20)).error().text,
              HasSubstr("TIFF pictures are not supported"));
  EXPECT_EQ(detect_format("").error().text, "the file is empty");
  EXPECT_THAT(detect_format("just some text").error().text, HasSubstr("not a picture"));
}

TEST(CodecPng, RoundTripsExactlyWithAlpha) {
  const Picture p = noise(13, 7, 2);
  const auto png = encode_png(p);
  ASSERT_TRUE(png.ok()) << png.error().text;
  const auto info = read_picture_info(*png);
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->format, PictureFormat::Png);
  EXPECT_EQ(info->width, 13u);
  EXPECT_EQ(info->height, 7u);
  const auto back = decode_picture(*png);
  ASSERT_TRUE(back.ok()) << back.error().text;
  EXPECT_EQ(*back, p);
}

TEST(CodecJpeg, DecodesCloseToTheOriginal) {
  const Picture p = gradient(64, 48);
  const auto jpeg = encode_jpeg(p, 95);
  ASSERT_TRUE(jpeg.ok()) << jpeg.error().text;
  const auto back = decode_picture(*jpeg);
  ASSERT_TRUE(back.ok()) << back.error().text;
  ASSERT_EQ(back->width, 64u);
  ASSERT_EQ(back->height, 48u);
  // JPEG is lossy, so the colours are compared by their mean difference, which must stay below 3
  // out of 255. It stores no alpha, so that channel must come back opaque and is left out of both
  // the sum and the divisor.
  long total = 0;
  for (std::size_t i = 0; i < p.rgba.size(); ++i) {
    if (i % 4 == 3) {
      ASSERT_EQ(back->rgba[i], 255);
      continue;
    }
    total += std::abs(int(back->rgba[i]) - int(p.rgba[i]));
  }
  EXPECT_LT(static_cast<double>(total) / (p.pixel_count() * 3), 3.0);
}

TEST(CodecJpeg, ScalesInTheDctWhenAskedToFit) {
  const auto jpeg = encode_jpeg(gradient(1000, 600), 80);
  ASSERT_TRUE(jpeg.ok());
  struct Case {
    std::uint32_t fit, width, height;
  };
  // libjpeg-turbo scales by n/8: the smallest scale that keeps the longer side at least `fit`.
  const Case cases[] = {{0, 1000, 600},  {1000, 1000, 600}, {4096, 1000, 600}, {500, 500, 300},
                        {300, 375, 225}, {125, 125, 75},    {50, 125, 75}};
  // To fit 300, 2/8 of 1000 would be 250 and too small, so 3/8 gives 375 × 225. To fit 50, even
  // the smallest scale of 1/8 leaves 125. A fit of 4096 is larger than the picture and must not
  // enlarge it.
  for (const Case& c : cases) {
    DecodeOptions options;
    options.jpeg_fit = c.fit;
    const auto out = decode_picture(*jpeg, options);
    ASSERT_TRUE(out.ok()) << out.error().text;
    EXPECT_EQ(out->width, c.width) << c.fit;
    EXPECT_EQ(out->height, c.height) << c.fit;
  }
}

TEST(CodecWebp, LosslessRoundTrip) {
  Picture p = noise(9, 5, 3);
  // The encoder may change the colour under alpha 0, which nobody sees.
  for (std::size_t i = 3; i < p.rgba.size(); i += 4)
    p.rgba[i] = static_cast<std::uint8_t>(1 + p.rgba[i] / 2);
  std::uint8_t* data = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(p.rgba.data(), 9, 5, 9 * 4, &data);
  ASSERT_GT(size, 0u);
  const std::string webp(reinterpret_cast<const char*>(data), size);
  WebPFree(data);
  EXPECT_EQ(*detect_format(webp), PictureFormat::Webp);
  const auto back = decode_picture(webp);
  ASSERT_TRUE(back.ok()) << back.error().text;
  EXPECT_EQ(*back, p);
  // Half of the file must give an error, not a picture with part of its rows left blank.
  EXPECT_FALSE(decode_picture(webp.substr(0, webp.size() / 2)).ok());
}

TEST(CodecWebp, AnimationShowsItsFirstFrame) {
  // Two 4 × 4 lossless frames written by libwebp's animation encoder: red, then green, with
  // the pixel index in blue.
  const std::string webp(
      "\x52\x49\x46\x46\xb2\x00\x00\x00\x57\x45\x42\x50\x56\x50\x38\x58\x0a\x00\x00\x00\x02\x00\x00\x00"
      "\x03\x00\x00\x03\x00\x00\x41\x4e\x49\x4d\x06\x00\x00\x00\xff\xff\xff\xff\x00\x00\x41\x4e\x4d\x46"
      "\x3e\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x03\x00\x00\x64\x00\x00\x02\x56\x50\x38\x4c"
      "\x26\x00\x00\x00\x2f\x03\xc0\x00\x00\x7f\x00\x10\x84\xff\x71\x0b\xf3\x3f\x01\xf3\x9f\x4a\x03\x41"
      "\x00\xc4\x82\x16\x2d\x5a\xb4\x68\xd1\xa2\x45\x47\x44\xff\x03\x94\xd3\x1d\x41\x4e\x4d\x46\x40\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x03\x00\x00\x64\x00\x00\x00\x56\x50\x38\x4c\x27\x00"
      "\x00\x00\x2f\x03\xc0\x00\x00\x7f\x20\x16\x4c\xe6\x2f\xdd\x99\x42\x4c\xc0\xfc\x67\xea\x40\x10\x00"
      "\xb1\xa0\x45\x8b\x16\x2d\x5a\xb4\x68\xd1\x11\xd1\xff\x00\xe5\x74\x07\x00",
      186);
  const auto picture = decode_picture(webp);
  ASSERT_TRUE(picture.ok()) << picture.error().text;
  ASSERT_EQ(picture->width, 4u);
  ASSERT_EQ(picture->height, 4u);
  // Blue counts the pixels row by row, so a wrong order of rows or columns shows up as well as a
  // wrong frame.
  for (std::uint32_t i = 0; i < 16; ++i)
    EXPECT_EQ(at(*picture, i % 4, i / 4),
              (std::array<std::uint8_t, 4>{255, 0, static_cast<std::uint8_t>(i), 255}));
}

TEST(CodecBmp, RowsComeTopDownWithOpaqueAlpha) {
  Picture p = noise(3, 2, 4);
  // A 24-bit BMP has no alpha, so the source is made opaque before the exact comparison. Being 3
  // pixels wide, it also needs padding in each row, which the decoder has to skip.
  for (std::size_t i = 3; i < p.rgba.size(); i += 4)
    p.rgba[i] = 255;
  const auto back = decode_picture(bmp(p));
  ASSERT_TRUE(back.ok()) << back.error().text;
  EXPECT_EQ(*back, p);
}

// ---- GIF frames

TEST(CodecGif, FramesApplyTransparencyAndDisposal) {
  // Frame 2 paints a 2 × 2 blue square at (1, 1) whose top-left pixel is transparent, and
  // asks for its area to be cleared; frame 3 paints one green pixel and restores nothing.
  GifFrameSpec second;
  second.left = 1, second.top = 1, second.width = 2, second.height = 2;
  second.indices = {0, 2, 2, 2};
  second.transparent = 0;
  second.disposal = DISPOSE_BACKGROUND;
  second.delay_cs = 20;
  GifFrameSpec third;
  third.width = 1, third.height = 1;
  third.indices = {3};
  const std::string gif = make_gif(4, 3, {full_frame(4, 3, 1, 10), second, third});

  const auto frames = decode_gif_frames(gif);
  ASSERT_TRUE(frames.ok()) << frames.error().text;
  ASSERT_EQ(frames->size(), 3u);
  // GIF delays are in hundredths of a second: 10 becomes 100 ms and 20 becomes 200 ms. The third
  // frame sets no delay and reports 0.
  EXPECT_EQ((*frames)[0].delay_ms, 100u);
  EXPECT_EQ((*frames)[1].delay_ms, 200u);
  EXPECT_EQ((*frames)[2].delay_ms, 0u);
  const Picture& f1 = (*frames)[0].picture;
  const Picture& f2 = (*frames)[1].picture;
  const Picture& f3 = (*frames)[2].picture;
  ASSERT_EQ(f1.width, 4u);
  ASSERT_EQ(f1.height, 3u);
  EXPECT_EQ(f1, make_picture(4, 3, 255, 0, 0, 255));
  EXPECT_EQ(at(f2, 1, 1), kRed);  // transparent index shows what was there
  EXPECT_EQ(at(f2, 2, 1), kBlue);
  EXPECT_EQ(at(f2, 1, 2), kBlue);
  EXPECT_EQ(at(f2, 0, 0), kRed);
  EXPECT_EQ(at(f3, 0, 0), kGreen);
  EXPECT_EQ(at(f3, 1, 1), kClear);  // frame 2's area went back to transparent
  EXPECT_EQ(at(f3, 2, 2), kClear);
  EXPECT_EQ(at(f3, 3, 0), kRed);

  // Decoding the same file as a still picture must give its first frame.
  const auto first = decode_picture(gif);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(*first, f1);
}

TEST(CodecGif, DisposeToPreviousRestoresTheCanvas) {
  GifFrameSpec overlay = full_frame(2, 1, 2, 5);
  // The overlay turns both pixels blue and is then undone, so the dot is drawn over the red first
  // frame: red at 0 and green at 1. Clearing to the background instead would leave pixel 0
  // transparent.
  overlay.disposal = DISPOSE_PREVIOUS;
  GifFrameSpec dot;
  dot.left = 1, dot.width = 1, dot.height = 1, dot.indices = {3};
  const auto frames = decode_gif_frames(make_gif(2, 1, {full_frame(2, 1, 1, 5), overlay, dot}));
  ASSERT_TRUE(frames.ok()) << frames.error().text;
  ASSERT_EQ(frames->size(), 3u);
  EXPECT_EQ(at((*frames)[1].picture, 0, 0), kBlue);
  EXPECT_EQ(at((*frames)[2].picture, 0, 0), kRed);
  EXPECT_EQ(at((*frames)[2].picture, 1, 0), kGreen);
}

TEST(CodecGif, InterlacedRowsLandInPlace) {
  GifFrameSpec f;
  // GIF sends interlaced rows in four passes: here 0 and 8, then 4, then 2, 6 and 10, then the odd
  // ones. Eleven rows put at least one in each pass.
  f.width = 2, f.height = 11, f.interlaced = true;
  for (int y = 0; y < 11; ++y)
    f.indices.insert(f.indices.end(), 2, static_cast<std::uint8_t>(y % 4));
  const auto frames = decode_gif_frames(make_gif(2, 11, {f}));
  ASSERT_TRUE(frames.ok()) << frames.error().text;
  for (std::uint32_t y = 0; y < 11; ++y) {
    const auto& c = kPalette[y % 4];
    EXPECT_EQ(at((*frames)[0].picture, 1, y), (std::array<std::uint8_t, 4>{c[0], c[1], c[2], 255})) << y;
  }
}

TEST(CodecGif, FrameCountCapFitAndMissingTrailer) {
  std::vector<GifFrameSpec> specs;
  for (int i = 0; i < 5; ++i)
    specs.push_back(full_frame(40, 20, static_cast<std::uint8_t>(i % 4), i));
  const std::string gif = make_gif(40, 20, specs);

  GifOptions options;
  options.max_frames = 2;
  options.fit = 10;
  const auto capped = decode_gif_frames(gif, options);
  ASSERT_TRUE(capped.ok()) << capped.error().text;
  ASSERT_EQ(capped->size(), 2u);
  // The second frame has colour index 1, red, and 40 × 20 fitted to 10 becomes 10 × 5.
  EXPECT_EQ((*capped)[1].picture, make_picture(10, 5, 255, 0, 0, 255));

  // The semicolon is the GIF trailer. A file that lacks only this byte still has all its frames
  // complete, so it must decode. The check also makes sure that the cut below removes the trailer
  // and nothing else.
  ASSERT_EQ(gif.back(), ';');
  const auto untrailed = decode_gif_frames(gif.substr(0, gif.size() - 1));
  ASSERT_TRUE(untrailed.ok()) << untrailed.error().text;
  EXPECT_EQ(untrailed->size(), 5u);
  EXPECT_FALSE(decode_gif_frames(gif.substr(0, gif.size() - 9)).ok());  // cut inside the last frame

  GifOptions tight;
  // One canvas is 40 * 20 * 4 = 3200 bytes, so the budget of 9600 cannot hold five decoded frames.
  // The limit must cover the frames kept, not just the canvas.
  tight.budget.max_bytes = 40 * 20 * 4 * 3;  // the canvas and two frames
  EXPECT_THAT(decode_gif_frames(gif, tight).error().text, HasSubstr("animation is too large"));
}

TEST(CodecGif, FramesCountedFromTheRecords) {
  std::vector<GifFrameSpec> specs;
  for (int i = 0; i < 5; ++i)
    specs.push_back(full_frame(40, 20, static_cast<std::uint8_t>(i % 4), i));
  const std::string gif = make_gif(40, 20, specs);
  std::string huge = gif;
  // Bytes 6 to 9 hold the width and height, two bytes each. Counting must still give 5, so it must
  // not depend on the size of the canvas.
  huge[6] = huge[7] = huge[8] = huge[9] = '\xf0';  // a canvas no decode would take
  struct Case {
    const char* name;
    std::string bytes;
    // Counting stops at this number: five frames with a cap of 2 give 2, so a result equal to the
    // cap can also mean that there are more.
    std::size_t cap;
    std::optional<std::size_t> count;  // none: an error
  };
  const Case cases[] = {
      {"all", gif, 400, 5},
      {"capped", gif, 2, 2},
      {"no trailer", gif.substr(0, gif.size() - 1), 400, 5},
      {"cut inside the last frame", gif.substr(0, gif.size() - 9), 400, std::nullopt},
      {"huge canvas", huge, 400, 5},
      {"header only", gif.substr(0, 13), 400, std::nullopt},
      {"not a gif", *encode_png(noise(2, 2, 1)), 400, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto count = count_gif_frames(c.bytes, c.cap);
    // Success is compared first, and fatally, so the count below is read only when there is one.
    ASSERT_EQ(count.ok(), c.count.has_value()) << c.name;
    if (c.count) {
      EXPECT_EQ(*count, *c.count) << c.name;
    }
  }
}

// ---- damaged and oversized files

TEST(CodecCorrupt, FailsWithATextNeverACrash) {
  const std::string png = *encode_png(noise(40, 30, 5));
  const std::string jpeg = *encode_jpeg(gradient(64, 64), 90);
  const std::string gif = make_gif(4, 4, {full_frame(4, 4, 1, 0)});
  std::string huge_gif = gif;
  huge_gif[6] = huge_gif[7] = huge_gif[8] = huge_gif[9] = '\xf0';  // 61680 × 61680
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  // The PNG sizes sit around the limits. 16385 breaks the limit on a side; 16384 × 16384 keeps it,
  // but at 4 bytes a pixel needs 1024 MiB. The 3 × 3 picture passes both checks and fails later,
  // for want of pixel data.
  const Case cases[] = {
      {"zero bytes", "", "the file is empty"},
      {"png signature only", png.substr(0, 8), "damaged PNG picture"},
      {"truncated png", png.substr(0, png.size() / 2), "damaged PNG picture"},
      {"png of 100000 × 100000", png_declaring(100000, 100000),
       "the picture is too large: 100000 × 100000 pixels"},
      {"png header of 100000 × 100000", png_declaring(100000, 100000, true), "the picture is too large"},
      {"png of 16385 × 1", png_declaring(16385, 1), "at most 16384 a side"},
      {"png of 16384 × 16384", png_declaring(16384, 16384), "1024 MiB, at most 512 MiB"},
      {"png of 3 × 3 without pixel data", png_declaring(3, 3), "damaged PNG picture"},
      {"png of 0 × 5", png_declaring(0, 5), "the picture has no pixels"},
      {"jpeg marker only", jpeg.substr(0, 3), "damaged JPEG picture"},
      {"truncated jpeg", jpeg.substr(0, jpeg.size() / 2), "damaged JPEG picture"},
      {"jpeg header only", jpeg.substr(0, 300), "damaged JPEG picture"},
      {"gif header only", gif.substr(0, 13), "damaged GIF picture"},
      {"gif of 61680 × 61680", huge_gif, "the picture is too large"},
      {"bmp of 20000 × 20000", bmp(noise(2, 2, 1), 20000, 20000), "the picture is too large"},
      {"riff without webp data", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "damaged WebP picture"},
  };
  for (const Case& c : cases) {
    const auto out = decode_picture(c.bytes);
    ASSERT_FALSE(out.ok()) << c.name;
    EXPECT_THAT(out.error().text, HasSubstr(c.error)) << c.name;
  }
  // The header is read before anything is allocated: the size is known, the pixels refused.
  const auto info = read_picture_info(png_declaring(100000, 100000));
  ASSERT_TRUE(info.ok()) << info.error().text;
  EXPECT_EQ(info->width, 100000u);
}

TEST(CodecCorrupt, EveryPrefixAndFlippedByteFailsCleanly) {
  const std::vector<std::string> files = {*encode_png(noise(6, 5, 6)), *encode_jpeg(gradient(16, 16), 70),
                                          make_gif(3, 3, {full_frame(3, 3, 2, 1), full_frame(2, 2, 1, 1)}),
                                          bmp(noise(3, 3, 7))};
  // The seed is fixed, so each run breaks the same bytes and a failure can be repeated.
  std::mt19937 rng(8);
  for (const std::string& file : files) {
    for (std::size_t n = 0; n < file.size(); ++n) {
      const auto out = decode_picture(file.substr(0, n));
      // Success is allowed, since a cut or changed file can still be decodable. A picture that is
      // returned must have data that matches its size.
      if (out.ok()) {
        EXPECT_TRUE(out->well_formed());
      }
      // Prefixes of the other formats go to the GIF reader too, so it also meets data that was
      // never a GIF.
      const auto frames = decode_gif_frames(file.substr(0, n));
      if (frames.ok()) {
        for (const auto& f : *frames)
          EXPECT_TRUE(f.picture.well_formed());
      }
    }
    for (int i = 0; i < 200; ++i) {
      std::string broken = file;
      // The new byte can happen to equal the old one, which leaves the file intact; this is
      // another case where decoding may succeed.
      broken[rng() % broken.size()] = static_cast<char>(rng());
      const auto out = decode_picture(broken);
      if (out.ok()) {
        EXPECT_TRUE(out->well_formed());
      }
    }
  }
}

TEST(CodecBudget, SmallerBudgetsRefuseBeforeDecoding) {
  const std::string png = *encode_png(noise(13, 7, 9));
  DecodeOptions narrow;
  narrow.budget.max_side = 12;
  EXPECT_THAT(decode_picture(png, narrow).error().text, HasSubstr("at most 12 a side"));
  DecodeOptions small;
  // The decoded picture takes 13 * 7 * 4 = 364 bytes. A budget of 363 refuses it and 364 accepts
  // it, so the limit is inclusive.
  small.budget.max_bytes = 13 * 7 * 4 - 1;
  EXPECT_THAT(decode_picture(png, small).error().text, HasSubstr("too large"));
  small.budget.max_bytes = 13 * 7 * 4;
  EXPECT_TRUE(decode_picture(png, small).ok());
}

TEST(CodecEncode, RefusesPicturesWithoutPixels) {
  EXPECT_FALSE(encode_png(Picture{}).ok());
  EXPECT_FALSE(encode_jpeg(Picture{}, 90).ok());
  // A 2 × 2 picture needs 16 bytes and this one has 3; encoding must refuse it rather than read
  // past the end of the data.
  EXPECT_FALSE(encode_png(Picture{2, 2, {1, 2, 3}}).ok());
}

// ---- picture operations

TEST(CodecFit, RatioRule) {
  struct Case {
    PictureSize size, box, expected;
  };
  const Case cases[] = {
      {{5000, 2000}, {4096, 4096}, {4096, 1638}}, {{4097, 1}, {4096, 4096}, {4096, 1}},
      {{3000, 10}, {1024, 1024}, {1024, 3}},      {{100, 50}, {220, 220}, {220, 110}},
      {{1000, 1}, {220, 220}, {220, 1}},          {{4096, 4096}, {4096, 4096}, {4096, 4096}},
      {{2048, 1200}, {1024, 1024}, {1024, 600}},  {{0, 10}, {220, 220}, {0, 10}},
  };
  // The tighter side fills the box and the other is rounded, but not to nothing: 5000 × 2000 gives
  // 4096 × 1638.4, so 1638, and 1000 × 1 gives a height of 0.22, raised to 1. Smaller sizes are
  // enlarged, and a size with an empty side comes back unchanged.
  for (const Case& c : cases) {
    const PictureSize got = fit_size(c.size, c.box);
    EXPECT_EQ(got, c.expected) << c.size.width << " × " << c.size.height;
  }
}

TEST(CodecReduce, AveragesTheCoveredArea) {
  Picture p = make_picture(3, 2);
  const std::uint8_t values[] = {0, 90, 180, 30, 120, 210};
  // Red and alpha get the same values, so the results below also show that colours are averaged
  // without being weighted by alpha.
  for (int i = 0; i < 6; ++i)
    p.rgba[static_cast<std::size_t>(i) * 4] = p.rgba[static_cast<std::size_t>(i) * 4 + 3] = values[i];
  const Picture out = reduce(p, 2, 1);
  // Target pixels cover 1.5 source pixels: (0 + 90 / 2) / 1.5 = 30 in the top row and
  // (30 + 120 / 2) / 1.5 = 60 below, 45 together; (90 / 2 + 180) / 1.5 = 150 and 180 give 165.
  EXPECT_EQ(at(out, 0, 0)[0], 45);
  EXPECT_EQ(at(out, 1, 0)[0], 165);
  EXPECT_EQ(at(out, 1, 0)[3], 165);
  const Picture flat = make_picture(37, 23, 10, 200, 30, 77);
  EXPECT_EQ(reduce(flat, 5, 4), make_picture(5, 4, 10, 200, 30, 77));
  // 23 * 10 / 37 is 6.2, so the height becomes 6.
  EXPECT_EQ(thumbnail(flat, 10, 10), make_picture(10, 6, 10, 200, 30, 77));
  EXPECT_EQ(thumbnail(flat, 40, 40), flat);  // already fits
}

TEST(CodecMipmaps, HalvedAsTheGpuSizesTheLevels) {
  const struct {
    std::uint32_t width, height;
    std::vector<std::uint8_t> red;  // row by row
    std::vector<std::uint8_t> halved;
  } cases[] = {
      {2, 2, {10, 20, 30, 41}, {25}},            // 101 / 4 rounds to 25
      {3, 2, {0, 90, 180, 30, 120, 210}, {60}},  // the odd column is left out: 242 / 4
      {1, 3, {10, 20, 30}, {15}},                // a side of 1 reads its pixel twice
      {4, 1, {0, 100, 200, 255}, {50, 228}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " × " << c.height);
    // Green and alpha are constant, so a mix-up between channels shows even where the averages of
    // red are right.
    Picture p = make_picture(c.width, c.height, 0, 7, 0, 255);
    for (std::size_t i = 0; i < c.red.size(); ++i)
      p.rgba[i * 4] = c.red[i];
    const Picture half = halve(p);
    ASSERT_EQ(half.pixel_count(), c.halved.size());
    for (std::size_t i = 0; i < c.halved.size(); ++i) {
      // A half rounds up: 200 and 255 average 227.5 and give 228. In the 1 × 3 picture the third
      // row is dropped, which leaves (10 + 20) / 2 = 15.
      EXPECT_EQ(half.rgba[i * 4], c.halved[i]) << i;
      EXPECT_EQ(half.rgba[i * 4 + 1], 7);
      EXPECT_EQ(half.rgba[i * 4 + 3], 255);
    }
  }
  std::vector<PictureSize> sizes;
  for (const Picture& level : mipmap_levels(make_picture(13, 6, 1, 2, 3, 4))) {
    sizes.push_back({level.width, level.height});
    EXPECT_EQ(level, make_picture(level.width, level.height, 1, 2, 3, 4));
  }
  // Each side is halved and rounded down, but not below 1, until both are 1. The source is not
  // among the levels, so a picture of one pixel has none.
  EXPECT_EQ(sizes, (std::vector<PictureSize>{{6, 3}, {3, 1}, {1, 1}}));
  EXPECT_TRUE(mipmap_levels(make_picture(1, 1)).empty());
  EXPECT_TRUE(mipmap_levels(Picture{}).empty());
}

// stb's own triangle filter, which our resizing loops follow.
std::vector<std::uint8_t> stb_triangle(const Picture& p, std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
  // The settings take alpha as an ordinary channel, the values as linear and the edges as clamped,
  // so neither gamma nor alpha weighting enters the comparison. Strides of 0 mean tightly packed
  // rows, and stb returns 1 on success.
  EXPECT_EQ(stbir_resize_uint8_generic(p.rgba.data(), static_cast<int>(p.width), static_cast<int>(p.height),
                                       0, out.data(), static_cast<int>(w), static_cast<int>(h), 0, 4,
                                       STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE,
                                       STBIR_COLORSPACE_LINEAR, nullptr),
            1);
  return out;
}

TEST(CodecResize, EnlargingMatchesStbTriangle) {
  const Picture p = noise(17, 11, 10);
  // The source is 17 × 11, so the first size stretches only the height, the second only the width
  // and the third both. A fault in one direction can thus be told apart.
  for (auto [w, h] : {std::pair{17u, 40u}, std::pair{64u, 11u}, std::pair{100u, 77u}}) {
    const Picture ours = resize(p, w, h, ResizeFilter::Triangle);
    const std::vector<std::uint8_t> theirs = stb_triangle(p, w, h);
    for (std::size_t i = 0; i < theirs.size(); ++i)
      ASSERT_NEAR(ours.rgba[i], theirs[i], 1) << w << "×" << h << " " << i;
  }
}

TEST(CodecResize, CatmullRomWithinOneOfStb) {
  // Noise is the hardest case for the negative lobes; smooth pictures land closer still.
  struct Case {
    std::uint32_t sw, sh, w, h;
  };
  const Case cases[] = {
      {40, 30, 11, 8},  // shrink about 3.6 both ways
      {40, 30, 40, 9},  // rows only
      {40, 30, 7, 30},  // columns only
      {13, 9, 50, 31},  // enlarge
      {40, 30, 90, 5},  // wider, much lower
      {3, 2, 1, 1},     // kernel wider than the source
      {101, 3, 37, 7},
  };
  for (const Case& c : cases) {
    // The seed depends on the case, so the sizes are not all tried on the same noise.
    const Picture p = noise(c.sw, c.sh, c.sw * 31 + c.h);
    const Picture ours = resize(p, c.w, c.h, ResizeFilter::CatmullRom);
    std::vector<std::uint8_t> theirs(static_cast<std::size_t>(c.w) * c.h * 4);
    ASSERT_EQ(stbir_resize_uint8_generic(p.rgba.data(), static_cast<int>(c.sw), static_cast<int>(c.sh), 0,
                                         theirs.data(), static_cast<int>(c.w), static_cast<int>(c.h), 0, 4,
                                         STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                                         STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr),
              1);
    // The loop below indexes our bytes by the length of stb's result, so the sizes have to match
    // before it starts.
    ASSERT_EQ(ours.width, c.w);
    ASSERT_EQ(ours.height, c.h);
    for (std::size_t i = 0; i < theirs.size(); ++i)
      ASSERT_NEAR(ours.rgba[i], theirs[i], 1)
          << c.sw << "×" << c.sh << " → " << c.w << "×" << c.h << " at " << i;
  }
}

TEST(CodecTransform, CropTurnsAndMirror) {
  // 3 × 2, each pixel's red holding its index.
  Picture p = make_picture(3, 2);
  for (std::uint8_t i = 0; i < 6; ++i)
    p.rgba[i * 4u] = i;
  const auto reds = [](const Picture& q) {
    std::vector<int> out;
    for (std::size_t i = 0; i < q.rgba.size(); i += 4)
      out.push_back(q.rgba[i]);
    return out;
  };
  // Two columns from column 1 of both rows: 1 and 2 from the first, 4 and 5 from the second.
  EXPECT_EQ(reds(crop(p, 1, 0, 2, 2)), (std::vector<int>{1, 2, 4, 5}));
  struct Turn {
    unsigned quarters;
    std::uint32_t w, h;
    std::vector<int> reds;
  };
  // Turns go clockwise: the top row 0 1 2 becomes the right-hand column, so the rows read 3 0, 4 1
  // and 5 2. Odd turns swap width and height, and five quarters equal one.
  for (const Turn& t : {Turn{0, 3, 2, {0, 1, 2, 3, 4, 5}}, Turn{1, 2, 3, {3, 0, 4, 1, 5, 2}},
                        Turn{2, 3, 2, {5, 4, 3, 2, 1, 0}}, Turn{3, 2, 3, {2, 5, 1, 4, 0, 3}},
                        Turn{5, 2, 3, {3, 0, 4, 1, 5, 2}}}) {
    const Picture turned = turn_quarters(p, t.quarters);
    EXPECT_EQ(turned.width, t.w) << t.quarters;
    EXPECT_EQ(turned.height, t.h) << t.quarters;
    EXPECT_EQ(reds(turned), t.reds) << t.quarters;
  }
  Picture mirrored = p;
  mirror_x_in_place(mirrored);
  EXPECT_EQ(reds(mirrored), (std::vector<int>{2, 1, 0, 5, 4, 3}));
}

TEST(CodecPng, BandsOnThePoolMakeOneValidStream) {
  // Tall enough for many bands; noise in one half and flat colour in the other, so some bands
  // compress well and others do not.
  Picture p = noise(700, 900, 3);
  for (std::size_t i = p.rgba.size() / 2; i < p.rgba.size(); ++i)
    p.rgba[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : 90);
  WorkerPool pool(3);
  const auto one = encode_png(p);
  const auto banded = encode_png(p, PngOptions{6, &pool, 4});
  ASSERT_TRUE(one.ok());
  ASSERT_TRUE(banded.ok());
  // The two files may differ in their bytes, but both must decode to the same pixels.
  for (const std::string* png : {&*one, &*banded}) {
    const auto back = decode_picture(*png);
    ASSERT_TRUE(back.ok()) << back.error().text;
    EXPECT_TRUE(*back == p);
  }
  // Each band is primed with what came before it, so sharing the work costs little size.
  EXPECT_LT(banded->size(), one->size() * 102 / 100);
  // Level 0 stores: the size of the filtered rows plus headers.
  const auto stored = encode_png(p, PngOptions{0, nullptr, 1});
  ASSERT_TRUE(stored.ok());
  // The rows hold 700 * 4 * 900 = 2,520,000 bytes and PNG adds a filter byte to each, so a file
  // that compresses nothing must be larger than the raw pixels.
  EXPECT_GT(stored->size(), p.rgba.size());
  EXPECT_TRUE(*decode_picture(*stored) == p);
}

TEST(CodecResize, ShrinkingMatchesStbTriangle) {
  const Picture p = noise(203, 97, 11);
  // Besides shrinking both ways, the sizes cover rows only, columns only, a single pixel, and a
  // height that drops by just one row.
  for (auto [w, h] : {std::pair{32u, 32u}, std::pair{203u, 40u}, std::pair{7u, 97u}, std::pair{1u, 1u},
                      std::pair{101u, 96u}}) {
    const Picture ours = shrink_triangle(p, w, h);
    const std::vector<std::uint8_t> theirs = stb_triangle(p, w, h);
    for (std::size_t i = 0; i < theirs.size(); ++i)
      ASSERT_NEAR(ours.rgba[i], theirs[i], 1) << w << "×" << h << " " << i;
  }
  // Asking for the present size must return the same pixels, without the tolerance allowed above.
  EXPECT_EQ(shrink_triangle(p, 203, 97), p);
}

TEST(CodecResize, FlatStaysFlatInEveryDirection) {
  // A flat picture stays exactly flat only if the weights for each target pixel add up to 1.
  // Catmull-Rom has negative weights, which must be balanced by the others.
  const Picture flat = make_picture(20, 12, 40, 80, 160, 200);
  for (ResizeFilter f : {ResizeFilter::Triangle, ResizeFilter::CatmullRom})
    for (auto [w, h] : {std::pair{7u, 5u}, std::pair{50u, 30u}, std::pair{50u, 3u}})
      EXPECT_EQ(resize(flat, w, h, f), make_picture(w, h, 40, 80, 160, 200));
  // An empty source has no pixels to read, so the result is a picture of the requested size in the
  // default colour of make_picture.
  EXPECT_EQ(resize(Picture{}, 3, 2, ResizeFilter::Triangle), make_picture(3, 2));
}

TEST(CodecBlur, BoxesMatchTheDeviation) {
  for (float sigma : {1.0f, 2.0f, 5.0f, 20.48f, 100.0f}) {
    const auto boxes = gaussian_boxes(sigma);
    ASSERT_EQ(boxes.size(), 3u);
    double variance = 0;
    for (std::uint32_t w : boxes) {
      // An odd box has a middle pixel, so a pass does not shift the picture. The reference loops
      // below also take their radius from this: a box of 5 has radius 2.
      EXPECT_EQ(w % 2, 1u);
      // A box of width w has variance (w² - 1) / 12, and the variances of successive passes add
      // up. Three boxes of width 3 give 3 * 8 / 12 = 2, a deviation of 1.41.
      variance += (double(w) * w - 1) / 12;
    }
    // Whole odd widths cannot meet each deviation exactly, hence the margin of a fifth.
    EXPECT_NEAR(std::sqrt(variance), sigma, 0.2 * sigma) << sigma;
  }
  EXPECT_EQ(gaussian_boxes(0.0f), (std::vector<std::uint32_t>{1, 1, 1}));
}

TEST(CodecBlur, SpreadsAnImpulseSymmetricallyAndKeepsFlatAreas) {
  Picture p = make_picture(21, 21, 0, 0, 0, 255);
  // A single bright red pixel in the exact centre, so that pixels at equal distances on either
  // side must come out equal.
  p.rgba[(10 * 21 + 10) * 4] = 255;
  const Picture out = blur(p, 2.0f);
  EXPECT_LT(at(out, 10, 10)[0], 255);
  EXPECT_GT(at(out, 10, 10)[0], 0);
  EXPECT_EQ(at(out, 8, 10)[0], at(out, 12, 10)[0]);
  EXPECT_EQ(at(out, 10, 8)[0], at(out, 10, 12)[0]);
  // The corner is ten pixels away in both directions; nothing of the impulse may reach it, and
  // alpha stays opaque.
  EXPECT_EQ(at(out, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  const Picture flat = make_picture(9, 4, 1, 2, 3, 4);
  // At this deviation the windows are much wider than the 9 × 4 picture and read mostly repeated
  // edge pixels, yet the result must be exact.
  EXPECT_EQ(blur(flat, 30.0f), flat);

  std::vector<float> plane(15 * 9, 0.25f);
  blur_plane(plane, 15, 9, 3.0f);
  for (float v : plane)
    ASSERT_NEAR(v, 0.25f, 1e-6f);
}

// Box passes written the plain way: every window summed afresh, edges clamped.
std::vector<float> reference_blur(std::vector<float> plane, std::uint32_t w, std::uint32_t h, float sigma) {
  auto at = [&](const std::vector<float>& p, long x, long y) {
    // Positions outside the plane read the nearest edge: at x = 0 with radius 2 the first value
    // counts three times. The coordinates are signed so that those left of or above the plane do
    // not wrap.
    x = std::clamp(x, 0L, long(w) - 1);
    y = std::clamp(y, 0L, long(h) - 1);
    return p[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
  };
  for (std::uint32_t box : gaussian_boxes(sigma)) {
    const long r = (long(box) - 1) / 2;
    for (int vertical = 0; vertical < 2; ++vertical) {
      // A pass reads the old plane and writes a new one. In place, later windows would include
      // values that were already averaged.
      std::vector<float> out(plane.size());
      for (long y = 0; y < long(h); ++y)
        for (long x = 0; x < long(w); ++x) {
          double sum = 0;
          for (long k = -r; k <= r; ++k)
            sum += vertical ? at(plane, x, y + k) : at(plane, x + k, y);
          out[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)] = static_cast<float>(sum / box);
        }
      plane = out;
    }
  }
  return plane;
}

TEST(CodecBlur, PlaneMatchesPlainBoxPasses) {
  std::mt19937 rng(12);
  // In the plane that is one pixel wide, each horizontal window reads the same pixel over and
  // over, so that pass must change nothing.
  for (auto [w, h, sigma] :
       {std::tuple{37u, 11u, 2.5f}, std::tuple{5u, 30u, 4.0f}, std::tuple{1u, 7u, 9.0f}}) {
    std::vector<float> plane(static_cast<std::size_t>(w) * h);
    for (float& v : plane)
      v = static_cast<float>(rng() % 1000) / 1000.0f;
    const std::vector<float> expected = reference_blur(plane, w, h, sigma);
    blur_plane(plane, w, h, sigma);
    for (std::size_t i = 0; i < plane.size(); ++i)
      ASSERT_NEAR(plane[i], expected[i], 1e-5f) << w << "×" << h << " " << i;
  }
}

// The same passes on RGBA bytes, each pass rounding its means to the nearest byte (an odd box
// never meets a half).
Picture reference_blur(Picture p, float sigma) {
  for (std::uint32_t box : gaussian_boxes(sigma)) {
    const long r = (long(box) - 1) / 2;
    // Horizontal comes before vertical for each box. As each pass rounds to bytes, another order
    // could change the result, and the test compares for equality.
    for (int vertical = 0; vertical < 2; ++vertical) {
      Picture out = p;
      for (long y = 0; y < long(p.height); ++y)
        for (long x = 0; x < long(p.width); ++x)
          for (std::size_t c = 0; c < 4; ++c) {
            std::uint64_t sum = 0;
            for (long k = -r; k <= r; ++k) {
              const long sx = std::clamp(vertical ? x : x + k, 0L, long(p.width) - 1);
              const long sy = std::clamp(vertical ? y + k : y, 0L, long(p.height) - 1);
              sum += p.rgba[(static_cast<std::size_t>(sy) * p.width + static_cast<std::size_t>(sx)) * 4 + c];
            }
            // Rounds to the nearest whole number in integers: for a box of 3, a sum of 5 gives 13
            // / 6 = 2 and a sum of 4 gives 11 / 6 = 1.
            out.rgba[(static_cast<std::size_t>(y) * p.width + static_cast<std::size_t>(x)) * 4 + c] =
                static_cast<std::uint8_t>((2 * sum + box) / (2 * box));
          }
      p = out;
    }
  }
  return p;
}

TEST(CodecBlur, PictureMatchesPlainBoxPasses) {
  // Deviations from a few pixels to boxes wider than the picture, and past the widest box
  // whose mean is taken in floats.
  for (auto [w, h, sigma] : {std::tuple{37u, 11u, 2.5f}, std::tuple{5u, 30u, 4.0f}, std::tuple{1u, 7u, 9.0f},
                             std::tuple{23u, 4u, 700.0f}, std::tuple{6u, 3u, 2500.0f}}) {
    const Picture p = noise(w, h, 21);
    EXPECT_EQ(blur(p, sigma), reference_blur(p, sigma)) << w << "×" << h << " σ " << sigma;
  }
}

TEST(CodecGray, LuminanceOfEachPixel) {
  Picture p = make_picture(2, 1);
  p.rgba = {255, 0, 0, 9, 10, 100, 200, 250};
  // The values fit the Rec. 709 weights: pure red gives 0.2126 * 255 = 54.2, and the second pixel
  // 2.1 + 71.5 + 14.4 = 88. Alpha is carried over unchanged.
  EXPECT_EQ(gray(p).rgba, (std::vector<std::uint8_t>{54, 54, 54, 9, 88, 88, 88, 250}));
}

TEST(CodecNumeric, SaturatingCastsAndRounding) {
  // Converting a float that is NaN or out of range to an integer is undefined in C++, so the cast
  // must settle these itself: NaN becomes 0 and the rest go to the nearest end. Values in range
  // are cut toward zero, as -2.7 to -2.
  EXPECT_EQ(saturating_cast<std::uint8_t>(std::nanf("")), 0);
  EXPECT_EQ(saturating_cast<std::uint8_t>(300.0f), 255);
  EXPECT_EQ(saturating_cast<std::uint8_t>(-3.0f), 0);
  EXPECT_EQ(saturating_cast<std::int32_t>(3e9f), INT32_MAX);
  EXPECT_EQ(saturating_cast<std::int32_t>(-3e9f), INT32_MIN);
  EXPECT_EQ(saturating_cast<std::int32_t>(-2.7f), -2);
  EXPECT_EQ(saturating_cast<std::uint32_t>(1e30f), UINT32_MAX);
  // Halves round away from zero, for negative values too.
  EXPECT_EQ(round_to<int>(2.5f), 3);
  EXPECT_EQ(round_to<int>(-2.5f), -3);
  EXPECT_EQ(round_to_byte(127.5f), 128);
  // This is the largest float below one half. Adding 0.5 to it in float arithmetic gives exactly
  // 1, so rounding by adding and cutting would return 1 here.
  EXPECT_EQ(round_to_byte(0.49999997f), 0);
  EXPECT_EQ(round_to_byte(-0.5f), 0);
  EXPECT_EQ(round_to_byte(std::nanf("")), 0);
  EXPECT_EQ(round_to_byte(1e9f), 255);
  // The half rounds up to 4095, which equals the upper bound and is still allowed.
  EXPECT_EQ(round_clamped(4094.5f, 4095), 4095u);
}

}  // namespace
}  // namespace qv
