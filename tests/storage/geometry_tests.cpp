/*
 * Checks the mappings between picture coordinates, where 0 to 1 spans the whole picture, and item
 * coordinates, where 0 to 1 spans what an item displays after crop, quarter turns and mirroring.
 * Screen mapping, the visible crop box, cropping on resize and mark mapping are compared with
 * these or with tabled values, because they have to agree for marks to stay on the picture. Crops
 * too thin to divide by are compared with the uncropped item. The closing tests cover polygon
 * clipping, which takes a bare rectangle and needs no item.
 */
#include "storage/geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qv {
namespace {

// The float spacing just above 1. The tests use it as the smallest crop side and the smallest item
// height that still count as given.
constexpr float kEps = 1.1920929e-7f;
constexpr Rect4 kWhole{0.0f, 0.0f, 1.0f, 1.0f};
// Width 0.6, height 0.7 and centre (0.4, 0.55): unequal sides and an off-centre position make a
// swapped axis or a missed mirror change the result.
constexpr Rect4 kOffCentre{0.1f, 0.2f, 0.7f, 0.9f};

// `rotation` counts clockwise quarter turns. `size` matters to crop_to_item_aspect, which compares
// it with the new size.
Item picture(Rect4 crop, std::uint8_t rotation = 0, bool flip = false, Vec2 size = {100.0f, 100.0f}) {
  Item item;
  item.crop = crop;
  item.rotation = rotation;
  item.flip_x = flip;
  item.size = size;
  return item;
}

std::string orientation(const Item& item) {
  return "rotation " + std::to_string(item.rotation) + (item.flip_x ? " mirrored" : "");
}

// A tolerance of 0 demands equality. NaN fails at any tolerance, because its difference never
// compares as small enough.
void expect_near(Vec2 actual, Vec2 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

void expect_finite(Vec2 v) {
  EXPECT_TRUE(std::isfinite(v.x)) << v.x;
  EXPECT_TRUE(std::isfinite(v.y)) << v.y;
}

void expect_finite(const Rect4& r) {
  for (const float v : r)
    EXPECT_TRUE(std::isfinite(v)) << v;
}

// The eight orientations: r = 0..3, unmirrored then mirrored.
std::vector<Item> all_orientations(Rect4 crop) {
  std::vector<Item> items;
  for (const bool flip : {false, true}) {
    for (std::uint8_t r = 0; r < 4; ++r)
      items.push_back(picture(crop, r, flip));
  }
  return items;
}

// Corners are numbered clockwise from the top left: 0 top-left, 1 top-right, 2 bottom-right, 3
// bottom-left.
Vec2 crop_corner(const Rect4& c, int index) {
  const std::array<Vec2, 4> corners{{{c[0], c[1]}, {c[2], c[1]}, {c[2], c[3]}, {c[0], c[3]}}};
  return corners[static_cast<std::size_t>(index)];
}

// The last two points lie outside the unit square, so a mapping that clamps would be caught.
const std::vector<Vec2> kProbePoints{{0.0f, 0.0f},   {1.0f, 1.0f},  {0.3f, 0.8f},
                                     {0.55f, 0.15f}, {-0.4f, 1.7f}, {2.0f, -0.5f}};

TEST(GeometryMapping, WholeUnturnedPictureIsTheIdentity) {
  const Item item = picture(kWhole);
  for (const Vec2 p : kProbePoints) {
    EXPECT_EQ(picture_to_item_uv(item, p), p);
    EXPECT_EQ(item_to_picture_uv(item, p), p);
  }
}

TEST(GeometryMapping, TurnsAndMirrorMoveTheWholePicture) {
  struct Case {
    std::uint8_t rotation;
    bool flip;
    Vec2 picture;
    Vec2 item;
  };
  // The mirror acts after the turn. For one turn with mirror, (0, 0) first goes to (1, 0) and is
  // then flipped to (0, 0); mirroring first would end at (1, 1).
  const Case cases[] = {
      {1, false, {0, 0}, {1, 0}},
      {1, false, {0, 1}, {0, 0}},
      {1, true, {0, 0}, {0, 0}},
      {2, false, {0, 0}, {1, 1}},
      {3, false, {0, 0}, {0, 1}},
      {3, true, {0, 0}, {1, 1}},
      {0, true, {0.25f, 0.5f}, {0.75f, 0.5f}},
      {5, false, {0, 0}, {1, 0}},
      {4, false, {0.25f, 0.5f}, {0.25f, 0.5f}},
  };
  for (const Case& c : cases) {
    const Item item = picture(kWhole, c.rotation, c.flip);
    SCOPED_TRACE(orientation(item));
    expect_near(picture_to_item_uv(item, c.picture), c.item, 0.0f);
    expect_near(item_to_picture_uv(item, c.item), c.picture, 0.0f);
  }
}

TEST(GeometryMapping, OnlyTheTwoLowBitsOfRotationCount) {
  for (const Item& base : all_orientations(kOffCentre)) {
    // Multiples of 4 leave the two low bits alone, and the largest sum, 3 + 252 = 255, still fits
    // the byte.
    for (const int extra : {4, 8, 252}) {
      Item turned = base;
      turned.rotation = static_cast<std::uint8_t>(base.rotation + extra);
      SCOPED_TRACE(orientation(turned));
      for (const Vec2 p : kProbePoints) {
        EXPECT_EQ(picture_to_item_uv(turned, p), picture_to_item_uv(base, p));
        EXPECT_EQ(item_to_picture_uv(turned, p), item_to_picture_uv(base, p));
      }
      EXPECT_EQ(visible_crop_rect(turned), visible_crop_rect(base));
    }
  }
}

TEST(GeometryMapping, CropScalesAndShiftsWithoutClamping) {
  const Item item = picture({0.25f, 0.0f, 0.75f, 1.0f});
  // The crop is 0.5 wide from 0.25, so x maps to (x - 0.25) / 0.5 and picture x = 0 lands at -0.5.
  // These values are exact in binary, which allows comparing without a tolerance.
  EXPECT_EQ(picture_to_item_uv(item, {0.5f, 0.5f}), (Vec2{0.5f, 0.5f}));
  EXPECT_EQ(picture_to_item_uv(item, {0.25f, 0.0f}), (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(picture_to_item_uv(item, {0.0f, 0.0f}), (Vec2{-0.5f, 0.0f}));
  EXPECT_EQ(item_to_picture_uv(item, {-0.5f, 0.0f}), (Vec2{0.0f, 0.0f}));
}

// The table of which crop corner each displayed corner shows, as painting uses it for texture
// coordinates; the mappings must agree with it or marks drift off the painted picture.
TEST(GeometryMapping, DisplayedCornersShowTheTabledCropCorners) {
  struct Row {
    std::uint8_t rotation;
    bool flip;
    std::array<int, 4> shown;  // top-left, top-right, bottom-right, bottom-left
  };
  // One turn gives {3, 0, 1, 2}: the displayed top left shows the crop's bottom-left corner, the
  // top right its top-left, and so on clockwise. A mirror then swaps left and right, giving {0, 3,
  // 2, 1}.
  const Row rows[] = {
      {0, false, {0, 1, 2, 3}}, {1, false, {3, 0, 1, 2}}, {2, false, {2, 3, 0, 1}}, {3, false, {1, 2, 3, 0}},
      {0, true, {1, 0, 3, 2}},  {1, true, {0, 3, 2, 1}},  {2, true, {3, 2, 1, 0}},  {3, true, {2, 1, 0, 3}},
  };
  const std::array<Vec2, 4> unit_corners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  // Neither square nor at the origin, so a lost offset or swapped side lengths would show.
  const Rect screen{{10.0f, 20.0f}, {210.0f, 120.0f}};
  const std::array<Vec2, 4> screen_corners{
      {screen.min, {screen.max.x, screen.min.y}, screen.max, {screen.min.x, screen.max.y}}};
  for (const Row& row : rows) {
    const Item item = picture(kOffCentre, row.rotation, row.flip);
    SCOPED_TRACE(orientation(item));
    for (std::size_t k = 0; k < 4; ++k) {
      const Vec2 corner = crop_corner(kOffCentre, row.shown[k]);
      expect_near(picture_to_item_uv(item, corner), unit_corners[k]);
      expect_near(item_to_picture_uv(item, unit_corners[k]), corner);
      // Screen corners must return the stored crop numbers exactly, whereas the two mappings above
      // get a tolerance for rounding.
      EXPECT_EQ(screen_to_picture_uv(item, screen, screen_corners[k]), corner) << "corner " << k;
    }
  }
}

TEST(GeometryMapping, RoundTripsInEveryOrientation) {
  for (const Rect4& crop : {kWhole, Rect4{0.25f, 0.0f, 0.75f, 1.0f}, kOffCentre}) {
    for (const Item& item : all_orientations(crop)) {
      SCOPED_TRACE(orientation(item));
      for (const Vec2 p : kProbePoints) {
        // Checked in both orders, so each mapping is the inverse of the other, outside the unit
        // square too.
        expect_near(item_to_picture_uv(item, picture_to_item_uv(item, p)), p);
        expect_near(picture_to_item_uv(item, item_to_picture_uv(item, p)), p);
      }
    }
  }
}

TEST(GeometryMapping, ReversedCropActsAsTheOrderedOne) {
  const Rect4 ordered{0.25f, 0.0f, 0.75f, 1.0f};
  const Rect4 reversed{0.75f, 1.0f, 0.25f, 0.0f};
  for (const Item& a : all_orientations(ordered)) {
    Item b = a;
    b.crop = reversed;
    SCOPED_TRACE(orientation(a));
    for (const Vec2 p : kProbePoints) {
      EXPECT_EQ(picture_to_item_uv(a, p), picture_to_item_uv(b, p));
      EXPECT_EQ(item_to_picture_uv(a, p), item_to_picture_uv(b, p));
    }
    EXPECT_EQ(visible_crop_rect(a), visible_crop_rect(b));
    // A copy, because crop_to_item_aspect changes both crop and size in place. Both results must
    // be equal as stored, so the reversed crop also comes back ordered.
    Item a2 = a;
    crop_to_item_aspect(a2, {50.0f, 100.0f});
    crop_to_item_aspect(b, {50.0f, 100.0f});
    EXPECT_EQ(a2.crop, b.crop);
  }
}

TEST(GeometryVisibleCrop, IsTheTurnedAndMirroredCropOrdered) {
  struct Case {
    Rect4 crop;
    std::uint8_t rotation;
    bool flip;
    Rect4 expected;
  };
  // The turn is about the whole picture, not the crop. One turn sends (x, y) to (1 - y, x), so
  // kOffCentre's y range 0.2 to 0.9 becomes x 0.1 to 0.8, and its x range 0.1 to 0.7 becomes the y
  // range.
  const Case cases[] = {
      {{0.75f, 0.9f, 0.25f, 0.1f}, 0, false, {0.25f, 0.1f, 0.75f, 0.9f}},
      {kOffCentre, 1, false, {0.1f, 0.1f, 0.8f, 0.7f}},
      {kOffCentre, 1, true, {0.2f, 0.1f, 0.9f, 0.7f}},
      {kOffCentre, 2, false, {0.3f, 0.1f, 0.9f, 0.8f}},
      {kOffCentre, 0, true, {0.3f, 0.2f, 0.9f, 0.9f}},
  };
  for (const Case& c : cases) {
    const Item item = picture(c.crop, c.rotation, c.flip);
    SCOPED_TRACE(orientation(item));
    const Rect4 box = visible_crop_rect(item);
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(box[i], c.expected[i]) << i;
  }
}

TEST(GeometryCropToAspect, CutsTheLongerSideAboutTheCentre) {
  struct Case {
    Vec2 size;
    std::uint8_t rotation;
    Vec2 new_size;
    Rect4 expected;
  };
  // From 200x100 to 100x100 the proportions go from 2 to 1, so half the displayed width stays:
  // 0.25 to 0.75. In the turned item the displayed width runs along the picture's y axis, so the
  // cut falls there.
  const Case cases[] = {
      {{200, 100}, 0, {100, 100}, {0.25f, 0.0f, 0.75f, 1.0f}},
      {{200, 100}, 1, {100, 100}, {0.0f, 0.25f, 1.0f, 0.75f}},
      {{100, 100}, 0, {200, 100}, {0.0f, 0.25f, 1.0f, 0.75f}},
      {{100, 100}, 0, {300, 300}, kWhole},
  };
  for (const Case& c : cases) {
    Item item = picture(kWhole, c.rotation, false, c.size);
    // The item must still hold its old size here, since the cut follows from old against new
    // proportions; the call then stores the new size itself.
    crop_to_item_aspect(item, c.new_size);
    SCOPED_TRACE(orientation(item));
    EXPECT_EQ(item.crop, c.expected);
    EXPECT_EQ(item.size, c.new_size);
  }
}

TEST(GeometryCropToAspect, SameProportionsKeepTheCrop) {
  for (Item item : all_orientations(kOffCentre)) {
    item.size = {300.0f, 150.0f};
    crop_to_item_aspect(item, {600.0f, 300.0f});
    SCOPED_TRACE(orientation(item));
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_NEAR(item.crop[i], kOffCentre[i], 1e-6f) << i;
  }
}

// In every orientation the new crop must stay inside the old one, keep its centre, and change the
// displayed proportions by exactly the change of the item's proportions.
TEST(GeometryCropToAspect, KeepsCentreAndProportionsInEveryOrientation) {
  // From 300x200, proportions 1.5, the first size goes down to 0.5 and the second up to 6, so the
  // displayed width and the displayed height are each cut once.
  for (const Vec2 new_size : {Vec2{120.0f, 240.0f}, Vec2{600.0f, 100.0f}}) {
    for (Item item : all_orientations(kOffCentre)) {
      item.size = {300.0f, 200.0f};
      const Rect4 before = visible_crop_rect(item);
      crop_to_item_aspect(item, new_size);
      const Rect4 after = visible_crop_rect(item);
      SCOPED_TRACE(orientation(item));

      EXPECT_GE(item.crop[0], kOffCentre[0] - 1e-6f);
      EXPECT_GE(item.crop[1], kOffCentre[1] - 1e-6f);
      EXPECT_LE(item.crop[2], kOffCentre[2] + 1e-6f);
      EXPECT_LE(item.crop[3], kOffCentre[3] + 1e-6f);
      // The sum of two opposite edges is twice the centre, so equal sums mean the centre has not
      // moved.
      EXPECT_NEAR(item.crop[0] + item.crop[2], kOffCentre[0] + kOffCentre[2], 1e-6f);
      EXPECT_NEAR(item.crop[1] + item.crop[3], kOffCentre[1] + kOffCentre[3], 1e-6f);

      // Measured on the visible box because its axes are the displayed ones; the stored crop would
      // have width and height exchanged for odd turns.
      const float old_aspect = (before[2] - before[0]) / (before[3] - before[1]);
      const float new_aspect = (after[2] - after[0]) / (after[3] - after[1]);
      EXPECT_NEAR(new_aspect / old_aspect, (new_size.x / new_size.y) / (300.0f / 200.0f), 1e-5f);
    }
  }
}

// A zero width or height would turn the proportions into 0/0 and save NaN into the board.
TEST(GeometryCropToAspect, SizeThatIsNotPositiveLeavesTheCrop) {
  struct Case {
    Vec2 size;
    Vec2 new_size;
  };
  const Case cases[] = {
      {{100, 100}, {0, 100}},  {{100, 100}, {100, 0}},       {{100, 100}, {0, 0}},
      {{100, 100}, {-20, 50}}, {{0, 100}, {100, 50}},        {{100, 0}, {100, 50}},
      {{0, 0}, {0, 0}},        {{100, 100}, {1e33f, 1e-9f}},  // the proportions overflow
  };
  for (const Case& c : cases) {
    Item item = picture(kOffCentre, 1, true, c.size);
    crop_to_item_aspect(item, c.new_size);
    SCOPED_TRACE(std::to_string(c.size.x) + "x" + std::to_string(c.size.y) + " -> " +
                 std::to_string(c.new_size.x) + "x" + std::to_string(c.new_size.y));
    // The crop must come back bit for bit, not merely close, even though the call still changes
    // the size.
    EXPECT_EQ(item.crop, kOffCentre);
    EXPECT_EQ(item.size.x, c.new_size.x) << "size is still replaced";
  }
}

TEST(GeometryCropToAspect, TinyPositiveSizesStayFinite) {
  // A height below the floor counts as the floor itself.
  Item low = picture(kWhole, 0, false, {100, 100});
  Item at_floor = low;
  crop_to_item_aspect(low, {100.0f, 1e-12f});
  crop_to_item_aspect(at_floor, {100.0f, kEps});
  EXPECT_EQ(low.crop, at_floor.crop);
  expect_finite(low.crop);
  // The crop collapses to nothing in float; the mappings must still stay finite.
  expect_finite(picture_to_item_uv(low, {0.3f, 0.3f}));

  // A width so small that its proportion underflows is floored instead of dividing by zero.
  Item thin = picture(kWhole, 0, false, {100, 100});
  crop_to_item_aspect(thin, {1e-40f, 1.0f});
  expect_finite(thin.crop);
  // The width shrinks to nothing around the centre 0.5, while the height, which needs no cut,
  // keeps its full range.
  EXPECT_NEAR(thin.crop[0], 0.5f, 1e-6f);
  EXPECT_NEAR(thin.crop[2], 0.5f, 1e-6f);
  EXPECT_EQ(thin.crop[1], 0.0f);
  EXPECT_EQ(thin.crop[3], 1.0f);
}

// The reader checks no ranges, so a file can carry a crop too thin to divide by.
TEST(GeometryDegenerateCrop, MappingsShowTheWholePicture) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Sides of zero or below the floor, a width that overflows to infinity, and NaN. One bad side
  // discards the whole crop, even when the other is usable.
  const Rect4 crops[] = {
      {0.5f, 0.0f, 0.5f, 1.0f},         {0.0f, 0.3f, 1.0f, 0.3f + 5e-8f}, {0.4f, 0.4f, 0.4f, 0.4f},
      {0.2f, 0.9f, 0.2f + 1e-8f, 0.1f}, {-3e38f, 0.0f, 3e38f, 1.0f},      {nan, 0.0f, 0.5f, 1.0f},
  };
  const Rect screen{{0.0f, 0.0f}, {200.0f, 100.0f}};
  Mark mark;
  mark.points = kProbePoints;
  for (const Rect4& crop : crops) {
    for (const Item& whole : all_orientations(kWhole)) {
      // Just the crop differs from `whole`, so the comparisons also show that turn and mirror
      // still apply when the crop is ignored.
      Item item = whole;
      item.crop = crop;
      SCOPED_TRACE(orientation(item) + " crop " + std::to_string(crop[0]) + " " + std::to_string(crop[1]) +
                   " " + std::to_string(crop[2]) + " " + std::to_string(crop[3]));
      for (const Vec2 p : kProbePoints) {
        EXPECT_EQ(picture_to_item_uv(item, p), picture_to_item_uv(whole, p));
        EXPECT_EQ(item_to_picture_uv(item, p), item_to_picture_uv(whole, p));
        const Vec2 on_screen{p.x * 200.0f, p.y * 100.0f};
        EXPECT_EQ(screen_to_picture_uv(item, screen, on_screen),
                  screen_to_picture_uv(whole, screen, on_screen));
        expect_finite(picture_to_item_uv(item, p));
      }
      EXPECT_EQ(visible_crop_rect(item), kWhole);
      EXPECT_EQ(mark_to_item_space(item, mark).points, mark_to_item_space(whole, mark).points);

      // Resizing also starts from the whole picture here, so the unusable crop is replaced by a
      // usable one.
      Item resized = item;
      Item resized_whole = whole;
      crop_to_item_aspect(resized, {50.0f, 100.0f});
      crop_to_item_aspect(resized_whole, {50.0f, 100.0f});
      EXPECT_EQ(resized.crop, resized_whole.crop);
    }
  }
}

TEST(GeometryDegenerateCrop, CropOfExactlyTheFloorIsStillUsed) {
  // 0.5 + kEps is exact in float, so the width is exactly the floor. The limit is inclusive: both
  // edges still map to 0 and 1 instead of falling back to the whole picture.
  const Item item = picture({0.5f, 0.0f, 0.5f + kEps, 1.0f});
  EXPECT_EQ(picture_to_item_uv(item, {0.5f, 0.5f}), (Vec2{0.0f, 0.5f}));
  EXPECT_EQ(picture_to_item_uv(item, {0.5f + kEps, 0.5f}), (Vec2{1.0f, 0.5f}));
}

TEST(GeometryScreen, AgreesWithItemMappingForOrderedCrops) {
  const Rect screen{{-40.0f, 15.0f}, {360.0f, 215.0f}};
  for (const Item& item : all_orientations(kOffCentre)) {
    SCOPED_TRACE(orientation(item));
    for (const Vec2 q : kProbePoints) {
      const Vec2 on_screen = screen.min + Vec2{q.x * 400.0f, q.y * 200.0f};
      expect_near(screen_to_picture_uv(item, screen, on_screen), item_to_picture_uv(item, q));
    }
    // The middle of the screen rectangle, (-40 + 200, 15 + 100), shows the middle of the crop in
    // each orientation.
    expect_near(screen_to_picture_uv(item, screen, {160.0f, 115.0f}), {0.4f, 0.55f});
  }
}

TEST(GeometryScreen, ExtrapolatesBeyondTheRectangle) {
  const Item item = picture(kOffCentre);
  const Rect screen{{0.0f, 0.0f}, {100.0f, 100.0f}};
  const Vec2 beyond = screen_to_picture_uv(item, screen, {150.0f, -50.0f});
  EXPECT_NEAR(beyond.x, 1.0f, 1e-6f);    // 0.1 + 1.5 * 0.6
  EXPECT_NEAR(beyond.y, -0.15f, 1e-6f);  // 0.2 - 0.5 * 0.7
}

TEST(GeometryScreen, ZeroWidthRectangleStaysFinite) {
  const Item item = picture(kOffCentre, 1);
  const Rect flat{{50.0f, 20.0f}, {50.0f, 120.0f}};
  expect_finite(screen_to_picture_uv(item, flat, {50.0f, 70.0f}));
  expect_finite(screen_to_picture_uv(item, flat, {51.0f, 70.0f}));
  const Rect point{{5.0f, 5.0f}, {5.0f, 5.0f}};
  // With no extent to divide by, the point counts as the rectangle's top left, where one clockwise
  // turn shows crop corner 3.
  EXPECT_EQ(screen_to_picture_uv(item, point, {5.0f, 5.0f}), crop_corner(kOffCentre, 3));
}

TEST(GeometryScreen, TakesAReversedCropAsStored) {
  const Item item = picture({0.75f, 1.0f, 0.25f, 0.0f});
  const Rect screen{{0.0f, 0.0f}, {10.0f, 10.0f}};
  // Unlike the item mappings, this one does not order the crop first: the top left gives crop[0]
  // and crop[1] as stored. The two agree when the crop is ordered.
  EXPECT_EQ(screen_to_picture_uv(item, screen, {0.0f, 0.0f}), (Vec2{0.75f, 1.0f}));
  EXPECT_EQ(screen_to_picture_uv(item, screen, {10.0f, 10.0f}), (Vec2{0.25f, 0.0f}));
}

TEST(GeometryMark, MapsEveryPointAndKeepsShapeAndColour) {
  const Item item = picture({0.25f, 0.0f, 0.75f, 1.0f}, 0, false);
  Mark mark;
  mark.shape = MarkShape::Arrow;
  mark.color = 4;

  const Mark empty = mark_to_item_space(item, mark);
  EXPECT_EQ(empty.shape, MarkShape::Arrow);
  EXPECT_EQ(empty.color, 4);
  EXPECT_TRUE(empty.points.empty());

  mark.points = {{0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 0.25f}};
  const Mark mapped = mark_to_item_space(item, mark);
  EXPECT_EQ(mapped.shape, MarkShape::Arrow);
  EXPECT_EQ(mapped.color, 4);
  // x maps to (x - 0.25) / 0.5, so 1 becomes 1.5. Points outside the crop are kept, so the mapped
  // mark can reach past the item.
  const std::vector<Vec2> expected{{0.5f, 0.5f}, {-0.5f, 0.0f}, {1.5f, 0.25f}};
  EXPECT_EQ(mapped.points, expected);
}

const Rect kClipRect{{0.0f, 0.0f}, {10.0f, 10.0f}};

TEST(GeometryClip, EmptyAndWhollyInsidePolygonsPassUnchanged) {
  EXPECT_TRUE(clip_polygon_to_rect({}, kClipRect).empty());
  // A polygon that needs no cut keeps its vertices, their order and its starting point.
  const std::vector<Vec2> inside{{1, 1}, {9, 2}, {5, 9}};
  EXPECT_EQ(clip_polygon_to_rect(inside, kClipRect), inside);
  // Points on the edges count as inside.
  const std::vector<Vec2> on_edges{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(clip_polygon_to_rect(on_edges, kClipRect), on_edges);
}

TEST(GeometryClip, PolygonBeyondAnyEdgeIsEmpty) {
  // The triangle spans 2 to 8, so a shift of 20 puts it wholly past one edge of the 10 by 10
  // rectangle.
  const Vec2 shifts[] = {{-20, 0}, {20, 0}, {0, -20}, {0, 20}};
  for (const Vec2 shift : shifts) {
    const std::vector<Vec2> beyond{Vec2{2, 2} + shift, Vec2{8, 2} + shift, Vec2{5, 8} + shift};
    EXPECT_TRUE(clip_polygon_to_rect(beyond, kClipRect).empty()) << shift.x << "," << shift.y;
  }
}

TEST(GeometryClip, SquareAroundTheRectangleComesBackAsItsCorners) {
  const Rect rect{{10.0f, 20.0f}, {30.0f, 60.0f}};
  const std::vector<Vec2> square{{0, 0}, {40, 0}, {40, 80}, {0, 80}};
  // The winding is kept but the starting vertex is not: the input begins at its top left, the
  // result at the bottom left.
  const std::vector<Vec2> expected{{10, 60}, {10, 20}, {30, 20}, {30, 60}};
  EXPECT_EQ(clip_polygon_to_rect(square, rect), expected);
}

TEST(GeometryClip, CutsEdgesAtTheirCrossings) {
  const std::vector<Vec2> clipped = clip_polygon_to_rect({{2, 2}, {14, 2}, {2, 8}}, kClipRect);
  // (14, 2) is replaced by two crossings with x = 10: (10, 2) on the edge from (2, 2), and (10, 4)
  // a third of the way to (2, 8).
  const std::vector<Vec2> expected{{2, 2}, {10, 2}, {10, 4}, {2, 8}};
  ASSERT_EQ(clipped.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    expect_near(clipped[i], expected[i]);
}

TEST(GeometryClip, VertexOnTheEdgeNextToOneBeyondComesOutTwice) {
  // (10, 5) lies on x = max.x and is followed by (15, 5) beyond it.
  const std::vector<Vec2> clipped = clip_polygon_to_rect({{2, 2}, {10, 5}, {15, 5}, {2, 8}}, kClipRect);
  ASSERT_GE(clipped.size(), 3u);
  // The vertex counts as inside and is kept, and the edge leaving it crosses the border at the
  // same point, which is added again. Code that uses the result has to cope with such an edge of
  // zero length.
  EXPECT_EQ(clipped[1], (Vec2{10, 5}));
  EXPECT_EQ(clipped[2], (Vec2{10, 5}));
}

}  // namespace
}  // namespace qv
