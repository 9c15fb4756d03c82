/*
 * Checks which item lies under a point, first over whole lists with item_at and then for single
 * items with hit_test_item. Pinned items are tried before unpinned ones, an unpinned frame is
 * tried after the pictures and answers only on its title strip, and among overlapping pictures the
 * later one wins. A drawing is hit near its stroke and not across its whole rect, so a point can
 * fall through to what lies below. The last test runs the overloads that take the view and items
 * from the App.
 */
#include "app/canvas/hit_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "app/shell/app.h"
#include "support/test_app.h"

namespace qv {
namespace {

Item item_of(std::uint64_t id, Kind kind, Vec2 pos, Vec2 size) {
  Item item;
  item.id = id;
  item.kind = std::move(kind);
  item.pos = pos;
  item.size = size;
  return item;
}

Item picture(std::uint64_t id, Vec2 pos, Vec2 size) {
  return item_of(id, Kind::Image{}, pos, size);
}

Item frame(std::uint64_t id, Vec2 pos, Vec2 size) {
  return item_of(id, Kind::Frame{"f"}, pos, size);
}

// The item is taken by value, so the caller's copy stays unpinned and can be tested beside the
// pinned one.
Item pinned(Item item, Rect4 screen) {
  item.pinned = screen;
  return item;
}

// The points are fractions of the item's rect: 0.5 is its middle, whatever its size.
Item drawing(std::uint64_t id, MarkShape shape, std::vector<Vec2> points, Vec2 pos, Vec2 size) {
  return item_of(id, Kind::Drawing{Mark{shape, std::move(points), 0}}, pos, size);
}

TEST(ItemAt, Cases) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    View view;
    Vec2 origin;
    Vec2 point;
    std::optional<std::uint64_t> want;
  };
  // A View holds an offset and a zoom, and a board point shows at origin + offset + point × zoom.
  // In the offset case below, the picture from 10 to 20 therefore covers x from 5 + 100 + 20 = 125
  // to 145, and the point at 130 is inside.
  const View plain{{0, 0}, 1.0f};
  // The title strip is 34 points high at zoom 1: from the frame's top at -50 it reaches -16. At
  // zoom 2 it is 68, and a frame lower than that is strip all over. A height that is not a number
  // must not shrink the strip, or no point on the frame could be hit.
  const std::vector<Item> picture_on_frame{picture(1, {0, 0}, {100, 100}), frame(2, {-50, -50}, {300, 300})};
  // Picture 2 comes later and would win by order alone. The pinned one is only 1 by 1 on the
  // board, so a hit at 50 or 99 can come only from its screen rect, which the zoom leaves alone.
  const std::vector<Item> pinned_below{pinned(picture(1, {0, 0}, {1, 1}), Rect4{0, 0, 100, 100}),
                                       picture(2, {0, 0}, {100, 100})};
  // The drawing's rect covers the picture completely, so the two cases that use it differ only in
  // the distance to the arrow at y 50: 45 points away misses, 2 points away hits.
  const std::vector<Item> drawing_over{
      picture(1, {0, 0}, {100, 100}),
      drawing(2, MarkShape::Arrow, {{0, 0.5f}, {1, 0.5f}}, {0, 0}, {100, 100})};
  const Case cases[] = {
      {"nothing on the board", {}, plain, {0, 0}, {5, 5}, std::nullopt},
      {"a picture on a later frame is hit first", picture_on_frame, plain, {0, 0}, {50, 50}, 1},
      {"the frame's title strip", picture_on_frame, plain, {0, 0}, {-40, -40}, 2},
      {"the strip's lower edge", picture_on_frame, plain, {0, 0}, {200, -16}, 2},
      {"the frame body below the strip", picture_on_frame, plain, {0, 0}, {200, -15.9f}, std::nullopt},
      {"the frame body", picture_on_frame, plain, {0, 0}, {200, 200}, std::nullopt},
      {"a pinned item before a later unpinned one", pinned_below, plain, {0, 0}, {50, 50}, 1},
      {"a pinned item keeps its screen rect", pinned_below, View{{0, 0}, 10.0f}, {0, 0}, {99, 99}, 1},
      {"a pinned frame is hit on its body",
       {picture(1, {0, 0}, {100, 100}), pinned(frame(2, {0, 0}, {1, 1}), Rect4{0, 0, 100, 100})},
       plain,
       {0, 0},
       {50, 90},
       2},
      {"a later picture is on top",
       {picture(1, {0, 0}, {100, 100}), picture(2, {50, 50}, {100, 100})},
       plain,
       {0, 0},
       {75, 75},
       2},
      {"the right and bottom edges count", {picture(1, {0, 0}, {100, 100})}, plain, {0, 0}, {100, 100}, 1},
      {"just past the right edge",
       {picture(1, {0, 0}, {100, 100})},
       plain,
       {0, 0},
       {100.01f, 50},
       std::nullopt},
      {"a frame shorter than the strip is all strip",
       {frame(1, {0, 0}, {200, 20})},
       plain,
       {0, 0},
       {199, 20},
       1},
      {"below a short frame", {frame(1, {0, 0}, {200, 20})}, plain, {0, 0}, {100, 21}, std::nullopt},
      {"the strip grows with the zoom",
       {frame(1, {0, 0}, {100, 100})},
       View{{0, 0}, 2.0f},
       {0, 0},
       {10, 68},
       1},
      {"under the zoomed strip",
       {frame(1, {0, 0}, {100, 100})},
       View{{0, 0}, 2.0f},
       {0, 0},
       {10, 68.1f},
       std::nullopt},
      {"a frame whose height is not a number has the whole strip",
       {frame(1, {0, 0}, {100, std::nanf("")})},
       plain,
       {0, 0},
       {10, 30},
       1},
      {"canvas origin and offset",
       {picture(1, {10, 10}, {10, 10})},
       View{{100, 200}, 2.0f},
       {5, 7},
       {5 + 100 + 25, 7 + 200 + 25},
       1},
      {"the empty corner of a drawing falls through to the picture below",
       drawing_over,
       plain,
       {0, 0},
       {5, 95},
       1},
      {"the stroke of a drawing is on top", drawing_over, plain, {0, 0}, {50, 52}, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(item_at(c.items, c.view, c.origin, c.point), c.want) << c.name;
}

TEST(HitTestItem, Drawings) {
  struct Case {
    const char* name;
    Item item;
    float zoom;
    Vec2 point;
    bool hit;
  };
  // Drawings in a 100 × 100 rect at the origin. The arrow runs across the middle; at zoom 1
  // w = 5 and the tolerance is 8.5, and its head is min(0.6 × 100, max(4 × 5, 10)) = 20 long.
  const auto in_square = [](MarkShape shape, std::vector<Vec2> points) {
    return drawing(1, shape, std::move(points), {0, 0}, {100, 100});
  };
  const Item arrow = in_square(MarkShape::Arrow, {{0, 0.5f}, {1, 0.5f}});
  // The two points lie about 0.0001 apart on screen. The mark is not hit even with the pointer
  // right on it.
  const Item tiny_arrow = in_square(MarkShape::Arrow, {{0.5f, 0.5f}, {0.500001f, 0.5f}});
  const Item no_points = in_square(MarkShape::Pen, {});
  // With no segment to measure against, the distance to the single point counts: 5 is within 8.5,
  // 10 is not.
  const Item dot = in_square(MarkShape::Pen, {{0.5f, 0.5f}});
  // Two opposite corners give edges at 10 and 90. The points at y 12 and x 8 are each 2 away from
  // an edge, while the centre is 40 away from all four.
  const Item box = in_square(MarkShape::Box, {{0.1f, 0.1f}, {0.9f, 0.9f}});
  const Item circle = in_square(MarkShape::Circle, {{0, 0}, {1, 1}});
  const Item note = item_of(1, Kind::Note{"n", 0}, {0, 0}, {100, 100});
  // The same line shown 100 points wide at zoom 0.1 and at zoom 10, and pinned.
  const Item line_far_out = drawing(1, MarkShape::Pen, {{0, 0.5f}, {1, 0.5f}}, {0, 0}, {1000, 1000});
  const Item line_close = drawing(1, MarkShape::Pen, {{0, 0.5f}, {1, 0.5f}}, {0, 0}, {10, 10});
  // The pinned line shows 100 points wide at both zooms, yet its tolerance follows the zoom: 18
  // points from the line is a hit at zoom 10 and a miss at zoom 1.
  const Item line_pinned = pinned(line_close, Rect4{0, 0, 100, 100});
  // For the barb case the point is 15 away from the shaft, beyond the tolerance of 8.5, so only
  // the head can make it a hit. The point at x -3 is within 8.5 of the stroke, which shows that
  // the item's rect has to contain the point as well.
  const Case cases[] = {
      {"on the shaft", arrow, 1.0f, {50, 50}, true},
      {"at the tolerance of 8.5", arrow, 1.0f, {50, 58.5f}, true},
      {"just beyond it", arrow, 1.0f, {50, 59}, false},
      {"near a barb of the head, away from the shaft", arrow, 1.0f, {80, 35}, true},
      {"an empty corner", arrow, 1.0f, {5, 95}, false},
      {"outside the rect, though near the stroke", arrow, 1.0f, {-3, 50}, false},
      {"an arrow shorter than 0.001 is never hit", tiny_arrow, 1.0f, {50, 50}, false},
      {"a mark without points is never hit", no_points, 1.0f, {50, 50}, false},
      {"zoom 0.1: w 1.5, tolerance 8", line_far_out, 0.1f, {50, 58}, true},
      {"zoom 0.1: beyond 8", line_far_out, 0.1f, {50, 58.1f}, false},
      {"zoom 10: w 24, tolerance 18", line_close, 10.0f, {50, 68}, true},
      {"zoom 10: beyond 18", line_close, 10.0f, {50, 68.1f}, false},
      {"a pinned drawing uses the View's zoom", line_pinned, 10.0f, {50, 68}, true},
      {"a pinned drawing at zoom 1", line_pinned, 1.0f, {50, 68}, false},
      {"a pen of one point: near it", dot, 1.0f, {50, 55}, true},
      {"a pen of one point: away from it", dot, 1.0f, {50, 60}, false},
      {"a box on its edge", box, 1.0f, {50, 12}, true},
      {"a box's closing edge", box, 1.0f, {8, 50}, true},
      {"inside a box", box, 1.0f, {50, 50}, false},
      {"on a circle", circle, 1.0f, {50, 2}, true},
      {"inside a circle", circle, 1.0f, {50, 50}, false},
      {"other kinds: anywhere in the rect", note, 1.0f, {1, 99}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hit_test_item(View{{0, 0}, c.zoom}, {0, 0}, c.item, c.point), c.hit) << c.name;
}

TEST(HitTestItem, TheAppsViewAndItems) {
  testing::TestApp t;
  App& app = *t.app;
  app.board.view = View{{10, 0}, 2.0f};
  app.board.items = {picture(3, {0, 0}, {10, 10})};
  // With offset 10, zoom 2 and the canvas starting at y 30, the picture covers 10 to 30 across and
  // 30 to 50 down. This point is its far corner, and edges count.
  EXPECT_TRUE(hit_test_item(app, {0, 30}, app.board.items[0], {30, 50}));
  EXPECT_FALSE(hit_test_item(app, {0, 30}, app.board.items[0], {5, 35}));
  EXPECT_EQ(item_at(app, {0, 30}, {30, 50}), 3u);
  EXPECT_EQ(item_at(app, {0, 30}, {300, 50}), std::nullopt);
}

}  // namespace
}  // namespace qv
