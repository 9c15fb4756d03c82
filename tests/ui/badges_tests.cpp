/*
 * Checks which part of a picture fills a box without distortion, and that badge icons, drawn into
 * a recording painter, keep within their disc.
 */
#include "ui/badges.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/recording_painter.h"

namespace qv {
namespace {

using namespace paint_record;

// A 200x100 picture in a 100x100 box shows half its width, so a quarter is cut from each side. In
// the last case 0x0 is taken as 1x1, and a 30x10 box shows a third of its height, from 1/3 to 2/3.
TEST(CoverUvs, TheOverflowIsCroppedEquallyOnBothSides) {
  const struct {
    Vec2 picture;
    Vec2 box;
    Rect uv;
  } cases[] = {
      {{200, 100}, {100, 100}, {{0.25f, 0.0f}, {0.75f, 1.0f}}},  // wide picture, square box
      {{100, 400}, {100, 100}, {{0.0f, 0.375f}, {1.0f, 0.625f}}},
      {{160, 90}, {320, 180}, {{0.0f, 0.0f}, {1.0f, 1.0f}}},       // same shape: all of it
      {{0, 0}, {30, 10}, {{0.0f, 0.333333f}, {1.0f, 0.666667f}}},  // under 1 pixel counts as 1
  };
  for (const auto& c : cases) {
    const Rect uv = cover_uvs(c.picture, c.box);
    EXPECT_NEAR(uv.min.x, c.uv.min.x, 1e-5f);
    EXPECT_NEAR(uv.min.y, c.uv.min.y, 1e-5f);
    EXPECT_NEAR(uv.max.x, c.uv.max.x, 1e-5f);
    EXPECT_NEAR(uv.max.y, c.uv.max.y, 1e-5f);
  }
}

TEST(BadgeIcon, EachIconStaysInsideItsDisc) {
  for (const BadgeKind kind : {BadgeKind::Lock, BadgeKind::Pin}) {
    RecordingPainter painter;
    const Vec2 c{100, 100};
    paint_badge_icon(painter, kind, c, 10.0f, WHITE);
    ASSERT_FALSE(painter.records.empty());
    // One unit inside the radius of 10 passed in; line points are tested without their stroke
    // width.
    const auto inside = [&](Vec2 p) { return std::hypot(p.x - c.x, p.y - c.y) <= 9.0f; };
    for (const auto& line : painter.all<Polyline>())
      for (const Vec2 p : line.points)
        EXPECT_TRUE(inside(p)) << p.x << "," << p.y;
    for (const auto& fill : painter.all<FillRect>()) {
      EXPECT_TRUE(inside(fill.rect.min));
      EXPECT_TRUE(inside(fill.rect.max));
    }
    for (const auto& disc : painter.all<FillCircle>())
      EXPECT_LE(std::hypot(disc.center.x - c.x, disc.center.y - c.y) + disc.radius, 9.0f);
  }
}

}  // namespace
}  // namespace qv
