#include "app/study/organize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/editing/adding.h"
#include "app/shell/app.h"
#include "support/test_app.h"

namespace qv {
namespace {

Item picture(std::uint64_t id, Vec2 pos, Vec2 size) {
  Item item = new_item(id);
  item.pos = pos;
  item.size = size;
  return item;
}

TEST(ArrangeGrid, SameHeightScalesEachPictureToTheMedianHeight) {
  testing::TestApp t;
  App& app = *t.app;
  app.board.items = {picture(1, {0, 0}, {100, 50}), picture(2, {200, 0}, {30, 100}),
                     picture(3, {400, 0}, {80, 200})};
  app.arrange_grid(true);
  EXPECT_EQ(app.board.items[0].size, (Vec2{200, 100}));
  EXPECT_EQ(app.board.items[1].size, (Vec2{30, 100}));
  EXPECT_EQ(app.board.items[2].size, (Vec2{40, 100}));
}

// A height of zero has no aspect to keep: dividing by it would give sizes that no board can save.
TEST(ArrangeGrid, AZeroOrTinyHeightKeepsItsSizeAndEverySizeStaysFinite) {
  testing::TestApp t;
  App& app = *t.app;
  app.board.items = {picture(1, {0, 0}, {100, 0}),    picture(2, {200, 0}, {0, 0}),
                     picture(3, {400, 0}, {50, 100}), picture(4, {600, 0}, {1e30f, 1e-30f}),
                     picture(5, {800, 0}, {10, 100}), picture(6, {1000, 0}, {20, 200})};
  app.arrange_grid(true);
  EXPECT_EQ(app.board.items[0].size, (Vec2{100, 0}));
  EXPECT_EQ(app.board.items[1].size, (Vec2{0, 0}));
  EXPECT_EQ(app.board.items[2].size, (Vec2{50, 100}));
  EXPECT_EQ(app.board.items[3].size, (Vec2{1e30f, 1e-30f}));
  EXPECT_EQ(app.board.items[4].size, (Vec2{10, 100}));
  EXPECT_EQ(app.board.items[5].size, (Vec2{10, 100}));  // the median height is 100
  for (const Item& item : app.board.items)
    EXPECT_TRUE(std::isfinite(item.pos.x) && std::isfinite(item.pos.y) && std::isfinite(item.size.x) &&
                std::isfinite(item.size.y))
        << item.id;
  EXPECT_EQ(app.editing.undo.size(), 1u);
}

}  // namespace
}  // namespace qv
