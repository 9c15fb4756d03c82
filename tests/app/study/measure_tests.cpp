/*
 * Checks the text of measured lengths, the painting of perspective lines and the command that
 * removes them. Vanishing points are stored on the item as fractions of the unrotated picture and
 * may lie outside 0..1; painting maps them to the rectangle it is given. The paint tests compare
 * recorded strokes by index, so they depend on the stroke order: the rays point by point, then the
 * horizon. The removal tests work on the board, selection and undo list of a test app.
 */
#include "app/study/measure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/app.h"
#include "i18n/i18n.h"
#include "support/test_app.h"
#include "ui/recording_painter.h"

namespace qv {
namespace {

using namespace paint_record;

TEST(MeasureLabel, HalvesWhenClose_TenthsOtherwise) {
  struct Case {
    float length;
    std::optional<float> unit;
    std::string expected;
  };
  // A ratio close to a multiple of one half is shown as that half, other ratios with one decimal.
  // The cases put the limit between 0.04 (2.96 gives 3) and 0.1 (2.9 stays 2.9). A missing, zero
  // or negative unit cannot divide the length and gives the word instead.
  const std::vector<Case> cases = {
      {3.0f, std::nullopt, "unit"},
      {3.0f, 0.0f, "unit"},
      {3.0f, -2.0f, "unit"},
      {0.1f, 1.0f, "0.1"},  // not "0": a tenth is no half
      {0.5f, 1.0f, "\u00bd"},
      {0.52f, 1.0f, "\u00bd"},
      {2.03f, 1.0f, "2"},
      {2.48f, 1.0f, "2\u00bd"},
      {3.5f, 1.0f, "3\u00bd"},
      {2.96f, 1.0f, "3"},  // 0.04 less in 32-bit floats
      {2.9f, 1.0f, "2.9"},
      {1.31f, 1.0f, "1.3"},
      {50.0f, 20.0f, "2\u00bd"},
      {0.0f, 5.0f, "0"},
      {3e9f, 1.0f, "2147483647\u00bd"},  // the whole part saturates
  };
  for (const Case& c : cases)
    EXPECT_EQ(measure_label(c.length, c.unit), c.expected) << c.length;

  set_language(SPANISH);
  EXPECT_EQ(measure_label(1.0f, std::nullopt), std::string(tr("unit")));
  // Without this check a missing translation could pass the line above, as both sides would be the
  // same English word.
  EXPECT_NE(measure_label(1.0f, std::nullopt), "unit");
  // The language is not part of an app object, so it has to be set back for tests that compare
  // English texts.
  set_language(ENGLISH);
}

Item with_points(std::uint64_t id, std::vector<Vec2> points) {
  Item item;
  item.id = id;
  item.kind = Kind::Image{};
  item.size = {100, 100};
  item.vanishing = std::move(points);
  return item;
}

TEST(PerspectiveLines, TwoStrokesPerLineInThePointsColours) {
  RecordingPainter painter;
  // The points land at (200, 150) and, with 100 - 5 × 200, at (-900, 150).
  const Rect picture{{100, 100}, {300, 200}};
  const Rect clip{{0, 0}, {250, 600}};
  // One point in the middle (16 rays), one far to the left (11 rays).
  paint_perspective_lines(painter, picture, clip, with_points(1, {{0.5f, 0.5f}, {-5.0f, 0.5f}}), picture);
  const auto lines = painter.all<Polyline>();
  // 27 rays and the horizon, each as a dark stroke with a coloured one on top: 56 in all.
  ASSERT_EQ(lines.size(), 2u * (16 + 11) + 2);
  EXPECT_EQ(lines[0].color, (PremulColor{0, 0, 0, 80}));
  EXPECT_EQ(lines[0].width, 2.5f);
  EXPECT_EQ(lines[1].color, vanishing_color(0));
  EXPECT_EQ(lines[1].width, 1.2f);
  // The first point fills indices 0 to 31, so 33 is the coloured stroke of the second point's
  // first ray.
  EXPECT_EQ(lines[2 * 16 + 1].color, vanishing_color(1));
  // The horizon runs through both points (the same height) in the accent colour.
  const Polyline& horizon = lines.back();
  EXPECT_EQ(horizon.color, ACCENT);
  EXPECT_EQ(horizon.width, 2.0f);
  EXPECT_EQ(horizon.points.front().y, 150.0f);
  EXPECT_EQ(horizon.points.back().y, 150.0f);
  // Rays within the picture and the clip, the horizon within its bounds and the clip.
  const auto clips = painter.all<PushClip>();
  ASSERT_EQ(clips.size(), 2u);
  // The clip cuts the picture's right edge from 300 to 250.
  EXPECT_EQ(clips[0].rect, (Rect{{100, 100}, {250, 200}}));
  EXPECT_EQ(clips[1].rect, (Rect{{100, 100}, {250, 200}}));

  // Three colours repeat, so a fourth point looks like the first.
  EXPECT_EQ(vanishing_color(3), vanishing_color(0));
  EXPECT_EQ(vanishing_color(2), PremulColor::opaque(235, 105, 235));
}

TEST(PerspectiveLines, PointsFollowTheTurnsOfThePicture) {
  RecordingPainter painter;
  Item item = with_points(1, {{0.0f, 0.0f}});  // the stored picture's top-left corner
  item.rotation = 1;                           // turned clockwise: now the top-right corner
  const Rect picture{{0, 0}, {100, 100}};
  paint_perspective_lines(painter, picture, picture, item, picture);
  const auto lines = painter.all<Polyline>();
  ASSERT_FALSE(lines.empty());
  // A ray starts at its vanishing point.
  EXPECT_EQ(lines.front().points.front(), (Vec2{100, 0}));
  painter.clear();
  paint_perspective_lines(painter, picture, picture, with_points(1, {}), picture);
  // Without points not even a clip is pushed.
  EXPECT_TRUE(painter.records.empty());
}

struct RemoveLines : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;
};

TEST_F(RemoveLines, ClearsTheSelectedPicturesAsOneStep) {
  app.board.items = {with_points(1, {{0.1f, 0.1f}}), with_points(2, {}), with_points(3, {{0.2f, 0.2f}})};
  // Picture 2 has no lines, so the command must leave no step and no hint. This goes first, while
  // both are still empty.
  app.editing.selection = {2};
  remove_perspective_lines(app);
  EXPECT_TRUE(app.editing.undo.empty());
  EXPECT_FALSE(app.canvas_state.hint);

  app.editing.selection = {1, 2};
  remove_perspective_lines(app);
  EXPECT_TRUE(app.board.items[0].vanishing.empty());
  // Picture 3 has lines but is not selected.
  EXPECT_FALSE(app.board.items[2].vanishing.empty());
  EXPECT_EQ(app.editing.undo.size(), 1u);
  EXPECT_TRUE(app.dirty_since);
  EXPECT_EQ(app.canvas_state.hint->text, "Perspective lines removed");
}

}  // namespace
}  // namespace qv
