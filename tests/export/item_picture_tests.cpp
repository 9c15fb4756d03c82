/*
 * Checks how an item's crop, turn, mirror and filter shape the picture loaded from its file,
 * through two loaders. load_item_picture works from the full-size decode;
 * load_item_picture_to_cover may decode a JPEG smaller, as long as the result still covers the
 * size asked for. The first fixture supplies a small two-coloured PNG, and the second adds JPEGs
 * with smooth gradients, on which both loaders are compared.
 */
#include "export/item_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "codec/codec.h"
#include "codec/transform.h"
#include "support/export_board.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using testing::halves;
using testing::TempDir;

class ItemPicture : public ::testing::Test {
 protected:
  // The odd width puts the middle at 50.5, so a crop at one half has to round.
  void SetUp() override { testing::write_file(dir / "p.png", *encode_png(halves(101, 40))); }
  Result<Picture> load(const Item& item, const Filter& filter = Filter::Plain{}) {
    return load_item_picture(dir.path(), item, filter);
  }
  Item picture() {
    Item item;
    item.file = "p.png";
    return item;
  }
  TempDir dir;
};

TEST_F(ItemPicture, CropsRoundHalvesUpAndKeepAtLeastOnePixel) {
  struct Case {
    Rect4 crop;
    std::uint32_t w, h;
  };
  const Case cases[] = {
      {{0, 0, 1, 1}, 101, 40},      {{0, 0, 0.5f, 1}, 51, 40}, {{0.5f, 0.5f, 0.5f, 0.5f}, 1, 1},
      {{0.9f, 0, 2.0f, 1}, 10, 40}, {{NAN, 0, 1, 1}, 1, 40},   {{-1, -1, 0.1f, 0.1f}, 101, 40},
  };
  for (const Case& c : cases) {
    Item item = picture();
    item.crop = c.crop;
    const auto p = load(item);
    ASSERT_TRUE(p.ok()) << p.error().text;
    EXPECT_EQ(p->width, c.w) << c.crop[0] << " " << c.crop[2];
    EXPECT_EQ(p->height, c.h) << c.crop[0] << " " << c.crop[2];
  }
}

// Rotation counts clockwise quarter turns and wraps at 4, so 5 acts as 1. The top-left pixel tells
// the order of steps: one turn brings the source's bottom-left there (220, 30), and mirroring
// afterwards brings its top-left (220, 200). Mirroring before the turn would show the bottom-right
// instead (20, 30).
TEST_F(ItemPicture, TurnsThenMirrors) {
  struct Case {
    std::uint8_t rotation;
    bool flip;
    std::uint32_t w;
    std::uint8_t top_left_red, top_left_green;
  };
  // The source: red left half, blue right half, green top rows.
  for (const Case& c :
       {Case{0, false, 101, 220, 200}, Case{4, false, 101, 220, 200}, Case{1, false, 40, 220, 30},
        Case{5, false, 40, 220, 30}, Case{1, true, 40, 220, 200}, Case{2, false, 101, 20, 30}}) {
    Item item = picture();
    item.rotation = c.rotation;
    item.flip_x = c.flip;
    const auto p = load(item);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p->width, c.w) << int{c.rotation};
    EXPECT_EQ(p->rgba[0], c.top_left_red) << int{c.rotation} << c.flip;
    EXPECT_EQ(p->rgba[1], c.top_left_green) << int{c.rotation} << c.flip;
  }
}

// The source's top-left pixel has red 220 and green 200, so equal channels after the crop show
// that the filter was applied.
TEST_F(ItemPicture, FiltersTheWholePictureFirst) {
  Item item = picture();
  item.crop = {0, 0, 0.5f, 1};
  const auto gray = load(item, Filter::Gray{});
  ASSERT_TRUE(gray.ok());
  EXPECT_EQ(gray->rgba[0], gray->rgba[1]);
  EXPECT_EQ(gray->rgba[1], gray->rgba[2]);
}

