/*
 * Checks that sheet_picture gives the same picture as loading an item whole and then resizing it,
 * and that it fails with the same text. Each comparison builds an item over files in a temporary
 * folder, runs both routes on it and compares sizes before pixels. The fixture's budget is passed
 * to each sheet_picture call, while the last test drives a small budget of its own on one thread.
 */
#include "contact/sheet_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "codec/codec.h"
#include "export/item_picture.h"
#include "filters/filters.h"
#include "support/export_board.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::item_at;

// The picture as it was stored before JPEGs were decoded at scale: the whole decode, resized.
Picture whole_then_resized(const fs::path& images, const Item& item, std::uint32_t px_w, std::uint32_t px_h) {
  // A failed load is recorded as a test failure and gives an empty picture, so the caller's size
  // assertions stop the case before pixels are compared.
  Result<Picture> whole = load_item_picture(images, item, item_filter(item));
  EXPECT_TRUE(whole.ok()) << (whole ? "" : whole.error().text);
  if (!whole) return {};
  // The target comes from the loaded picture, whose sides are already cropped and turned: a 1203 ×
  // 797 file under a quarter turn enters here as 797 × 1203.
  const PictureSize size = sheet_picture_size({whole->width, whole->height}, px_w, px_h);
  // A picture already at its target size skips the filter, so its bytes stay as decoded and can be
  // held to tolerance 0.
  if (size == PictureSize{whole->width, whole->height}) return std::move(*whole);
  return resize(*whole, size.width, size.height, ResizeFilter::CatmullRom);
}

// Largest gap in a single channel, alpha included. Both pictures must have the same sides, because
// the loop counts the first one's bytes and indexes the second with them.
int largest_difference(const Picture& a, const Picture& b) {
  int largest = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i)
    largest = std::max(largest, std::abs(int{a.rgba[i]} - int{b.rgba[i]}));
  return largest;
}

struct SheetPictureTest : ::testing::Test {
  testing::TempDir dir;
  fs::path images = dir / "images";
  PictureBudget budget{std::uint64_t{64} << 20};

  SheetPictureTest() {
    // Sides that are no multiple of 8 bring the rounding of scaled JPEG sizes into play: an eighth
    // of 1203 is 150.375.
    testing::write_file(images / "wide.jpg", *encode_jpeg(testing::gradient(1203, 797), 95));
    testing::write_file(images / "small.jpg", *encode_jpeg(testing::gradient(90, 60), 95));
    testing::write_file(images / "wide.png", *encode_png(testing::gradient(601, 397)));
  }
};

TEST_F(SheetPictureTest, MatchesResizingTheWholeDecode) {
  // Exact where the whole picture must be seen (study modes, crops, other formats, pictures that
  // fit), else within the resize path's rounding on a smooth picture: a wrong turn, mirror, size
  // or filter is far off.
  struct Case {
    const char* name;
    std::string file;
    std::uint8_t rotation = 0;
    bool flip_x = false;
    bool grayscale = false;
    Adjust adjust{};
    Analysis analysis = Analysis::None;
    Rect4 crop = {0.0f, 0.0f, 1.0f, 1.0f};
    int tolerance = 0;
  };
  const Case cases[] = {
      {"plain", "wide.jpg", 0, false, false, {}, Analysis::None, {0, 0, 1, 1}, 3},
      {"quarter turn", "wide.jpg", 1, false, false, {}, Analysis::None, {0, 0, 1, 1}, 3},
      {"three quarters, mirrored", "wide.jpg", 3, true, false, {}, Analysis::None, {0, 0, 1, 1}, 3},
      {"half turn", "wide.jpg", 2, false, false, {}, Analysis::None, {0, 0, 1, 1}, 3},
      {"gray", "wide.jpg", 0, false, true, {}, Analysis::None, {0, 0, 1, 1}, 3},
      {"adjusted gray", "wide.jpg", 1, false, true, {20, -30, 0}, Analysis::None, {0, 0, 1, 1}, 4},
      {"detail", "wide.jpg", 0, false, false, {}, Analysis::Detail, {0, 0, 1, 1}, 0},
      {"values over an adjustment",
       "wide.jpg",
       0,
       false,
       false,
       {10, 0, 0},
       Analysis::Values3,
       {0, 0, 1, 1},
       0},
      {"cropped", "wide.jpg", 1, false, false, {}, Analysis::None, {0.1f, 0.2f, 0.7f, 0.9f}, 0},
      {"a PNG", "wide.png", 1, true, false, {}, Analysis::None, {0, 0, 1, 1}, 0},
      {"smaller than the box", "small.jpg", 0, false, false, {}, Analysis::None, {0, 0, 1, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Item item = item_at(1, Kind::Image{}, {0, 0}, {100, 100}, c.file);
    item.rotation = c.rotation;
    item.flip_x = c.flip_x;
    item.grayscale = c.grayscale;
    item.adjust = c.adjust;
    item.analysis = c.analysis;
    item.crop = c.crop;
    const Picture expected = whole_then_resized(images, item, 200, 150);
    const Result<Picture> got = sheet_picture(images, item, 200, 150, budget);
    ASSERT_TRUE(got.ok()) << got.error().text;
    ASSERT_EQ(got->width, expected.width);
    ASSERT_EQ(got->height, expected.height);
    EXPECT_LE(largest_difference(*got, expected), c.tolerance);
  }
}

TEST_F(SheetPictureTest, FailuresReadAsTheWholeDecodesDo) {
  const std::string wide = *encode_jpeg(testing::gradient(1203, 797), 95);
  // The first half keeps the start of the JPEG, so this file fails for lack of data, while
  // junk.jpg has little more than the opening marker.
  testing::write_file(images / "cut.jpg", wide.substr(0, wide.size() / 2));
  testing::write_file(images / "junk.jpg", "\xFF\xD8\xFF junk");
  for (const char* file : {"cut.jpg", "junk.jpg", "gone.jpg", "../wide.jpg"}) {
    SCOPED_TRACE(file);
    const Item item = item_at(1, Kind::Image{}, {0, 0}, {100, 100}, file);
    const Result<Picture> whole = load_item_picture(images, item, item_filter(item));
    ASSERT_FALSE(whole.ok());
    const Result<Picture> got = sheet_picture(images, item, 200, 150, budget);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().text, whole.error().text);
  }
}

// Nothing runs alongside that could give anything back, so a take that waits would hang the test.
// 60 and 40 fill the budget of 100 exactly, and the last take of 100 needs both returned in full.
TEST(PictureBudget, APictureLargerThanTheBudgetGoesAlone) {
  PictureBudget budget(100);
  budget.take(250);  // alone: does not wait
  budget.give_back(250);
  budget.take(60);
  budget.take(40);
  budget.give_back(60);
  budget.give_back(40);
  budget.take(100);  // everything was given back
  budget.give_back(100);
}

}  // namespace
}  // namespace qv
