/*
 * Checks the measuring and perspective tools through scripted pointer input and recorded painting.
 * Gestures arrive in screen coordinates; measurements are kept in board coordinates within the
 * tool's state, while vanishing points are kept on the picture in its own uv coordinates. That is
 * why perspective edits add undo steps and measurements do not. The painting tests set this state
 * directly and count the shapes drawn, so they depend on the order in which each segment's parts
 * are painted.
 */
#include "app/study/tools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/canvas/canvas.h"
#include "app/editing/keys.h"
#include "app/shell/app.h"
#include "storage/geometry.h"
#include "support/items.h"
#include "support/pointer_script.h"
#include "support/test_app.h"
#include "ui/recording_painter.h"

namespace qv {
namespace {

using namespace paint_record;
using testing::hint_text;
using testing::make_item;

// For positions that went through uv conversions, where rounding rules out an exact comparison.
void expect_near(Vec2 a, Vec2 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST(Straightened, KeepsTheLongerAxisAndPrefersHorizontal) {
  struct Case {
    Vec2 end;
    bool shift;
    Vec2 expected;
  };
  // Lengths are compared without their sign, so (-30, -30) is a tie like (30, 30), and ties go
  // horizontal. Without shift the end is returned as it is.
  for (const Case& c :
       {Case{{30, 40}, true, {0, 40}}, Case{{40, 30}, true, {40, 0}}, Case{{30, 30}, true, {30, 0}},
        Case{{-30, -30}, true, {-30, 0}}, Case{{30, 40}, false, {30, 40}}})
    EXPECT_EQ(straightened({0, 0}, c.end, c.shift), c.expected) << c.end.x << " " << c.end.y;
}

struct Tools : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;
  testing::PointerScript pointer{app, t.clock};
  // Looks up the tool anew at each call, as a reference into the app's state. std::get throws if
  // another tool has become active, which fails the test.
  ToolMeasure& measure() { return std::get<ToolMeasure>(app.study.tool); }
  Item& item(std::size_t i) { return app.board.items[i]; }
};

TEST_F(Tools, TheFirstLongDragSetsTheUnitAndLaterOnesMeasure) {
  // At zoom 2 a board length is half the screen length: the drag from 100 to 180 is stored as 50
  // to 90. The minimum length, however, is counted on the screen.
  app.board.view = View{{0, 0}, 2.0f};
  app.study.tool = ToolMeasure{};
  pointer.drag({100, 100}, {{40, 0}, {40, 0}});
  ASSERT_TRUE(measure().unit);
  EXPECT_EQ(*measure().unit, (MeasureSegment{Vec2{50, 50}, Vec2{90, 50}}));
  EXPECT_EQ(hint_text(app), "Unit set: now drag across anything to compare");
  EXPECT_FALSE(measure().measuring);
  // 5 points on screen is too short; 6 is enough.
  pointer.drag({300, 300}, {{3, 4}});
  EXPECT_TRUE(measure().points.empty());
  pointer.drag({300, 300}, {{6, 0}});
  ASSERT_EQ(measure().points.size(), 1u);
  // Shift makes a 45° drag horizontal.
  pointer.mods.shift = true;
  // The end at (130, 430) is a tie between the axes and becomes (130, 400), which is (65, 200) on
  // the board.
  pointer.drag({100, 400}, {{30, 30}});
  pointer.mods.shift = false;
  ASSERT_EQ(measure().points.size(), 2u);
  EXPECT_EQ(measure().points[1], (MeasureSegment{Vec2{50, 200}, Vec2{65, 200}}));
  // The tool's state is not saved: no undo step, no change time; the press starts no drag.
  EXPECT_TRUE(app.editing.undo.empty());
  EXPECT_FALSE(app.dirty_since);
  EXPECT_TRUE(app.editing.selection.empty());
}

TEST_F(Tools, AMeasuringDragEndsAtTheFirstFrameWithThePointerAndTheButtonUp) {
  app.study.tool = ToolMeasure{};
  pointer.press({100, 100});
  pointer.move_by({50, 0});
  EXPECT_TRUE(measure().measuring);
  EXPECT_EQ(measure().end, (Vec2{150, 100}));
  // With the pointer outside, the end of the drag is not known, so the release alone must not
  // finish it.
  pointer.inside = false;
  pointer.release();
  EXPECT_TRUE(measure().measuring);  // the pointer is not known
  pointer.inside = true;
  // A move of zero gives one more frame with the pointer back and the button up, and that frame
  // stores the segment as the unit.
  pointer.move_by({0, 0});
  EXPECT_FALSE(measure().measuring);
  EXPECT_TRUE(measure().unit);
}

// The card is both turned and mirrored, so a mix-up between card and picture coordinates shows up
// in the stored points. The second picture is there to show that the tool leaves it alone.
struct Perspective : Tools {
  void SetUp() override {
    Item card = make_item(1, Kind::Image{}, {100, 100}, {200, 100});
    card.rotation = 1;
    card.flip_x = true;
    app.board.items = {card, make_item(2, Kind::Image{}, {400, 100}, {100, 100})};
    app.study.tool = ToolPerspective{1, std::nullopt};
  }
  ToolPerspective& tool() { return std::get<ToolPerspective>(app.study.tool); }
};

TEST_F(Perspective, ClicksAddPointsAndGrabOnesNearby) {
  pointer.click({150, 120});
  ASSERT_EQ(item(0).vanishing.size(), 1u);
  const Rect r{{100, 100}, {300, 200}};
  // The click is 50 / 200 across and 20 / 100 down the card as shown; the point is stored after
  // undoing the turn and the flip.
  expect_near(item(0).vanishing[0], item_to_picture_uv(item(0), {0.25f, 0.2f}));
  EXPECT_EQ(app.editing.undo.size(), 1u);
  EXPECT_TRUE(app.dirty_since);
  // Within 12 points it grabs the point, which jumps to the pointer and follows the drag.
  pointer.press({158, 128});
  EXPECT_EQ(tool().dragged, 0u);
  pointer.move_by({100, 50});
  expect_near(screen_to_picture_uv(item(0), r, {258, 178}), item(0).vanishing[0]);
  pointer.release();
  EXPECT_FALSE(tool().dragged);
  ASSERT_EQ(item(0).vanishing.size(), 1u);
  // The whole drag counts as one step. With the first point and the two added below that makes
  // four, and the refused click adds none.
  EXPECT_EQ(app.editing.undo.size(), 2u);
  // Off the picture is allowed; the fourth is refused.
  pointer.click({600, 600});
  pointer.click({700, 500});
  EXPECT_EQ(item(0).vanishing.size(), 3u);
  pointer.click({1000, 700});
  EXPECT_EQ(item(0).vanishing.size(), 3u);
  EXPECT_EQ(hint_text(app), "Three points at most: drag one to move it, Backspace removes");
  EXPECT_EQ(app.editing.undo.size(), 4u);
  // Nothing else happened to the board.
  EXPECT_TRUE(item(1).vanishing.empty());
  EXPECT_TRUE(app.editing.selection.empty());
  EXPECT_TRUE(std::holds_alternative<DragNone>(app.editing.drag));
}

TEST_F(Perspective, AVanishedPictureEndsTheToolAndThePressGoesOn) {
  // The tool still names id 1, which is now gone. The press lands on the other picture, and has to
  // end the tool and start moving that picture in one go.
  app.board.items.erase(app.board.items.begin());
  pointer.press({450, 150});
  EXPECT_TRUE(std::holds_alternative<ToolNone>(app.study.tool));
  EXPECT_TRUE(std::holds_alternative<DragMove>(app.editing.drag));
  pointer.release();
}

TEST_F(Perspective, ACardWithoutAreaOrVisibleCropTakesNoPoint) {
  // The crop's left and right edges are both 0.5, so no part of the picture is visible and a click
  // has no uv to map to. A card of zero width fails likewise. Both clicks are ignored, but the
  // tool stays active.
  item(0).crop = {0.5f, 0.5f, 0.5f, 0.9f};
  pointer.click({150, 120});
  item(0).crop = {0, 0, 1, 1};
  item(0).size = {0, 100};
  pointer.click({100, 120});
  EXPECT_TRUE(item(0).vanishing.empty());
  EXPECT_TRUE(app.editing.undo.empty());
  EXPECT_TRUE(std::holds_alternative<ToolPerspective>(app.study.tool));
}

struct Overlay : Tools {
  RecordingPainter painter;
  const Rect canvas{{0, 0}, {1200, 800}};
};

TEST_F(Overlay, MeasurementsWithTheirTicksLabelsAndThePill) {
  ToolMeasure tool;
  paint_tool_overlays(app, painter, canvas, Vec2{0, 0});
  EXPECT_TRUE(painter.records.empty());
  tool.measuring = true;
  tool.start = {100, 100};
  tool.end = {200, 100};
  app.study.tool = tool;
  paint_tool_overlays(app, painter, canvas, Vec2{200, 100});
  // The first drag is the unit: in the accent, labelled "unit".
  std::vector<Polyline> lines = painter.all<Polyline>();
  // A segment takes four lines: a dark one beneath, the colored one, then a tick at each end. The
  // ticks stand across the segment and reach 6 to either side, here from y 106 to 94.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].color, (PremulColor{0, 0, 0, 140}));
  EXPECT_EQ(lines[1].color, ACCENT);
  EXPECT_EQ(lines[2].points, (std::vector<Vec2>{{100, 106}, {100, 94}}));
  EXPECT_EQ(painter.texts(),
            (std::vector<std::string>{"unit",
                                      "Measuring \u00b7 drag across the unit (a head, say) \u00b7 Shift "
                                      "keeps it straight \u00b7 Esc done"}));
  // Without the pointer the live segment is not drawn.
  painter.clear();
  paint_tool_overlays(app, painter, canvas, std::nullopt);
  EXPECT_TRUE(painter.all<Polyline>().empty());

  tool.unit = MeasureSegment{Vec2{0, 0}, Vec2{0, 40}};
  // Labels are lengths divided by the unit's 40: 100 / 40 is shown as 2½, and the segment without
  // length as 0.
  tool.points = {MeasureSegment{Vec2{0, 0}, Vec2{100, 0}}, MeasureSegment{Vec2{5, 5}, Vec2{5, 5}}};
  tool.measuring = false;
  app.study.tool = tool;
  painter.clear();
  paint_tool_overlays(app, painter, canvas, std::nullopt);
  lines = painter.all<Polyline>();
  // Three segments of four lines, the unit first. Index 5 is thus the colored line of the first
  // measurement, and index 10 the first tick of the second.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[5].color, PremulColor::opaque(255, 210, 80));
  // A zero-length segment keeps its ticks as points, its label on the midpoint.
  EXPECT_EQ(lines[10].points, (std::vector<Vec2>{{5, 5}, {5, 5}}));
  EXPECT_EQ(painter.texts(),
            (std::vector<std::string>{"unit", "2\u00bd", "0",
                                      "Measuring \u00b7 drag to compare \u00b7 Backspace undo \u00b7 "
                                      "Shift keeps it straight \u00b7 Esc done"}));
}

TEST_F(Overlay, PerspectivePointsOfTheToolsPictureOnly) {
  Item with_points = make_item(1, Kind::Image{}, {100, 100}, {200, 100});
  // Four points, one more than clicking allows, still all have to be drawn. The card is neither
  // turned nor cropped, so uv (2, 2) lands at 100 + 2 * 200 and 100 + 2 * 100.
  with_points.vanishing = {{0, 0}, {1, 1}, {0.5f, 0.5f}, {2, 2}};
  Item other = make_item(2, Kind::Image{}, {2000, 2000}, {100, 100});
  other.vanishing = {{0.5f, 0.5f}};
  app.board.items = {with_points, other};
  app.study.tool = ToolPerspective{1, std::nullopt};
  paint_tool_overlays(app, painter, canvas, std::nullopt);
  const auto rings = painter.all<StrokeCircle>();
  ASSERT_EQ(rings.size(), 4u);
  EXPECT_EQ(rings[0].center, (Vec2{100, 100}));
  EXPECT_EQ(rings[3].center, (Vec2{500, 300}));  // off the picture, still drawn
  EXPECT_EQ(rings[3].color, rings[0].color);
  const std::vector<std::string> labels = painter.texts();
  EXPECT_EQ(labels,
            (std::vector<std::string>{"1", "2", "3", "4",
                                      "Perspective \u00b7 click to add a vanishing point \u00b7 drag to "
                                      "move \u00b7 Backspace remove \u00b7 Esc done"}));
  // The other picture is off the canvas: no lines of it. Without the tool, only its lines.
  painter.clear();
  // Rings, numbers and the help text belong to the tool, while the perspective lines belong to the
  // picture and stay after the tool ends.
  app.study.tool = ToolNone{};
  paint_tool_overlays(app, painter, canvas, std::nullopt);
  EXPECT_TRUE(painter.all<StrokeCircle>().empty());
  EXPECT_FALSE(painter.all<Polyline>().empty());
  EXPECT_TRUE(painter.texts().empty());
}

}  // namespace
}  // namespace qv