TEST_F(ItemPicture, ErrorsNameTheFile) {
  for (const std::string file : {"missing.png", "../p.png", ""}) {
    Item item;
    item.file = file;
    const auto p = load(item);
    ASSERT_FALSE(p.ok());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(p.error().text.rfind(file + ": ", 0), 0u) << p.error().text;
  }
  // A correct PNG signature with rubbish behind it makes the error come from decoding, not from a
  // missing file.
  testing::write_file(dir / "broken.png", "\x89PNG\r\n\x1a\nnot really");
  Item broken;
  broken.file = "broken.png";
  EXPECT_EQ(load(broken).error().text.rfind("broken.png: ", 0), 0u);
}

// Soft gradients, so that a JPEG decoded at a DCT scale stays close to the whole picture.
Picture gradient(std::uint32_t w, std::uint32_t h) {
  Picture p = make_picture(w, h, 0, 0, 0, 255);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* px = p.rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      px[0] = static_cast<std::uint8_t>(40 + 160 * x / w);
      px[1] = static_cast<std::uint8_t>(60 + 120 * y / h);
      // x + y stays below w + h, so the unsigned subtraction ends at 101 or more and cannot wrap.
      px[2] = static_cast<std::uint8_t>(200 - 100 * (x + y) / (w + h));
    }
  return p;
}

class ItemPictureToCover : public ItemPicture {
 protected:
  void SetUp() override {
    // The base step writes p.png, which the last case of the scale table loads.
    ItemPicture::SetUp();
    testing::write_file(dir / "p.jpg", *encode_jpeg(gradient(400, 300), 92));
    testing::write_file(dir / "big.jpg", *encode_jpeg(gradient(2048, 1536), 80));
  }
};

// The need is measured after crop and turn, and JPEG scales go in eighths. For p.jpg at 400 × 300,
// two eighths give a width of exactly 100; a need of 101 moves up to three eighths, 150 × 112.5,
// rounded to 113. Cropped to half its width, the file has 200 columns left, so a need of 100 takes
// four eighths.
TEST_F(ItemPictureToCover, DecodesAtTheSmallestScaleThatCoversTheNeed) {
  struct Case {
    std::string file;
    PictureSize need;
    Rect4 crop;
    std::uint8_t rotation;
    Filter filter;
    PictureSize size;
  };
  const Rect4 whole{0, 0, 1, 1};
  const Case cases[] = {
      {"p.jpg", {100, 75}, whole, 0, Filter::Plain{}, {100, 75}},             // a quarter
      {"p.jpg", {101, 75}, whole, 0, Filter::Plain{}, {150, 113}},            // three eighths, rounded up
      {"p.jpg", {100, 75}, whole, 1, Filter::Plain{}, {113, 150}},            // turned: the height needs 100
      {"p.jpg", {100, 75}, {0, 0, 0.5f, 1}, 0, Filter::Plain{}, {100, 150}},  // half the width kept
      {"p.jpg", {800, 600}, whole, 0, Filter::Plain{}, {400, 300}},           // never below the file's own
      {"p.jpg", {100, 75}, whole, 0, Filter::Gray{}, {100, 75}},
      {"p.jpg", {100, 75}, whole, 0, Filter::Adjusted{Filter::Gray{}, 10, 0, 0}, {100, 75}},
      // Steps of values and edges would move with the decode: those read the whole file.
      {"p.jpg", {100, 75}, whole, 0, Filter::Analysis{Analysis::Values3}, {400, 300}},
      {"p.jpg", {100, 75}, whole, 0, Filter::Analysis{Analysis::Detail}, {400, 300}},
      {"p.jpg",
       {100, 75},
       whole,
       0,
       Filter::Adjusted{Filter::Analysis{Analysis::Saturation}, 10, 0, 0},
       {400, 300}},
      // Squint blurs a reduction to 1024 a side: it gets at least that much.
      {"big.jpg", {100, 75}, whole, 0, Filter::Plain{}, {256, 192}},
      {"big.jpg", {100, 75}, whole, 0, Filter::Analysis{Analysis::Squint}, {1024, 768}},
      {"p.png", {10, 4}, whole, 0, Filter::Plain{}, {101, 40}},  // only JPEGs scale
  };
  for (const Case& c : cases) {
    Item item = picture();
    item.file = c.file;
    item.crop = c.crop;
    item.rotation = c.rotation;
    const auto p = load_item_picture_to_cover(dir.path(), item, c.filter, c.need);
    ASSERT_TRUE(p.ok()) << p.error().text;
    EXPECT_EQ((PictureSize{p->width, p->height}), c.size)
        << c.file << " " << c.need.width << " × " << c.need.height << " turns " << int{c.rotation} << " → "
        << p->width << " × " << p->height;
  }
}

