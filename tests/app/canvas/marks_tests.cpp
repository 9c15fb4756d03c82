/*
 * Turns marks, whose points are fractions of a rectangle, into polylines and painter records and
 * checks the numbers. The conversion to polylines is tested first on plain sizes; the later tests
 * run it through a recording painter and read back lines, end discs, widths and colours in drawing
 * order. The last test ties the live preview, which takes screen points, to a stored mark, which
 * holds fractions: both must leave the same lines within rounding.
 */
#include "app/canvas/marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui/recording_painter.h"

namespace qv {
namespace {

// The product is held between 1.5 and 24: zoom 0.1 would give 0.5 and is raised to 1.5, zoom 10
// would give 50 and is cut to 24.
TEST(MarkStrokeWidth, ClampedFiveTimesTheZoom) {
  EXPECT_EQ(mark_stroke_width(1.0f), 5.0f);
  EXPECT_EQ(mark_stroke_width(0.1f), 1.5f);
  EXPECT_EQ(mark_stroke_width(10.0f), 24.0f);
}

TEST(MarkPolylines, Shapes) {
  // A mark without points gives an empty list, not a list with an empty line in it.
  EXPECT_TRUE(mark_polylines(Mark{MarkShape::Pen, {}, 0}, 100, 100, 5).empty());

  // Fractions scale by width and height separately: on 100 × 50 the middle point (0.5, 0.5) lands
  // at (50, 25).
  const auto pen = mark_polylines(Mark{MarkShape::Pen, {{0, 0}, {0.5f, 0.5f}, {1, 0}}, 0}, 100, 50, 5);
  ASSERT_EQ(pen.size(), 1u);
  EXPECT_EQ(pen[0], (std::vector<Vec2>{{0, 0}, {50, 25}, {100, 0}}));

  // Only the first and the last point matter to the other shapes.
  const auto box = mark_polylines(Mark{MarkShape::Box, {{0, 0}, {0.3f, 0.9f}, {1, 1}}, 0}, 100, 50, 5);
  ASSERT_EQ(box.size(), 1u);
  // The outline is closed by repeating the first corner, so four corners give five points.
  EXPECT_EQ(box[0], (std::vector<Vec2>{{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}}));

  const auto circle = mark_polylines(Mark{MarkShape::Circle, {{0, 0}, {1, 1}}, 0}, 100, 50, 5);
  ASSERT_EQ(circle.size(), 1u);
  // 48 steps around the ellipse and a closing point. It starts at the right end, so index 12 is a
  // quarter turn further, on the bottom edge at y = 50.
  ASSERT_EQ(circle[0].size(), 49u);
  EXPECT_EQ(circle[0].front(), (Vec2{100, 25}));
  // The closing point may differ from the first by rounding, hence a tolerance here and an exact
  // comparison for the first.
  EXPECT_NEAR(circle[0].back().x, 100.0f, 1e-4f);
  EXPECT_NEAR(circle[0].back().y, 25.0f, 1e-4f);
  EXPECT_NEAR(circle[0][12].y, 50.0f, 1e-4f);
}

TEST(MarkPolylines, ArrowHeads) {
  // Long arrow at stroke 5: the head is max(4 × 5, 10) = 20.
  const auto arrow = mark_polylines(Mark{MarkShape::Arrow, {{0, 0.5f}, {1, 0.5f}}, 0}, 100, 100, 5);
  ASSERT_EQ(arrow.size(), 2u);
  EXPECT_EQ(arrow[0], (std::vector<Vec2>{{0, 50}, {100, 50}}));
  // The head is one line of barb, tip, barb, with the barbs turned 0.45 radians off the shaft.
  // Here they lie about 8.7 above and below y = 50.
  ASSERT_EQ(arrow[1].size(), 3u);
  EXPECT_NEAR(arrow[1][0].x, 100 - 20 * std::cos(0.45f), 1e-4f);
  EXPECT_NEAR(arrow[1][0].y, 50 - 20 * std::sin(0.45f), 1e-4f);
  EXPECT_EQ(arrow[1][1], (Vec2{100, 50}));
  EXPECT_NEAR(arrow[1][2].y, 50 + 20 * std::sin(0.45f), 1e-4f);

  // Shorter than four stroke widths: the head is 0.6 of the length.
  const auto short_arrow = mark_polylines(Mark{MarkShape::Arrow, {{0, 0}, {0.1f, 0}}, 0}, 100, 100, 5);
  ASSERT_EQ(short_arrow.size(), 2u);
  // The length 10 is under 4 × 5 = 20, so the head is 6 long. A head of 20 would reach back past
  // the start of the shaft.
  EXPECT_NEAR(short_arrow[1][0].x, 10 - 6 * std::cos(0.45f), 1e-4f);

  // Equal ends give no direction to turn the barbs from, so neither shaft nor head comes out.
  EXPECT_TRUE(mark_polylines(Mark{MarkShape::Arrow, {{0.5f, 0.5f}, {0.5f, 0.5f}}, 0}, 100, 100, 5).empty());
}

TEST(MarkPolylines, EqualCornersGiveDegenerateShapes) {
  // A ring of 49 equal points and a box of five: only their end discs show.
  const auto ring = mark_polylines({MarkShape::Circle, {{0.5f, 0.5f}, {0.5f, 0.5f}}, 0}, 100, 100, 5);
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_EQ(ring[0].size(), 49u);
  for (const Vec2 p : ring[0])
    EXPECT_EQ(p, (Vec2{50, 50}));
  const auto box = mark_polylines({MarkShape::Box, {{0.2f, 0.2f}, {0.2f, 0.2f}}, 0}, 100, 100, 5);
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0], std::vector<Vec2>(5, Vec2{20, 20}));
}

