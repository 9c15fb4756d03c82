#include "looks/perspective.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

const Rect PICTURE{{0, 0}, {200, 100}};

TEST(PerspectiveRays, InsidePointsFanAllRoundOutsideOnesSpanThePicture) {
  // On the border counts as inside: 16 directions, some leaving the picture at once.
  const PerspectiveRays border = perspective_rays(PICTURE, {{0, 50}}, PICTURE);
  EXPECT_LE(border.rays.size(), 16u);
  EXPECT_GE(border.rays.size(), 9u);
  EXPECT_EQ(perspective_rays(PICTURE, {{100, 50}}, PICTURE).rays.size(), 16u);

  // Far to the left: 11 rays over the picture's angular span, half a slice in from the corners.
  const PerspectiveRays far = perspective_rays(PICTURE, {{-1000, 50}}, PICTURE);
  ASSERT_EQ(far.rays.size(), 11u);
  for (const PerspectiveRay& ray : far.rays) {
    EXPECT_EQ(ray.point, 0u);
    EXPECT_NEAR(ray.segment.a.x, 0.0f, 1e-3f);  // the left corners bound the span
  }
  const float span = std::atan2(50.0f, 1000.0f) * 2.0f;
  EXPECT_NEAR(std::atan2(far.rays[0].segment.a.y - 50.0f, 1000.0f), -span / 2 + span / 22, 1e-4f);
  // Points in order, each with its index.
  const PerspectiveRays two = perspective_rays(PICTURE, {{100, 50}, {-500, 20}}, PICTURE);
  EXPECT_EQ(two.rays.front().point, 0u);
  EXPECT_EQ(two.rays.back().point, 1u);
  EXPECT_TRUE(perspective_rays(PICTURE, {}, PICTURE).rays.empty());
  EXPECT_FALSE(perspective_rays(PICTURE, {}, PICTURE).horizon.has_value());
}

TEST(PerspectiveRays, Horizon) {
  const auto one = perspective_rays(PICTURE, {{50, 40}}, PICTURE).horizon;
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->a, (Vec2{0, 40}));
  EXPECT_EQ(one->b, (Vec2{200, 40}));
  EXPECT_FALSE(perspective_rays(PICTURE, {{50, 40}, {50, 40}}, PICTURE).horizon.has_value());
  // Through two points outside the bounds: nothing when it misses them.
  EXPECT_FALSE(perspective_rays(PICTURE, {{-10, -10}, {10, -10}}, PICTURE).horizon.has_value());
  EXPECT_FALSE(perspective_rays(PICTURE, {{INFINITY, 10}}, PICTURE).horizon.has_value());
}

TEST(PerspectiveRays, InsideRaysTurnByAnEighthHorizonThroughTwoPoints) {
  // From the centre: angle k·π/8, the first heading right, clipped at the edges.
  const PerspectiveRays centre = perspective_rays(PICTURE, {{100, 50}}, PICTURE);
  ASSERT_EQ(centre.rays.size(), 16u);
  EXPECT_EQ(centre.rays[0].segment.b, (Vec2{200, 50}));
  EXPECT_NEAR(centre.rays[4].segment.b.x, 100.0f, 1e-3f);  // straight down
  EXPECT_NEAR(centre.rays[4].segment.b.y, 100.0f, 1e-3f);
  // Two points: the horizon is their line, across the whole bounds.
  const Rect bounds{{-500, -500}, {500, 500}};
  const auto tilted = perspective_rays(PICTURE, {{0, 0}, {100, 100}}, bounds).horizon;
  ASSERT_TRUE(tilted.has_value());
  EXPECT_NEAR(tilted->a.x, -500.0f, 1e-2f);
  EXPECT_NEAR(tilted->a.y, -500.0f, 1e-2f);
  EXPECT_NEAR(tilted->b.x, 500.0f, 1e-2f);
  EXPECT_NEAR(tilted->b.y, 500.0f, 1e-2f);
}

TEST(ClipSegment, LiangBarsky) {
  EXPECT_EQ(clip_segment({{-10, 50}, {300, 50}}, PICTURE), (Segment{{0, 50}, {200, 50}}));
  EXPECT_FALSE(clip_segment({{-10, -5}, {300, -5}}, PICTURE).has_value());
  EXPECT_EQ(clip_segment({{5, 5}, {5, 5}}, PICTURE), (Segment{{5, 5}, {5, 5}}));
  // Grazing a corner leaves a single point.
  const auto corner = clip_segment({{-10, 10}, {10, -10}}, PICTURE);
  ASSERT_TRUE(corner.has_value());
  EXPECT_EQ(corner->a, corner->b);
  EXPECT_FALSE(clip_segment({{NAN, 0}, {10, 10}}, PICTURE).has_value());
  EXPECT_FALSE(clip_segment({{5, 5}, {INFINITY, 5}}, PICTURE).has_value());
}

}  // namespace
}  // namespace qv
