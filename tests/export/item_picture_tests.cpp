#include "export/item_picture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "codec/codec.h"
#include "support/export_board.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using testing::halves;
using testing::TempDir;

class ItemPicture : public ::testing::Test {
 protected:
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
    EXPECT_EQ(p.error().text.rfind(file + ": ", 0), 0u) << p.error().text;
  }
  testing::write_file(dir / "broken.png", "\x89PNG\r\n\x1a\nnot really");
  Item broken;
  broken.file = "broken.png";
  EXPECT_EQ(load(broken).error().text.rfind("broken.png: ", 0), 0u);
}

}  // namespace
}  // namespace qv
