/*
 * Checks how pen and shape strokes become stored marks, from screen points to fractions of a
 * picture or of a new Drawing. The first tests call the mapping, target and spacing functions
 * directly on hand-built items. The Strokes tests send press, move and release through a whole App
 * in draw mode, then read the board, the undo list and the dirty state. The place where a stroke
 * begins decides its owner: a picture there gets a mark, empty board gets a Drawing. Strokes that
 * are too small, or whose picture cannot take them, leave nothing behind.
 */
#include "app/editing/strokes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/canvas/canvas.h"
#include "app/shell/app.h"
#include "storage/geometry.h"
#include "support/items.h"
#include "support/pointer_script.h"
#include "support/test_app.h"

namespace qv {
namespace {

using testing::make_item;

void expect_near(Vec2 a, Vec2 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST(StrokePoints, MapToBoardAndToARectWithoutClamping) {
  const View view{{50, -20}, 2.0f};
  // The canvas origin and the view's offset come off before the division by the zoom: x goes to
  // (60 - 10 - 50) / 2 = 0 and (150 - 10 - 50) / 2 = 45, y to (0 + 20) / 2 = 10.
  EXPECT_EQ(stroke_points_to_board({{60, 0}, {150, 80}}, {10, 0}, view),
            (std::vector<Vec2>{{0, 10}, {45, 50}}));
  const Rect r{{100, 100}, {300, 200}};
  // Results are fractions of the rect's size, and a point outside has to stay outside: (400 - 100)
  // / 200 = 1.5 and (50 - 100) / 100 = -0.5.
  EXPECT_EQ(map_stroke_points({{100, 100}, {200, 150}, {400, 50}}, r),
            (std::vector<Vec2>{{0, 0}, {0.5f, 0.5f}, {1.5f, -0.5f}}));
}

TEST(StrokePoints, ToPictureUvFollowTheCropTurnsAndMirror) {
  Item item = make_item(1, Kind::Image{});
  // A crop holds two corners, here x 0.5 to 1 and y 0 to 0.5. Being off centre, it makes a swapped
  // or mirrored axis show up in the result.
  item.crop = {0.5f, 0.0f, 1.0f, 0.5f};
  const std::vector<Vec2> local{{0, 0}, {1, 1}, {0.25f, 0.75f}};
  for (std::uint8_t rotation = 0; rotation < 4; ++rotation)
    for (const bool flip : {false, true}) {
      item.rotation = rotation;
      item.flip_x = flip;
      const std::vector<Vec2> uv = points_to_picture_uv(local, item);
      ASSERT_EQ(uv.size(), local.size());
      for (std::size_t i = 0; i < local.size(); ++i)
        expect_near(uv[i], item_to_picture_uv(item, local[i]));
    }
}

// Pinned pictures first, then later over earlier; locked ones count; other kinds never.
TEST(StrokeTarget, TheTopmostPictureInHitTestOrder) {
  const View view{{0, 0}, 1.0f};
  Item pinned = make_item(1, Kind::Image{}, {0, 0}, {10, 10});
  // A pinned Rect4 is read as position and size, so this one covers 100 to 200 on both axes,
  // unlike a crop's two corners.
  pinned.pinned = Rect4{100, 100, 100, 100};
  Item later = make_item(2, Kind::Image{}, {120, 120}, {100, 100});
  Item locked = make_item(3, Kind::Image{}, {400, 400}, {100, 100});
  locked.locked = true;
  const Item note = make_item(4, Kind::Note{"n", 0}, {400, 400}, {50, 50});
  const std::vector<Item> items{pinned, later, locked, note};
  struct Case {
    Vec2 at;
    std::optional<std::uint64_t> target;
  };
  // (200, 200) lies on the pinned picture's far edge and inside the later one, and the pinned one
  // still wins. At (410, 410) the note lies over the locked picture but is passed over, so 3 is
  // the target.
  for (const Case& c : {Case{{150, 150}, 1}, Case{{210, 210}, 2}, Case{{200, 200}, 1}, Case{{410, 410}, 3},
                        Case{{600, 600}, std::nullopt}, Case{{50, 50}, std::nullopt}})
    EXPECT_EQ(stroke_target(items, view, {0, 0}, c.at), c.target) << c.at.x;
}

TEST(ExtendStroke, KeepsPointsAtLeastTwoAndAHalfApart) {
  std::vector<Vec2> points;
  extend_stroke(points, {0, 0});
  extend_stroke(points, {2, 0});
  extend_stroke(points, {2.5f, 0});
  // The distance is taken from the last point kept, not from the first: (3, 1) is about 1.12 from
  // (2.5, 0) and is dropped, though it is over 3 from the start. The point before it, at exactly
  // 2.5, is kept.
  extend_stroke(points, {3, 1});
  EXPECT_EQ(points, (std::vector<Vec2>{{0, 0}, {2.5f, 0}}));
}

struct Strokes : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;
  // Has to stay below t and app, since members are initialized in the order of their declaration
  // and this one uses both.
  testing::PointerScript pointer{app, t.clock};

  void SetUp() override {
    app.canvas_state.draw_mode = true;
    // Lies above the ids the tests hand out themselves, so a Drawing's new id cannot clash with
    // theirs.
    app.board.next_id = 10;
  }
  // The reference dies when board.items is replaced or grows, so fetch it again after a stroke
  // that may add an item.
  Item& item(std::size_t i) { return app.board.items[i]; }
};

// Whatever the card's crop, turns and mirror, the stored points are the picture details that
// lay under the pointer, so the mark stays on them once all three are undone.
TEST_F(Strokes, APenMarkStaysOnItsPictureDetailInEveryOrientation) {
  const std::vector<Vec2> steps{{10, 5}, {10, 5}, {10, 5}, {20, -30}};
  for (std::uint8_t rotation = 0; rotation < 4; ++rotation)
    for (const bool flip : {false, true}) {
      // The cast makes the trace print a number; a std::uint8_t would be streamed as a character.
      SCOPED_TRACE(::testing::Message() << "rotation " << int(rotation) << " flip " << flip);
      Item card = make_item(1, Kind::Image{}, {100, 100}, {200, 120});
      card.crop = {0.1f, 0.2f, 0.6f, 0.9f};
      card.rotation = rotation;
      card.flip_x = flip;
      app.board.items = {card};
      // Cleared on every pass, so that the size of 1 checked below is the step of this stroke
      // alone.
      app.editing.undo.clear();
      app.canvas_state.draw_tool = MarkShape::Pen;
      app.canvas_state.draw_color = 3;
      pointer.drag({130, 130}, steps);
      ASSERT_EQ(item(0).marks.size(), 1u);
      const Mark& mark = item(0).marks[0];
      EXPECT_EQ(mark.shape, MarkShape::Pen);
      EXPECT_EQ(mark.color, 3);
      const Rect shown = item_screen_rect(card, app.board.view, {0, 0});
      // The start plus the running sum of the steps. Each step is longer than the 2.5 spacing, so
      // the pen keeps all five points.
      const std::vector<Vec2> screen{{130, 130}, {140, 135}, {150, 140}, {160, 145}, {180, 115}};
      ASSERT_EQ(mark.points.size(), screen.size());
      for (std::size_t i = 0; i < screen.size(); ++i)
        expect_near(mark.points[i], screen_to_picture_uv(card, shown, screen[i]));
      EXPECT_EQ(app.editing.undo.size(), 1u);
      EXPECT_TRUE(app.dirty_since);
    }
}

TEST_F(Strokes, ShapesKeepTheirEndsAndMarksMayLeaveThePicture) {
  app.board.items = {make_item(1, Kind::Image{}, {100, 100}, {100, 100})};
  for (const MarkShape shape : {MarkShape::Arrow, MarkShape::Circle, MarkShape::Box}) {
    app.canvas_state.draw_tool = shape;
    pointer.drag({150, 150}, {{20, 0}, {20, 20}, {60, 60}});
    // The marks pile up on the same picture from shape to shape, so the newest is the last.
    const Mark& mark = item(0).marks.back();
    EXPECT_EQ(mark.shape, shape);
    // Begun on the picture and ended off it: its end lies outside 0..1.
    EXPECT_EQ(mark.points, (std::vector<Vec2>{{0.5f, 0.5f}, {1.5f, 1.3f}}));
  }
  EXPECT_EQ(app.board.items.size(), 1u);
}

TEST_F(Strokes, OverAPinnedPictureTheMarkGoesToIt) {
  Item pinned = make_item(1, Kind::Image{}, {0, 0}, {100, 100});
  pinned.pinned = Rect4{100, 100, 100, 100};
  // The second picture covers the same square and comes later in the list, so only the pinning can
  // give the first one the mark.
  app.board.items = {pinned, make_item(2, Kind::Image{}, {100, 100}, {100, 100})};
  app.place_pinned_items();
  pointer.drag({150, 150}, {{20, 0}});
  EXPECT_EQ(item(0).marks.size(), 1u);
  EXPECT_TRUE(item(1).marks.empty());
}

TEST_F(Strokes, OnEmptyBoardAStrokeBecomesADrawing) {
  app.board.items = {make_item(1, Kind::Image{}, {400, 100}, {100, 100})};
  // With this view the picture covers x 900 to 1100 and y 200 to 400 on screen, so the stroke's
  // end at (1000, 250) falls on it.
  app.board.view = View{{100, 0}, 2.0f};
  app.canvas_state.draw_tool = MarkShape::Arrow;
  app.canvas_state.draw_color = 7;
  // Begun on empty board and ended over the picture: still a Drawing.
  pointer.drag({100, 250},
               {{100, 0}, {100, 0}, {100, 0}, {100, 0}, {100, 0}, {100, 0}, {100, 0}, {100, 0}, {100, 0}});
  ASSERT_EQ(app.board.items.size(), 2u);
  const Item& drawing = item(1);
  EXPECT_EQ(drawing.id, 10u);
  EXPECT_EQ(app.board.next_id, 11u);
  EXPECT_TRUE(item(0).marks.empty());
  // From board (0, 125) to (450, 125), 20 units of room round it.
  EXPECT_EQ(drawing.pos, (Vec2{-20, 105}));
  // 450 + 2 * 20 wide and 0 + 2 * 20 high: the room on each side gives even a level stroke a box
  // with height to take fractions of.
  EXPECT_EQ(drawing.size, (Vec2{490, 40}));
  const auto* kind = drawing.kind.get<Kind::Drawing>();
  ASSERT_TRUE(kind);
  EXPECT_EQ(kind->mark.shape, MarkShape::Arrow);
  EXPECT_EQ(kind->mark.color, 7);
  ASSERT_EQ(kind->mark.points.size(), 2u);
  expect_near(kind->mark.points[0], {20.0f / 490.0f, 0.5f});
  expect_near(kind->mark.points[1], {470.0f / 490.0f, 0.5f});
  EXPECT_EQ(drawing.crop, (Rect4{0, 0, 1, 1}));
  EXPECT_TRUE(drawing.file.empty());
  EXPECT_FALSE(drawing.pinned);
  EXPECT_TRUE(app.editing.selection.empty());
  EXPECT_EQ(app.editing.undo.size(), 1u);
}

TEST_F(Strokes, ClicksAndTinyStrokesAddNothing) {
  app.board.items = {make_item(1, Kind::Image{}, {100, 100}, {100, 100})};
  for (const MarkShape shape : {MarkShape::Pen, MarkShape::Box}) {
    app.canvas_state.draw_tool = shape;
    pointer.click({150, 150});
    pointer.click({600, 600});
    // This moves about 4.24 and the next one 3.9, both more than the 2.5 between kept points, so
    // two points far enough apart do not yet make a mark.
    pointer.drag({150, 150}, {{3, 3}});
    pointer.drag({600, 600}, {{3.9f, 0}});
  }
  EXPECT_EQ(app.board.items.size(), 1u);
  EXPECT_TRUE(item(0).marks.empty());
  EXPECT_TRUE(app.editing.undo.empty());
  EXPECT_FALSE(app.dirty_since);
}

// A foreign board.json may hold anything: no mark lands on a card it cannot map back from.
TEST_F(Strokes, ACardWithoutAreaOrVisibleCropTakesNoMark) {
  struct Case {
    const char* name;
    Vec2 size;
    Rect4 crop;
  };
  for (const Case& c :
       {Case{"no width", {0, 100}, {0, 0, 1, 1}}, Case{"a crop of no width", {100, 100}, {0.5f, 0, 0.5f, 1}},
        Case{"a NaN crop", {100, 100}, {0, 0, std::nanf(""), 1}}}) {
    SCOPED_TRACE(c.name);
    Item card = make_item(1, Kind::Image{}, {100, 100}, c.size);
    card.crop = c.crop;
    app.board.items = {card};
    // A card without width can only be pressed on its left edge, x = 100; the others are pressed
    // in the middle.
    const Vec2 at = c.size.x > 0 ? Vec2{150, 150} : Vec2{100, 150};
    pointer.press(at);
    // Shows that the press did begin a stroke, so the missing mark comes from the card and not
    // from a press that went astray.
    ASSERT_TRUE(std::holds_alternative<DragStroke>(app.editing.drag));
    pointer.move_by({0, 30});
    pointer.release();
    EXPECT_TRUE(item(0).marks.empty());
    EXPECT_TRUE(app.editing.undo.empty());
  }
}

TEST_F(Strokes, APictureGoneBeforeTheReleaseTakesNothing) {
  app.board.items = {make_item(1, Kind::Image{}, {100, 100}, {100, 100})};
  pointer.press({150, 150});
  pointer.move_by({30, 0});
  // The picture goes while the drag still runs. The release must neither reach for the old item
  // nor turn the stroke into a Drawing.
  app.board.items.clear();
  pointer.release();
  EXPECT_TRUE(app.board.items.empty());
  EXPECT_TRUE(app.editing.undo.empty());
}

}  // namespace
}  // namespace qv
