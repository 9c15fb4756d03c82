/*
 * Checks the commands that lay out items on the board: the grid, with or without equal heights,
 * alignment, even spacing, and the bar that offers the last two. Most tests build a board, select
 * items, run one command and compare exact positions and sizes. The grid takes the whole board
 * when nothing is selected, while alignment and spacing work on the selection. Locked and pinned
 * items are left where they are, and a command that ends up moving nothing must not add an undo
 * step.
 */
#include "app/study/organize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/editing/adding.h"
#include "app/shell/app.h"
#include "support/imgui_frame.h"
#include "support/test_app.h"

namespace qv {
namespace {

Item picture(std::uint64_t id, Vec2 pos, Vec2 size) {
  Item item = new_item(id);
  item.pos = pos;
  item.size = size;
  return item;
}

// The heights 50, 100 and 200 have the median 100. The first picture doubles to 200 × 100 and the
// third halves to 40 × 100, so each keeps its aspect.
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
  // Picture 4 has a height above zero that still cannot be scaled: 100 / 1e-30 is 1e32, and 1e32
  // times its width of 1e30 overflows a float to infinity. It has to keep its size as the zero
  // heights do.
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
  // The step comes from picture 6 shrinking and from the moves; the sizes left alone do not
  // prevent it.
  EXPECT_EQ(app.editing.undo.size(), 1u);
}

// In board order, not sorted, so a result can be compared item by item with the expected list.
std::vector<float> xs_of(const App& app) {
  std::vector<float> xs;
  for (const Item& item : app.board.items)
    xs.push_back(item.pos.x);
  return xs;
}

// Adds to the selection without clearing it, locked and pinned items included; leaving those out
// is up to the commands.
void select_all_items(App& app) {
  for (const Item& item : app.board.items)
    app.editing.selection.insert(item.id);
}

TEST(AlignSelection, EachKindOnItsLineOfTheBoundingBox) {
  struct Case {
    AlignKind kind;
    std::vector<Vec2> expected;  // positions of the two items
  };
  // Item 1 at (200, 0) 100 × 50, item 2 at (460, 100) 40 × 20: box x 200..500, y 0..120.
  const Case cases[] = {
      {AlignKind::Left, {{200, 0}, {200, 100}}},   {AlignKind::Center, {{300, 0}, {330, 100}}},
      {AlignKind::Right, {{400, 0}, {460, 100}}},  {AlignKind::Top, {{200, 0}, {460, 0}}},
      {AlignKind::Middle, {{200, 35}, {460, 50}}}, {AlignKind::Bottom, {{200, 70}, {460, 100}}},
  };
  // The box's centre lines are x = 350 and y = 60. Center puts the items at 350 - 50 = 300 and 350
  // - 20 = 330, Middle at 60 - 25 = 35 and 60 - 10 = 50.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    testing::TestApp t;
    App& app = *t.app;
    app.board.items = {picture(1, {200, 0}, {100, 50}), picture(2, {460, 100}, {40, 20})};
    select_all_items(app);
    align_selection(app, c.kind);
    EXPECT_EQ(app.board.items[0].pos, c.expected[0]);
    EXPECT_EQ(app.board.items[1].pos, c.expected[1]);
    EXPECT_EQ(app.board.items[0].size, (Vec2{100, 50}));
  }
}

