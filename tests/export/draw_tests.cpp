#include "export/draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "storage/geometry.h"

namespace qv {
namespace {

Picture canvas(std::uint32_t w = 20, std::uint32_t h = 20) {
  return make_picture(w, h, 10, 20, 30, 200);
}

const std::uint8_t* at(const Picture& p, std::uint32_t x, std::uint32_t y) {
  return p.rgba.data() + (static_cast<std::size_t>(y) * p.width + x) * 4;
}

TEST(ExportDraw, RectanglesClipAndKeepAlpha) {
  struct Case {
    PixelRect rect;
    std::size_t filled;
  };
  for (const Case& c : {Case{{-5, -5, 5, 30}, 0}, Case{{0, -30, 20, 30}, 0}, Case{{-5, 18, 10, 10}, 10},
                        Case{{15, 15, 100, 100}, 25}, Case{{3, 4, 0, 9}, 0}, Case{{25, 0, 4, 4}, 0}}) {
    Picture p = canvas();
    fill_rect(p, c.rect, {1, 2, 3});
    std::size_t filled = 0;
    for (std::size_t i = 0; i < p.rgba.size(); i += 4)
      filled += p.rgba[i] == 1 && p.rgba[i + 3] == 255;
    EXPECT_EQ(filled, c.filled) << c.rect.x << "," << c.rect.y;
  }
  Picture p = canvas();
  blend_rect(p, {0, 0, 20, 20}, {255, 255, 255}, 0.0f);
  EXPECT_EQ(p, canvas());
  blend_rect(p, {0, 0, 1, 1}, {110, 120, 130}, 1.0f);
  blend_rect(p, {1, 0, 1, 1}, {11, 20, 30}, 0.5f);
  EXPECT_EQ((std::array{at(p, 0, 0)[0], at(p, 0, 0)[1], at(p, 0, 0)[2], at(p, 0, 0)[3]}),
            (std::array<std::uint8_t, 4>{110, 120, 130, 200}));
  EXPECT_EQ(at(p, 1, 0)[0], 11);  // 10.5 rounds away from zero
}

TEST(ExportDraw, DiscsCoverAndNeverPullBack) {
  const PixelRect all{0, 0, 20, 20};
  Picture p = canvas();
  // Radius 0: the pixel whose centre is the disc's centre, at half coverage.
  fill_disc(p, all, 5.5f, 5.5f, 0.0f, {210, 20, 30}, 1.0f);
  EXPECT_EQ(at(p, 5, 5)[0], 110);
  EXPECT_EQ(at(p, 6, 5)[0], 10);
  fill_disc(p, all, 10.5f, 10.5f, 3.0f, {250, 20, 30}, 1.0f);
  const std::uint8_t edge = at(p, 13, 10)[0];
  EXPECT_EQ(at(p, 10, 10)[0], 250);
  EXPECT_GT(edge, 10);
  EXPECT_LT(edge, 250);
  // A second disc whose faint edge reaches the same pixel leaves it no further from the colour.
  fill_disc(p, all, 15.0f, 10.5f, 1.0f, {250, 20, 30}, 0.2f);
  EXPECT_GE(at(p, 13, 10)[0], edge);
  EXPECT_EQ(at(p, 10, 10)[3], 200);
  // Clipped to the clip rectangle.
  Picture q = canvas();
  fill_disc(q, {0, 0, 10, 20}, 10.0f, 10.0f, 4.0f, {250, 20, 30}, 1.0f);
  EXPECT_EQ(at(q, 11, 10)[0], 10);
  EXPECT_EQ(at(q, 9, 10)[0], 250);
}

TEST(ExportDraw, LinesStampInsideTheClipOnly) {
  Picture p = canvas(40, 20);
  stroke_line(p, {0, 0, 20, 20}, -100.0f, 10.5f, 100.0f, 10.5f, 3.0f, {250, 250, 250});
  EXPECT_EQ(at(p, 10, 10)[0], 250);
  EXPECT_EQ(at(p, 30, 10)[0], 10);
  // A zero-length line is its two end discs; the halo darkens around them.
  Picture q = canvas();
  stroke_line(q, {0, 0, 20, 20}, 10.5f, 10.5f, 10.5f, 10.5f, 4.0f, {250, 250, 250});
  EXPECT_EQ(at(q, 10, 10)[0], 250);
  EXPECT_LT(at(q, 10, 13)[0], 10);
}

TEST(ExportDraw, FarAndEndlessSegmentsCostNothingAndKeepTheirPixels) {
  // A segment from far outside crosses the clip: only the stamps that can reach it are laid,
  // and the pixels equal those of laying every stamp.
  const PixelRect clip{0, 0, 20, 20};
  const float step = 0.75f;
  const Vec2 from{-5000.0f, 3.0f}, to{12.0f, 10.0f};
  Picture visited = canvas(), every = canvas();
  stamp_segment(visited, clip, from, to, 1.5f, step, {250, 0, 0}, 1.0f);
  const double n = std::ceil(std::hypot(to.x - from.x, to.y - from.y) / step);
  for (int i = 0; i <= static_cast<int>(n); ++i) {
    const double t = i / n;
    fill_disc(every, clip, static_cast<float>(from.x * (1 - t) + to.x * t),
              static_cast<float>(from.y * (1 - t) + to.y * t), 1.5f, {250, 0, 0}, 1.0f);
  }
  EXPECT_EQ(visited, every);
  EXPECT_NE(visited, canvas());
  // A billion stamps long: done at once.
  Picture far = canvas();
  stamp_segment(far, clip, {-1e9f, 10.0f}, {10.0f, 10.0f}, 1.5f, step, {250, 0, 0}, 1.0f);
  EXPECT_EQ(at(far, 5, 10)[0], 250);
  Picture endless = canvas();
  const float inf = std::numeric_limits<float>::infinity();
  stamp_segment(endless, clip, {10.0f, 10.0f}, {inf, 10.0f}, 1.5f, step, {250, 0, 0}, 1.0f);
  stamp_segment(endless, clip, {std::nanf(""), 1.0f}, {10.0f, 10.0f}, 1.5f, step, {250, 0, 0}, 1.0f);
  EXPECT_EQ(endless, canvas());
  // A mark running a billion pixels off its item draws only its visible part.
  Picture marked = canvas();
  draw_marks(marked, clip, {Mark{MarkShape::Pen, {{0.5f, 0.5f}, {1e8f, 0.5f}}, 0}}, 1.0f);
  EXPECT_EQ(at(marked, 15, 10)[0], 255);
}

TEST(ExportDraw, MarkWidthsColoursAndShapes) {
  struct Case {
    float scale;
    std::uint8_t color;
    Color expected;
  };
  for (const Case& c :
       {Case{0.1f, 7, {255, 214, 0}}, Case{10.0f, 0, {255, 64, 64}}, Case{1.0f, 3, {60, 220, 90}}}) {
    Picture p = canvas(100, 100);
    draw_marks(p, {0, 0, 100, 100}, {Mark{MarkShape::Pen, {{0.0f, 0.505f}, {1.0f, 0.505f}}, c.color}},
               c.scale);
    const std::uint8_t* mid = at(p, 50, 50);
    EXPECT_EQ((Color{mid[0], mid[1], mid[2]}), c.expected) << c.scale;
    // Stroke 1.5 at scale 0.1 stays within a pixel or two of the line; 24 at scale 10 reaches 12.
    const std::uint8_t* off = at(p, 50, 50 + 10);
    EXPECT_EQ(off[0] == c.expected[0] && off[1] == c.expected[1], c.scale == 10.0f) << c.scale;
  }
  Picture single = canvas();
  draw_marks(single, {0, 0, 20, 20}, {Mark{MarkShape::Pen, {{0.5f, 0.5f}}, 0}}, 1.0f);
  EXPECT_EQ(single, canvas());
}

TEST(ExportDraw, MarksAndVanishingPointsMapThroughTheItem) {
  Item item;
  item.rotation = 1;
  item.marks = {Mark{MarkShape::Box, {{0.0f, 0.0f}, {0.5f, 0.25f}}, 2}};
  item.vanishing = {{0.0f, 0.0f}, {1.0f, 0.5f}};
  const std::vector<Mark> marks = map_item_marks(item);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].points, mark_to_item_space(item, item.marks[0]).points);
  EXPECT_EQ(marks[0].color, 2);
  const std::vector<Vec2> points = map_vanishing_points(item, 10, 20, 110, 70);
  ASSERT_EQ(points.size(), 2u);
  // A quarter turn clockwise puts the picture's top-left corner at the top right.
  EXPECT_EQ(points[0], (Vec2{110, 20}));
  EXPECT_EQ(points[1], (Vec2{60, 70}));
  EXPECT_TRUE(map_item_marks(Item{}).empty());
  EXPECT_TRUE(map_vanishing_points(Item{}, 0, 0, 1, 1).empty());
}

