/*
 * Checks what the canvas draws around items by painting into a RecordingPainter and reading the
 * recorded shapes and texts back by type. No pixels are compared: the tests pin down rectangles,
 * colours, counts and wording. Badge collection and group rectangles are also tested as plain
 * functions, apart from any painting.
 */
#include "app/canvas/decorations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n/i18n.h"
#include "ui/recording_painter.h"

namespace qv {
namespace {

using namespace paint_record;

// The outline lies 2 points outside the item: 10 − 2 = 8 and 110 + 2 = 112. The handle is a
// 12-point square centred on the lower right corner (110, 90), so it spans 104 to 116 and 84 to
// 96. A locked item keeps both strokes and loses only the handle.
TEST(SelectionOutline, HandleOnlyOnUnlockedItems) {
  for (const bool unlocked : {true, false}) {
    RecordingPainter painter;
    paint_selection_outline(painter, {{10, 10}, {110, 90}}, unlocked);
    const auto strokes = painter.all<StrokeRect>();
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].rect, (Rect{{8, 8}, {112, 92}}));
    EXPECT_EQ(strokes[0].color, BLACK);
    EXPECT_EQ(strokes[1].color, ACCENT);
    const auto handles = painter.all<FillRect>();
    ASSERT_EQ(handles.size(), unlocked ? 1u : 0u);
    if (unlocked) {
      EXPECT_EQ(handles[0].rect, (Rect{{104, 84}, {116, 96}}));
    }
  }
}

// Badges fill places from the right without gaps, so a pin alone takes the lock's place. The first
// centre is 200 − 13 = 187 and the second 187 − 24 = 163. The shorter side decides whether there
// are any: 36 is enough, while 35 × 200 gets none despite its height.
TEST(Badges, PlacesAndTheSmallestSide) {
  EXPECT_EQ(collect_badges({{true, BadgeKind::Lock}, {true, BadgeKind::Pin}}),
            (std::vector<BadgeKind>{BadgeKind::Lock, BadgeKind::Pin}));
  EXPECT_EQ(collect_badges({{false, BadgeKind::Lock}, {true, BadgeKind::Pin}}),
            (std::vector<BadgeKind>{BadgeKind::Pin}));
  const struct {
    Rect rect;
    bool locked, pinned;
    std::vector<Vec2> discs;
  } cases[] = {
      {{{0, 0}, {200, 100}},
       true,
       true,
       {{187, 13}, {163, 13}}},  // lock at 13 from the right, pin 24 further
      {{{0, 0}, {200, 100}}, false, true, {{187, 13}}},
      {{{0, 0}, {36, 36}}, true, false, {{23, 13}}},
      {{{0, 0}, {35, 200}}, true, true, {}},  // 35 wide: none
      {{{0, 0}, {200, 100}}, false, false, {}},
  };
  for (const auto& c : cases) {
    RecordingPainter painter;
    paint_badges(painter, c.rect, c.locked, c.pinned);
    std::vector<Vec2> discs;
    // Only circles of radius 10 count as badge discs, so other circles in the symbols would not
    // disturb the count.
    for (const auto& disc : painter.all<FillCircle>())
      if (disc.radius == 10.0f) {
        discs.push_back(disc.center);
        EXPECT_EQ(disc.color, (PremulColor{0, 0, 0, 170}));
      }
    EXPECT_EQ(discs, c.discs);
    EXPECT_TRUE(painter.texts().empty()) << "badges are drawn, not written";
  }
}

// In the second case the first chip is 12 + 10 × 5.75 = 69.5 wide and the next 12 + 16 × 5.75 =
// 104, so the row would end at 69.5 + 4 + 104 = 177.5, past 160. At 400 wide all three fit, ending
// at 199.25. A line break in a tag is drawn as a space.
TEST(TagChips, OneRowUpToTheLimit) {
  // Chips are 6 + 5.75 per letter + 6 wide (11.5 at half width), 4 apart.
  const struct {
    Rect rect;
    std::vector<std::string> tags;
    std::vector<std::string> drawn;
  } cases[] = {
      {{{0, 0}, {100, 100}}, {"sky", "tree"}, {"sky", "tree"}},
      // Under a picture 100 wide the row reaches left + 160; the long tag does not fit and
      // the short one after it is dropped too.
      {{{0, 0}, {100, 100}}, {"abcdefghij", "abcdefghijklmnop", "a"}, {"abcdefghij"}},
      {{{0, 0}, {400, 100}},
       {"abcdefghij", "abcdefghijklmnop", "a"},
       {"abcdefghij", "abcdefghijklmnop", "a"}},
      {{{0, 0}, {100, 100}}, {"two\nlines"}, {"two lines"}},
  };
  for (const auto& c : cases) {
    RecordingPainter painter;
    paint_tag_chips(painter, c.rect, c.tags);
    EXPECT_EQ(painter.texts(), c.drawn);
    const auto chips = painter.all<FillRect>();
    ASSERT_EQ(chips.size(), c.drawn.size());
    // The row starts 6 points below the item's lower edge at 100, flush with its left side.
    EXPECT_EQ(chips[0].rect.min, (Vec2{0, 106}));
    EXPECT_EQ(chips[0].color, PremulColor::opaque(58, 62, 72));
    EXPECT_EQ(chips[0].radius, 8.0f);
  }
}