TEST(AlignSelection, LockedPinnedAndFramesCountAsThePartSays) {
  testing::TestApp t;
  App& app = *t.app;
  Item locked = picture(2, {500, 300}, {10, 10});
  locked.locked = true;
  // With one of the two locked, a single movable item is left and there is nothing to align, so
  // the bar stays hidden too.
  app.board.items = {picture(1, {0, 0}, {10, 10}), locked};
  select_all_items(app);
  align_selection(app, AlignKind::Left);
  EXPECT_EQ(app.board.items[1].pos, (Vec2{500, 300}));
  EXPECT_TRUE(app.editing.undo.empty());
  EXPECT_FALSE(align_bar_shown(app));

  // A frame moves alone: the picture lying on it stays.
  Item frame = picture(3, {100, 100}, {300, 300});
  frame.kind = Kind::Frame{};
  app.board.items = {frame, picture(4, {150, 150}, {50, 50}), picture(5, {0, 500}, {50, 50})};
  // Replaces the earlier selection, whose ids are no longer on the board. Picture 5 at x = 0 sets
  // the left edge, so only the frame has to move.
  app.editing.selection = {3, 5};
  align_selection(app, AlignKind::Left);
  EXPECT_EQ(app.board.items[0].pos, (Vec2{0, 100}));
  EXPECT_EQ(app.board.items[1].pos, (Vec2{150, 150}));
  // The first half of the test left no step, so this takes back the frame's move.
  ASSERT_TRUE(undo_edit(app));
  EXPECT_EQ(app.board.items[0].pos, (Vec2{100, 100}));
}