TEST(ExportDraw, MarksOnAPlacedPictureLandAsOnTheOutput) {
  // A picture composited whole at its place: marks drawn on it in the output's coordinates give
  // the pixels of marks drawn on the output after compositing, also where it hangs over an edge.
  const std::vector<Mark> marks = {Mark{MarkShape::Arrow, {{0.1f, 0.9f}, {0.7f, 0.2f}}, 1},
                                   Mark{MarkShape::Circle, {{0.5f, 0.1f}, {1.3f, 0.8f}}, 3},
                                   Mark{MarkShape::Box, {{-0.2f, 0.3f}, {0.4f, 0.6f}}, 0}};
  const PixelRect places[] = {{13, 7, 61, 45}, {-9, -4, 50, 40}, {60, 50, 57, 33}};
  for (const PixelRect& r : places) {
    Picture output = make_picture(100, 70, 30, 31, 34, 255);
    Picture part = make_picture(r.w, r.h, 120, 90, 60, 255);
    for (std::uint32_t y = 0; y < r.h; ++y)
      for (std::uint32_t x = 0; x < r.w; ++x) {
        const std::int64_t ox = r.x + x, oy = r.y + y;
        if (ox >= 0 && oy >= 0 && ox < output.width && oy < output.height)
          std::copy_n(at(part, x, y), 4,
                      output.rgba.data() + (static_cast<std::size_t>(oy) * output.width + ox) * 4);
      }
    draw_marks(output, r, marks, 0.7f);
    draw_marks(PlacedPicture{part, r.x, r.y}, r, marks, 0.7f);
    for (std::uint32_t y = 0; y < r.h; ++y)
      for (std::uint32_t x = 0; x < r.w; ++x) {
        const std::int64_t ox = r.x + x, oy = r.y + y;
        if (ox < 0 || oy < 0 || ox >= output.width || oy >= output.height) continue;
        const std::uint8_t* o = at(output, static_cast<std::uint32_t>(ox), static_cast<std::uint32_t>(oy));
        ASSERT_TRUE(std::equal(o, o + 4, at(part, x, y))) << r.x << "," << r.y << ": " << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace qv
