/*
 * Checks the composition guides drawn over pictures, from their geometry to the commands that
 * change them. The geometry tests call guide_polylines with a rectangle and compare the returned
 * lines by index, so the order of the lines is part of what they fix. The painting test reads the
 * strokes back from a recording painter. The command tests put items and a selection into a fresh
 * app, run a command, then read back the guides, the hint and the undo list.
 */
#include "app/study/guides.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/editing/adding.h"
#include "app/shell/app.h"
#include "support/test_app.h"
#include "ui/recording_painter.h"

namespace qv {
namespace {

constexpr Rect kLandscape{{10, 20}, {310, 220}};  // 300 × 200

// The kind stays as new_item sets it, and the guide commands below accept that as an image.
Item picture(std::uint64_t id, Guide guide = Guide::None) {
  Item item = new_item(id);
  item.size = {100, 100};
  item.guide = guide;
  return item;
}

void expect_near(Vec2 a, Vec2 b, float tolerance = 0.01f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST(GuidePolylines, GridsAndCrossAtTheirFractions) {
  struct Case {
    Guide guide;
    std::vector<float> xs;  // the vertical lines' x, then the horizontal lines' y, in order
    std::vector<float> ys;
  };
  const Case cases[] = {
      {Guide::Thirds, {110, 210}, {86.667f, 153.333f}},
      {Guide::PhiGrid, {124.59f, 195.41f}, {96.39f, 143.61f}},
      {Guide::Center, {160}, {120}},
  };
  // Lines come in pairs, first the vertical, then the horizontal, so indices 2i and 2i + 1 belong
  // to the i-th fraction. For thirds the first pair lies at x = 10 + 300 / 3 = 110 and y = 20 +
  // 200 / 3 = 86.667.
  for (const Case& c : cases) {
    SCOPED_TRACE(guide_label(c.guide));
    const std::vector<GuideLine> lines = guide_polylines(kLandscape, c.guide, 0);
    // Must end the test on a mismatch, because the loop indexes the lines by the expected count.
    ASSERT_EQ(lines.size(), 2 * c.xs.size());
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
      const GuideLine& vertical = lines[2 * i];
      const GuideLine& horizontal = lines[2 * i + 1];
      expect_near(vertical.front(), {c.xs[i], 20});
      expect_near(vertical.back(), {c.xs[i], 220});
      expect_near(horizontal.front(), {10, c.ys[i]});
      expect_near(horizontal.back(), {310, c.ys[i]});
    }
  }
  EXPECT_TRUE(guide_polylines(kLandscape, Guide::None, 0).empty());
}

TEST(GuidePolylines, ReciprocalsEndOnTheOppositeLongEdge) {
  const std::vector<GuideLine> lines = guide_polylines(kLandscape, Guide::Diagonals, 0);
  ASSERT_EQ(lines.size(), 6u);
  expect_near(lines[0].back(), {310, 220});
  expect_near(lines[1].back(), {10, 220});
  // A reciprocal crosses its diagonal at a right angle: the diagonal (300, 200) and this line's
  // (-133.33, 200) have the dot product -40000 + 40000 = 0.
  expect_near(lines[2].front(), {310, 20});
  expect_near(lines[2].back(), {310 - 133.333f, 220});  // H² / W = 133.33 in from that corner
  expect_near(lines[3].back(), {10 + 133.333f, 20});
  expect_near(lines[4].back(), {10 + 133.333f, 220});
  expect_near(lines[5].back(), {310 - 133.333f, 20});
  // In a square the reciprocals lie on the diagonals.
  const std::vector<GuideLine> square = guide_polylines({{0, 0}, {100, 100}}, Guide::Diagonals, 0);
  expect_near(square[2].back(), {0, 100});
  expect_near(square[4].back(), {100, 100});
}

TEST(GuidePolylines, SpiralArcsJoinAndWindToItsEye) {
  const Rect box{{0, 0}, {161.8034f, 100}};
  const std::vector<GuideLine> lines = guide_polylines(box, Guide::GoldenSpiral, 0);
  ASSERT_EQ(lines.size(), 20u);  // ten cut lines, each followed by its arc
  for (std::size_t i = 1; i < lines.size(); i += 2) {
    ASSERT_EQ(lines[i].size(), 17u);
    // The last arc has no successor to join, hence the bound.
    if (i + 2 < lines.size()) expect_near(lines[i].back(), lines[i + 2].front(), 0.001f);
  }
  // The winding stops after ten arcs, near the eye but not on it, so the tolerance is wider here:
  // the point is about (117.3, 72.5).
  expect_near(lines.back().back(), {0.725f * 161.8f, 72.5f}, 1.5f);
}

TEST(GuidePolylines, SpiralFollowsOrientationAndTheLongAxis) {
  const Rect landscape{{0, 0}, {300, 200}};
  // Index 1 is the first arc, since index 0 is its cut line. Its start at orientation 0 is the
  // reference from which the cases derive the mirrored and rescaled positions.
  const Vec2 start = guide_polylines(landscape, Guide::GoldenSpiral, 0)[1].front();
  struct Case {
    Rect rect;
    std::uint8_t orientation;
    Vec2 expected;  // where the first arc starts
  };
  // Orientation 1 mirrors left to right, 2 top to bottom, and 3 does both.
  const Case cases[] = {
      {landscape, 1, {300 - start.x, start.y}},
      {landscape, 2, {start.x, 200 - start.y}},
      {landscape, 3, {300 - start.x, 200 - start.y}},
      // Portrait: u and v are exchanged, so the spiral runs along the height.
      {{{0, 0}, {200, 300}}, 0, {start.y / 200 * 200, start.x / 300 * 300}},
      // Square: squeezed into it, not exchanged.
      {{{0, 0}, {100, 100}}, 0, {start.x / 3, start.y / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.orientation));
    expect_near(guide_polylines(c.rect, Guide::GoldenSpiral, c.orientation)[1].front(), c.expected);
  }
}

TEST(PaintGuide, EveryDarkStrokeComesBeforeEveryLightOne) {
  RecordingPainter painter;
  paint_guide(painter, kLandscape, Guide::Thirds, 0);
  const auto strokes = painter.all<paint_record::Polyline>();
  ASSERT_EQ(strokes.size(), 8u);
  // Thirds give four lines, each stroked twice. The dark stroke shows (3.0 - 1.2) / 2 = 0.9 on
  // either side of the light one, and with all dark strokes underneath, none cuts through a light
  // line at a crossing.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(strokes[i].color, (PremulColor{0, 0, 0, 140}));
    EXPECT_EQ(strokes[i].width, 3.0f);
    EXPECT_EQ(strokes[i + 4].color, (PremulColor{220, 220, 220, 220}));
    EXPECT_EQ(strokes[i + 4].width, 1.2f);
    EXPECT_EQ(strokes[i].points, strokes[i + 4].points);
    EXPECT_FALSE(strokes[i].closed);
  }
}

TEST(CycleGuide, SixPressesGoRoundWithTheirHints) {
  testing::TestApp t;
  App& app = *t.app;
  Item locked = picture(2, Guide::Center);
  locked.locked = true;
  // The two start from different guides, None and Center, so the first press has to bring both to
  // thirds.
  app.board.items = {picture(1), locked};
  app.editing.selection = {1, 2};
  const std::vector<std::string> hints = {"Rule of thirds",          "Phi grid",     "Golden spiral",
                                          "Diagonals + reciprocals", "Center cross", "No guide"};
  for (const std::string& expected : hints) {
    cycle_guide(app);
    EXPECT_EQ(testing::hint_text(app), expected);
    EXPECT_EQ(app.board.items[1].guide, app.board.items[0].guide) << "the locked one follows the first";
  }
  EXPECT_EQ(app.board.items[0].guide, Guide::None);
  // One undo step per press, although a press changes two pictures.
  EXPECT_EQ(app.editing.undo.size(), 6u);
}

TEST(TurnSpiral, StartsFromTheOldOrientationAndComesBackAfterFour) {
  testing::TestApp t;
  App& app = *t.app;
  Item thirds = picture(1, Guide::Thirds);
  // The orientation is kept even while another guide is shown. The first turn switches to the
  // spiral and steps 2 to 3; the three after it go through 0 and 1 back to 2.
  thirds.guide_orientation = 2;
  app.board.items = {thirds};
  app.editing.selection = {1};
  turn_spiral(app);
  EXPECT_EQ(app.board.items[0].guide, Guide::GoldenSpiral);
  EXPECT_EQ(app.board.items[0].guide_orientation, 3);
  EXPECT_EQ(testing::hint_text(app), "Golden spiral turned");
  for (int i = 0; i < 3; ++i)
    turn_spiral(app);
  EXPECT_EQ(app.board.items[0].guide_orientation, 2);
}

TEST(GuideCommands, WithoutAPictureSayWhatToSelect) {
  // A new app for each command, so that the hint left by the first cannot satisfy the check on the
  // second.
  for (void (*command)(App&) : {&cycle_guide, &turn_spiral}) {
    testing::TestApp t;
    App& app = *t.app;
    Item note = new_item(1);
    note.kind = Kind::Note{};
    app.board.items = {note};
    app.editing.selection = {1};
    command(app);
    EXPECT_EQ(testing::hint_text(app), "Select images first");
    EXPECT_TRUE(app.editing.undo.empty());
    EXPECT_EQ(app.board.items[0].guide, Guide::None);
  }
}

}  // namespace
}  // namespace qv