TEST(SpaceEvenly, GapsOverlapsAndOrder) {
  struct Case {
    const char* name;
    std::vector<float> xs;
    std::vector<float> widths;
    std::vector<float> expected;
  };
  // The gap is the span minus the sum of the widths, divided by the number of gaps. "spread" has
  // (120 - 60) / 2 = 30, which puts the middle item at 0 + 20 + 30 = 50. In the second case (70 -
  // 150) / 2 = -40, an equal overlap. In the last, item 2 ends at 150, so the gap is (150 - 120) /
  // 2 = 15 and item 3 moves out to 140.
  const Case cases[] = {
      {"spread", {0, 10, 100}, {20, 20, 20}, {0, 50, 100}},
      {"wider than the span overlap alike", {0, 5, 20}, {50, 50, 50}, {0, 10, 20}},
      {"list order breaks ties", {0, 0, 100}, {10, 10, 10}, {0, 50, 100}},
      {"sorted by position first", {100, 0, 10}, {20, 20, 20}, {100, 0, 50}},
      // The far edge may belong to another item than the last one.
      {"end is the farthest edge", {0, 50, 60}, {10, 100, 10}, {0, 25, 140}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestApp t;
    App& app = *t.app;
    for (std::size_t i = 0; i < c.xs.size(); ++i)
      app.board.items.push_back(picture(i + 1, {c.xs[i], 7}, {c.widths[i], 10}));
    // The selection is an unordered set of ids, so the order of ties has to come from the board's
    // list.
    select_all_items(app);
    space_evenly(app, true);
    EXPECT_EQ(xs_of(app), c.expected);
    for (const Item& item : app.board.items)
      EXPECT_EQ(item.pos.y, 7);
  }
}

TEST(SpaceEvenly, NeedsThreeMovableItems) {
  testing::TestApp t;
  App& app = *t.app;
  Item pinned = picture(3, {0, 300}, {10, 10});
  // Pinning takes this item out of the count: three are selected, but only two can move.
  pinned.pinned = Rect4{0, 0, 10, 10};
  app.board.items = {picture(1, {0, 0}, {10, 10}), picture(2, {0, 100}, {10, 10}), pinned};
  select_all_items(app);
  space_evenly(app, false);
  EXPECT_EQ(testing::hint_text(app), "Select 3 or more items to space evenly");
  EXPECT_TRUE(app.editing.undo.empty());
  EXPECT_EQ(app.board.items[1].pos, (Vec2{0, 100}));
}

// A command that moves nothing leaves undo and redo as they were.
TEST(Organize, ALayoutAlreadyInPlaceKeepsRedo) {
  struct Case {
    const char* name;
    void (*command)(App&);
  };
  const Case cases[] = {
      {"align", [](App& a) { align_selection(a, AlignKind::Top); }},
      {"space", [](App& a) { space_evenly(a, true); }},
      {"grid", [](App& a) { a.arrange_grid(false); }},
      {"one candidate",
       [](App& a) {
         // Replaces the full selection made before the command runs, which leaves the grid one
         // item to place.
         a.editing.selection = {1};
         a.arrange_grid(false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestApp t;
    App& app = *t.app;
    // Already a grid, aligned at the top and evenly spaced.
    app.board.items = {picture(1, {0, 0}, {100, 100}), picture(2, {116, 0}, {100, 100}),
                       picture(3, {232, 0}, {100, 100})};
    // The grid puts the third picture in a second row at y = 100 + 16 = 116, as a single row would
    // be 332 wide. The other commands need all three in one row, so the next line moves it back
    // for them.
    app.board.items[2].pos = {0, 116};
    if (std::string(c.name) != "grid") app.board.items[2].pos = {232, 0};
    select_all_items(app);
    // The entry is only a marker: it is counted and never applied, so its content does not matter.
    app.editing.redo.push_back({});
    c.command(app);
    EXPECT_EQ(app.editing.redo.size(), 1u);
    EXPECT_TRUE(app.editing.undo.empty());
    EXPECT_FALSE(app.dirty_since);
  }
}

TEST(ArrangeGrid, OneUndoStepRestoresEverything) {
  testing::TestApp t;
  App& app = *t.app;
  app.board.items = {picture(1, {500, 500}, {100, 100}), picture(2, {0, 900}, {100, 100})};
  const auto before = app.board.items;
  app.arrange_grid(false);
  // The grid starts at the smallest x and y of the items, (0, 500). Two pictures side by side
  // would need 216, more than the row width here, so the second goes below the first at 500 + 100
  // + 16.
  EXPECT_EQ(app.board.items[1].pos, (Vec2{0, 616}));
  ASSERT_TRUE(undo_edit(app));
  EXPECT_TRUE(same_items(app.board.items, before));
}

TEST(ArrangeGrid, AWideItemTakesARowOfItsOwn) {
  testing::TestApp t;
  App& app = *t.app;
  for (std::uint64_t i = 0; i < 10; ++i)
    app.board.items.push_back(picture(i + 1, {static_cast<float>(i) * 150, 0}, {100, 100}));
  app.board.items.push_back(picture(11, {0, 300}, {2000, 100}));
  for (std::uint64_t i = 0; i < 30; ++i)
    app.board.items.push_back(picture(i + 12, {static_cast<float>(i) * 150, 600}, {100, 100}));
  app.arrange_grid(false);
  // √(1.6 × area) is under 2000 here, so every row is 2000 wide and holds up to 17 small items.
  const Item& wide = app.board.items[10];
  EXPECT_EQ(wide.pos, (Vec2{0, 116}));
  // Ten small items take 10 × 116 - 16 = 1144 of the 2000. The wide one no longer fits beside them
  // and starts the next row, and it leaves no room there for the items that follow.
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_EQ(app.board.items[i].pos.y, 0) << i;
  std::map<float, int> per_row;
  for (std::size_t i = 11; i < app.board.items.size(); ++i)
    ++per_row[app.board.items[i].pos.y];
  // 17 items take 17 × 116 - 16 = 1956, while 18 would take 2072. The remaining 13 go to the next
  // row. The rows are whole numbers, so they work as exact float keys.
  EXPECT_EQ(per_row, (std::map<float, int>{{232, 17}, {348, 13}}));
}

TEST(ArrangeGrid, WhatIsArrangedAndInWhichOrder) {
  testing::TestApp t;
  App& app = *t.app;
  Item frame = picture(1, {0, 0}, {500, 500});
  frame.kind = Kind::Frame{};
  Item locked = picture(2, {900, 900}, {10, 10});
  locked.locked = true;
  Item pinned = picture(3, {800, 800}, {10, 10});
  pinned.pinned = Rect4{1, 1, 10, 10};
  // Equal centres: the left one first; equal centre and x: list order.
  app.board.items = {frame,
                     locked,
                     pinned,
                     picture(4, {300, 100}, {100, 100}),
                     picture(5, {100, 100}, {100, 100}),
                     picture(6, {300, 100}, {100, 100})};
  app.arrange_grid(false);  // nothing selected: the whole board
  EXPECT_EQ(app.board.items[0].pos, (Vec2{0, 0}));
  EXPECT_EQ(app.board.items[1].pos, (Vec2{900, 900}));
  EXPECT_EQ(app.board.items[2].pos, (Vec2{800, 800}));
  // The grid starts at (100, 100), the corner of the three arranged pictures; the frame at (0, 0)
  // has no part in it. Pictures 5 and 4 fill the first row and picture 6 wraps to the second.
  EXPECT_EQ(app.board.items[4].pos, (Vec2{100, 100}));
  EXPECT_EQ(app.board.items[3].pos, (Vec2{216, 100}));
  EXPECT_EQ(app.board.items[5].pos, (Vec2{100, 216}));

  testing::TestApp only_frames;
  only_frames.app->board.items = {frame};
  only_frames.app->arrange_grid(true);
  // A board with nothing to arrange gets no step.
  EXPECT_TRUE(only_frames.app->editing.undo.empty());
}

TEST(ArrangeGrid, SameHeightTakesTheUpperMedian) {
  testing::TestApp t;
  App& app = *t.app;
  app.board.items = {picture(1, {0, 0}, {150, 100}), picture(2, {200, 0}, {100, 200}),
                     picture(3, {400, 0}, {100, 300}), picture(4, {600, 0}, {100, 400})};
  app.arrange_grid(true);
  // Of 100, 200, 300 and 400 the upper of the two middle heights is taken, not their mean of 250.
  // The first picture grows by 300 / 100 to 450 × 300.
  EXPECT_EQ(app.board.items[0].size, (Vec2{450, 300}));
  for (const Item& item : app.board.items)
    EXPECT_EQ(item.size.y, 300);
}

TEST(AlignBar, ShowsUnderItsFourConditions) {
  struct Case {
    const char* name;
    void (*set)(App&);
    bool shown;
  };
  // Each entry after the first breaks one condition and leaves the others met, so a failure points
  // to a single one.
  const Case cases[] = {
      {"two movable", [](App&) {}, true},
      {"one of them locked", [](App& a) { a.board.items[0].locked = true; }, false},
      {"a drag runs", [](App& a) { a.editing.drag = DragPan{}; }, false},
      {"a text edit is open", [](App& a) { a.editing.text_edit = 1; }, false},
      {"crop mode", [](App& a) { a.study.crop_mode = 1; }, false},
  };
  for (const Case& c : cases) {
    testing::TestApp t;
    App& app = *t.app;
    app.board.items = {picture(1, {0, 0}, {10, 10}), picture(2, {50, 50}, {10, 10})};
    select_all_items(app);
    c.set(app);
    EXPECT_EQ(align_bar_shown(app), c.shown) << c.name;
  }
  // 736 is 64 above the bottom edge of the canvas at 800.
  EXPECT_EQ(align_bar_origin({{0, 0}, {1280, 800}}), (Vec2{390, 736}));
}

TEST(AlignBar, RunsHeadlessAndReportsNoClickUnasked) {
  testing::HeadlessImGui imgui;
  testing::TestApp t;
  App& app = *t.app;
  app.board.items = {picture(1, {0, 0}, {10, 10}), picture(2, {50, 50}, {20, 10})};
  select_all_items(app);
  // ImGui carries window state from one frame to the next, so the bar runs for several frames and
  // not just the one in which it appears.
  for (int i = 0; i < 3; ++i)
    imgui.frame([&] { show_align_bar(app, {{0, 0}, {1280, 800}}); });
  EXPECT_TRUE(app.editing.undo.empty());
  std::optional<AlignKind> align;
  std::optional<bool> space;
  // Draws the area directly, without an app. Both results start empty and must stay so, as there
  // is no click.
  imgui.frame([&] { show_align_bar_area({390, 736}, align, space); });
  EXPECT_FALSE(align);
  EXPECT_FALSE(space);
}

}  // namespace
}  // namespace qv