// Selecting 1, 2 and 6 gives one rectangle: item 3 shares group 5 but is not selected, so it does
// not stretch the box down to 110, and item 6 has no group. A single selected member is enough for
// a rectangle of its own.
TEST(GroupOutlines, UnionOfTheSelectedMembersOnly) {
  const auto member = [](std::uint64_t id, std::optional<std::uint64_t> group, Vec2 pos) {
    Item item;
    item.id = id;
    item.group = group;
    item.pos = pos;
    item.size = {10, 10};
    return item;
  };
  const std::vector<Item> items{member(1, 5, {0, 0}), member(2, 5, {100, 0}), member(3, 5, {0, 100}),
                                member(4, 9, {50, 50}), member(6, std::nullopt, {300, 300})};
  const auto rect_of = [](const Item& item) { return Rect::from_min_size(item.pos, item.size); };
  EXPECT_TRUE(selected_group_rects(items, {}, rect_of).empty());
  EXPECT_EQ(selected_group_rects(items, {1, 2, 6}, rect_of), (std::vector<Rect>{{{0, 0}, {110, 10}}}));
  EXPECT_EQ(selected_group_rects(items, {3, 4}, rect_of),
            (std::vector<Rect>{{{0, 100}, {10, 110}}, {{50, 50}, {60, 60}}}));

  RecordingPainter painter;
  paint_group_outline(painter, {{0, 0}, {110, 10}});
  const auto dashed = painter.all<DashedPath>();
  ASSERT_EQ(dashed.size(), 1u);
  // The path runs 8 points outside the rectangle, and its first point is repeated at the end to
  // close it.
  EXPECT_EQ(dashed[0].points, (std::vector<Vec2>{{-8, -8}, {118, -8}, {118, 18}, {-8, 18}, {-8, -8}}));
  EXPECT_EQ(dashed[0].dash, 7.0f);
  EXPECT_EQ(dashed[0].gap, 5.0f);
  EXPECT_EQ(dashed[0].width, 1.5f);
}

// The label is trimmed before it is tested, so one of spaces only gets the general wording, and a
// line break inside it becomes a space.
TEST(DropHint, PillAboveTheSlotWithItsLabel) {
  const struct {
    std::string label;
    std::string text;
  } cases[] = {
      {"  Hero shot ", "Drop to fill “Hero shot”"},
      {"   ", "Drop to fill this slot"},
      {"", "Drop to fill this slot"},
      {"a\nb", "Drop to fill “a b”"},
  };
  for (const auto& c : cases) {
    RecordingPainter painter;
    const Rect slot{{100, 100}, {300, 200}};
    paint_drop_hint(painter, slot, c.label);
    ASSERT_EQ(painter.texts(), std::vector<std::string>{c.text});
    const auto ring = painter.all<StrokeRect>();
    ASSERT_EQ(ring.size(), 1u);
    // The ring lies 3 points outside the slot. The text starts at 100 − 12 − 13 = 75 and the pill
    // 5 higher at 70, centred on the slot at (100 + 300) / 2 = 200.
    EXPECT_EQ(ring[0].rect, (Rect{{97, 97}, {303, 203}}));
    EXPECT_EQ(ring[0].width, 3.0f);
    const Text text = painter.all<Text>()[0];
    EXPECT_FLOAT_EQ(text.top_left.y, 100.0f - 12.0f - 13.0f);
    const FillRect pill = painter.all<FillRect>()[0];
    EXPECT_FLOAT_EQ(pill.rect.min.y, text.top_left.y - 5.0f);
    EXPECT_FLOAT_EQ(pill.rect.center().x, 200.0f);
  }
}

// The two corners arrive in drag order and have to be sorted; taken as they come, a drag up and to
// the left would give a rectangle whose minimum lies beyond its maximum.
TEST(DragBox, TheSameRectWhicheverWayItIsDragged) {
  RecordingPainter down_right;
  RecordingPainter up_left;
  paint_drag_box(down_right, {10, 20}, {50, 80});
  paint_drag_box(up_left, {50, 80}, {10, 20});
  EXPECT_EQ(down_right.all<FillRect>()[0].rect, (Rect{{10, 20}, {50, 80}}));
  EXPECT_EQ(up_left.all<FillRect>()[0].rect, down_right.all<FillRect>()[0].rect);
}

}  // namespace
}  // namespace qv
