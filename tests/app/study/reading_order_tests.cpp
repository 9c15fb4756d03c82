/*
 * Checks the order in which pictures are read, by passing small boards to reading_order and
 * comparing the ids it returns. Rows go from top to bottom and each row from left to right, with
 * items other than pictures left out.
 */
#include "app/study/reading_order.h"

#include <gtest/gtest.h>

#include "support/export_board.h"

namespace qv {
namespace {

using testing::item_at;

TEST(ReadingOrder, RowsByTheFirstItemThenLeftToRight) {
  // In the third case item 3 starts at y 60, below item 1's bottom at 40, yet comes before the
  // tall item 2 that starts at y 0. The last case gives 5, 4: equal places are not ordered by id.
  const struct {
    const char* name;
    std::vector<Item> items;
    std::vector<std::uint64_t> order;
  } cases[] = {
      {"one row, out of order",
       {item_at(1, Kind::Image{}, {300, 0}, {100, 100}), item_at(2, Kind::Image{}, {0, 20}, {100, 100})},
       {2, 1}},
      {"a second row below the first item's bottom",
       {item_at(1, Kind::Image{}, {300, 200}, {100, 100}), item_at(2, Kind::Image{}, {0, 0}, {100, 100}),
        item_at(3, Kind::Image{}, {200, 0}, {100, 100})},
       {2, 3, 1}},
      {"only the row's first item is compared",
       {item_at(1, Kind::Image{}, {0, 0}, {100, 40}), item_at(2, Kind::Image{}, {200, 0}, {100, 400}),
        item_at(3, Kind::Image{}, {100, 60}, {100, 40})},
       {1, 3, 2}},
      {"pictures only",
       {item_at(1, Kind::Note{"n", 0}, {0, 0}, {10, 10}), item_at(2, Kind::Image{}, {50, 0}, {10, 10})},
       {2}},
      {"ties keep board order",
       {item_at(5, Kind::Image{}, {0, 0}, {10, 10}), item_at(4, Kind::Image{}, {0, 0}, {10, 10})},
       {5, 4}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reading_order(c.items), c.order) << c.name;
}

}  // namespace
}  // namespace qv