TEST_F(ItemPictureToCover, AtFullSizeEqualsTheWholePicture) {
  // Cropping before a filter of single pixels gives the same pixels as filtering first.
  for (const Filter& filter :
       {Filter(Filter::Gray{}), Filter(Filter::Adjusted{Filter::Plain{}, 20, -30, 40}),
        Filter(Filter::Analysis{Analysis::Values5}), Filter(Filter::Analysis{Analysis::Squint})}) {
    Item item = picture();
    item.file = "p.jpg";
    item.crop = {0.1f, 0.2f, 0.7f, 0.9f};
    item.rotation = 3;
    item.flip_x = true;
    const auto whole = load_item_picture(dir.path(), item, filter);
    // The need equals the full-size result, so no smaller scale covers it: the crop keeps 240 ×
    // 210 of 400 × 300, and three quarter turns make that 210 × 240.
    const auto covered = load_item_picture_to_cover(dir.path(), item, filter, {210, 240});
    ASSERT_TRUE(whole.ok() && covered.ok());
    EXPECT_TRUE(*whole == *covered) << filter_key(filter, "p.jpg");
  }
}

TEST_F(ItemPictureToCover, ScaledShowsTheSamePartAndErrorsNameTheFile) {
  // A crop, turn and mirror taken at the scaled size keep the part of the picture they keep at
  // full size: both shrunk to the same size are close.
  Item item = picture();
  item.file = "p.jpg";
  item.crop = {0.25f, 0.1f, 0.75f, 0.6f};
  item.rotation = 1;
  item.flip_x = true;
  const auto whole = load_item_picture(dir.path(), item, Filter::Plain{});
  // At full size the crop keeps 200 × 150, turned to 150 × 200. A height of 70 out of 200 is 0.35,
  // so two eighths are too small and three eighths are used.
  const auto scaled = load_item_picture_to_cover(dir.path(), item, Filter::Plain{}, {50, 70});
  ASSERT_TRUE(whole.ok() && scaled.ok());
  // Without a smaller decode the two pictures would be the same and the comparison below would
  // prove nothing.
  ASSERT_LT(scaled->width, whole->width);
  const Picture a = resize(*whole, 50, 70, ResizeFilter::CatmullRom);
  const Picture b = resize(*scaled, 50, 70, ResizeFilter::CatmullRom);
  int largest = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i)
    largest = std::max(largest, std::abs(int{a.rgba[i]} - int{b.rgba[i]}));
  // Allows for crop edges rounded at another scale. A crop shifted by a tenth of the file's width
  // would already move red by about 16.
  EXPECT_LE(largest, 6);

  Item missing = picture();
  missing.file = "missing.jpg";
  const auto error = load_item_picture_to_cover(dir.path(), missing, Filter::Plain{}, {10, 10});
  ASSERT_FALSE(error.ok());
  EXPECT_EQ(error.error().text.rfind("missing.jpg: ", 0), 0u);
}

}  // namespace
}  // namespace qv