using namespace paint_record;

TEST(MarkShapes, WidthsColoursAndHaloComeFirst) {
  struct Case {
    float zoom;
    float width;
  };
  const Case cases[] = {{1.0f, 5.0f}, {10.0f, 24.0f}, {0.1f, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    RecordingPainter painter;
    const Mark mark{MarkShape::Pen, {{0, 0}, {0.5f, 0.5f}, {1, 0}}, 7};  // 7 mod 6: yellow
    mark_shapes(painter, {{10, 20}, {110, 120}}, mark, c.zoom, 1.0f);
    const auto lines = painter.all<Polyline>();
    // One pen line gives two records: the halo, 2.5 wider, and then the colour on top of it.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].width, c.width + 2.5f);
    EXPECT_EQ(lines[0].color, (PremulColor{0, 0, 0, 110}));
    EXPECT_EQ(lines[1].width, c.width);
    EXPECT_EQ(lines[1].color, PremulColor::opaque(255, 214, 0));
    // Points are scaled to the rectangle and shifted by its corner: (0.5, 0.5) of 100 × 100 from
    // (10, 20) is (60, 70).
    EXPECT_EQ(lines[1].points, (std::vector<Vec2>{{10, 20}, {60, 70}, {110, 20}}));
    const auto discs = painter.all<FillCircle>();
    ASSERT_EQ(discs.size(), 4u);
    // Both passes add a disc at the start and one at the end. The radius is half the line's width,
    // which rounds the ends: at zoom 1 that is 3.75 for the halo and 2.5 for the colour.
    EXPECT_EQ(discs[0].radius, (c.width + 2.5f) / 2);
    EXPECT_EQ(discs[0].center, (Vec2{10, 20}));
    EXPECT_EQ(discs[1].center, (Vec2{110, 20}));
    EXPECT_EQ(discs[3].radius, c.width / 2);
  }
}

TEST(MarkShapes, EveryHaloIsDrawnBeforeAnyColour) {
  RecordingPainter painter;
  mark_shapes(painter, {{0, 0}, {100, 100}}, Mark{MarkShape::Arrow, {{0, 0}, {1, 1}}, 0}, 1.0f, 1.0f);
  // The alpha tells the passes apart, 110 for the halo and 255 for the colour. Finishing the shaft
  // before the head would give 110, 255, 110, 255 and lay the head's halo over the shaft's colour.
  std::vector<std::uint8_t> alphas;
  for (const PaintRecord& r : painter.records)
    if (const auto* line = std::get_if<Polyline>(&r)) alphas.push_back(line->color.a);
  EXPECT_EQ(alphas, (std::vector<std::uint8_t>{110, 110, 255, 255}));  // shaft and head, twice
}

TEST(MarkShapes, AFadedMarkAndATransparentOne) {
  RecordingPainter painter;
  const Mark mark{MarkShape::Box, {{0.1f, 0.1f}, {0.9f, 0.9f}}, 0};
  mark_shapes(painter, {{0, 0}, {100, 100}}, mark, 1.0f, 0.5f);
  const auto lines = painter.all<Polyline>();
  ASSERT_EQ(lines.size(), 2u);
  // At fade 0.5 the halo's alpha goes from 110 to 55. The colour is premultiplied, so red, green
  // and blue shrink together with its alpha.
  EXPECT_EQ(lines[0].color, (PremulColor{0, 0, 0, 55}));
  EXPECT_EQ(lines[1].color, (PremulColor{128, 32, 32, 128}));
  painter.clear();
  // A fully faded mark leaves no records at all, not even invisible ones. The painter is cleared
  // first because it still holds the lines of the half-faded mark.
  mark_shapes(painter, {{0, 0}, {100, 100}}, mark, 1.0f, 0.0f);
  EXPECT_TRUE(painter.records.empty());
}

TEST(PreviewMarkShapes, OnePointPerShape) {
  const Rect rect{{100, 100}, {300, 200}};
  const std::vector<Vec2> one{{150, 150}};
  for (const MarkShape shape : {MarkShape::Pen, MarkShape::Arrow, MarkShape::Circle, MarkShape::Box}) {
    RecordingPainter painter;
    preview_mark_shapes(painter, rect, shape, 2, one, 1.0f);
    if (shape != MarkShape::Pen) {
      // A lone point spans nothing for these shapes, so their preview stays empty, although a
      // stored circle or box with equal corners does give a line.
      EXPECT_TRUE(painter.records.empty()) << static_cast<int>(shape);
      continue;
    }
    // A dot: both end discs, halo and colour.
    const auto discs = painter.all<FillCircle>();
    ASSERT_EQ(discs.size(), 4u);
    EXPECT_EQ(discs[0].center, (Vec2{150, 150}));
    EXPECT_EQ(discs[3].color, PremulColor::opaque(0, 214, 255));
  }
}

TEST(PreviewMarkShapes, WhatIsShownIsWhatIsStored) {
  const Rect rect{{100, 100}, {300, 200}};
  const std::vector<Vec2> points{{100, 100}, {180, 190}, {300, 150}};
  for (const MarkShape shape : {MarkShape::Pen, MarkShape::Box}) {
    RecordingPainter preview;
    RecordingPainter stored;
    preview_mark_shapes(preview, rect, shape, 7, points, 2.0f);
    // The same points as fractions of the 200 × 100 rectangle: (180, 190) becomes (80 / 200, 90 /
    // 100) = (0.4, 0.9).
    Mark mark{shape, {{0, 0}, {0.4f, 0.9f}, {1, 0.5f}}, 7};
    // A stored box holds just its first and last point. The preview is still given the middle one
    // and must not let it show.
    if (shape != MarkShape::Pen) mark.points = {{0, 0}, {1, 0.5f}};
    mark_shapes(stored, rect, mark, 2.0f, 1.0f);
    ASSERT_EQ(preview.all<Polyline>().size(), stored.all<Polyline>().size());
    for (std::size_t i = 0; i < stored.all<Polyline>().size(); ++i) {
      const auto a = preview.all<Polyline>()[i];
      const auto b = stored.all<Polyline>()[i];
      ASSERT_EQ(a.points.size(), b.points.size());
      for (std::size_t j = 0; j < a.points.size(); ++j) {
        // Going from screen points to fractions and back rounds, so places are compared with a
        // tolerance while colour and width must match exactly.
        EXPECT_NEAR(a.points[j].x, b.points[j].x, 1e-3f);
        EXPECT_NEAR(a.points[j].y, b.points[j].y, 1e-3f);
      }
      EXPECT_EQ(a.color, b.color);
      EXPECT_EQ(a.width, b.width);
    }
  }
}

}  // namespace
}  // namespace qv
