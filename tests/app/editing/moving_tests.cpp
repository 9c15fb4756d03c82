/*
 * Checks how dragged items line up with their neighbours, first on the pure geometry and then
 * through scripted pointer frames on a live app. A drag notes the start positions, adds the raw
 * pointer travel to them and then corrects the result towards the nearest line in reach. On
 * release a single picture may fill the slot under it, which merges tags and crops the picture.
 * The fixtures share one app per test, and the loops over cases rebuild the board and the
 * selection themselves.
 */
#include "app/editing/moving.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/editing/adding.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "support/pointer_script.h"
#include "support/test_app.h"

namespace qv {
namespace {

using Ids = std::unordered_set<std::uint64_t>;

Item item(std::uint64_t id, Vec2 pos, Vec2 size, Kind kind = Kind::Image{}) {
  Item made = new_item(id);
  made.kind = std::move(kind);
  made.pos = pos;
  made.size = size;
  return made;
}

// Takes two corners, not a position and a size.
Rect rect(float x0, float y0, float x1, float y1) {
  return {{x0, y0}, {x1, y1}};
}

// The box has lines at 100, 150 and 200 on each axis, and each is compared with the target's two
// edges and centre. In the first case the left line at 100 is 5 from the target's right edge at
// 95, so x is corrected by -5, while the y lines are too far apart. The guide then runs at x = 95
// from y = 100 to 500, spanning both boxes.
TEST(Snapping, TheNearestLineWithinReachOnEachAxis) {
  const Rect moving = rect(100, 100, 200, 200);
  const struct {
    const char* name;
    Vec2 offset;
    std::vector<Rect> targets;
    // The whole offset to apply, raw travel included: a raw 10 puts the left line at 110, 3 short
    // of 113, so the result is 13.
    Vec2 snapped;
    // Start point and end point of each line, vertical guides before horizontal ones. The ends
    // follow the box after both corrections: with (3, 5) it covers 103 to 203 and 105 to 205.
    std::vector<SnapGuide> guides;
  } cases[] = {
      {"a left edge near a right edge meets it",
       {0, 0},
       {rect(0, 400, 95, 500)},
       {-5, 0},
       {{95, 100, 95, 500}}},
      {"8 points away is out of reach", {0, 0}, {rect(0, 400, 92, 500)}, {0, 0}, {}},
      {"7 points away is in reach", {0, 0}, {rect(0, 400, 93, 500)}, {-7, 0}, {{93, 100, 93, 500}}},
      {"the nearer of two wins",
       {0, 0},
       {rect(0, 400, 95, 500), rect(0, 600, 97, 700)},
       {-3, 0},
       {{97, 100, 97, 700}}},
      {"at equal distance the earlier target wins",
       {0, 0},
       {rect(0, 400, 95, 500), rect(105, 600, 125, 700)},
       {-5, 0},
       {{95, 100, 95, 500}}},
      // Left against 96 and centre against 154 are both 4 away: the left line is compared first.
      {"within a target the left line comes first",
       {0, 0},
       {rect(96, 400, 212, 500)},
       {-4, 0},
       {{96, 100, 96, 500}}},
      {"both axes snap on their own",
       {0, 0},
       {rect(203, 205, 300, 300)},
       {3, 5},
       {{203, 105, 203, 300}, {103, 205, 300, 205}}},
      {"a box as wide as its target shows three guides",
       {0, 0},
       {rect(102, 400, 202, 450)},
       {2, 0},
       {{102, 100, 102, 450}, {152, 100, 152, 450}, {202, 100, 202, 450}}},
      {"a line on two lines of a target gives one guide",
       {0, 0},
       {rect(95, 400, 95, 500)},
       {-5, 0},
       {{95, 100, 95, 500}}},
      {"the raw offset is where the lines start",
       {10, 0},
       {rect(0, 400, 113, 500)},
       {13, 0},
       {{113, 100, 113, 500}}},
      {"nothing to snap to", {4, 4}, {}, {4, 4}, {}},
  };
  for (const auto& c : cases) {
    // The reach of 7 is inclusive: an edge at 93 is exactly 7 from 100 and snaps, one at 92 does
    // not.
    const Snap snap = snap_offset(moving, c.offset, c.targets, 7.0f);
    EXPECT_EQ(snap.offset, c.snapped) << c.name;
    EXPECT_EQ(snap.guides, c.guides) << c.name;
  }
}

TEST(Snapping, WhoMovesAndWhatIsATarget) {
  // Items 1 to 5 are 10 wide at steps of 20. Item 6 begins exactly on the right edge of the view
  // used below, and item 7 begins 1 past it.
  std::vector<Item> items{item(1, {0, 0}, {10, 10}),   item(2, {20, 0}, {10, 10}),
                          item(3, {40, 0}, {10, 10}),  item(4, {60, 0}, {10, 10}),
                          item(5, {80, 0}, {10, 10}),  item(6, {100, 0}, {50, 10}),
                          item(7, {101, 20}, {10, 10})};
  // Locked and pinned items both stay out of the move, but the locked one remains a snap target
  // while the pinned one does not.
  items[1].locked = true;
  items[2].pinned = Rect4{0, 0, 10, 10};
  // 1 to 3 are the selection and 4 comes along with it; 2 and 3 drop out, which leaves 1 and 4.
  const StartPositions starts = move_start_positions(items, {1, 2, 3}, {4});
  EXPECT_EQ(starts, (StartPositions{{1, {0, 0}}, {4, {60, 0}}}));
  items[0].size = {30, 30};  // sizes are read now, positions at the press
  items[0].pos = {500, 500};
  EXPECT_EQ(drag_start_rects(items, starts), (std::vector<Rect>{rect(0, 0, 30, 30), rect(60, 0, 70, 10)}));
  // Not moving, not pinned, overlapping the view; touching its edge counts.
  EXPECT_EQ(snap_target_rects(items, starts, rect(0, 0, 100, 10)),
            (std::vector<Rect>{rect(20, 0, 30, 10), rect(80, 0, 90, 10), rect(100, 0, 150, 10)}));
  // Compared as a set, since the order of the ids is not part of the rule.
  const std::vector<std::uint64_t> moved = moved_item_ids(starts);
  EXPECT_EQ(Ids(moved.begin(), moved.end()), (Ids{1, 4}));
}

// The members depend on their order: the app reference needs the test app, and the pointer script
// needs both.
struct Moving : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;
  testing::PointerScript pointer{app, t.clock};

  // Looks the item up afresh on each call, because a drag may reorder or replace the list. A
  // missing id throws, so the test fails there instead of reading another item.
  const Item& at(std::uint64_t id) const {
    for (const Item& i : app.board.items)
      if (i.id == id) return i;
    throw std::runtime_error("no item " + std::to_string(id));
  }
};

TEST_F(Moving, SnapsToAnEdgeAndLetsGoPastIt) {
  app.board.items = {item(1, {0, 0}, {100, 100}), item(2, {200, 300}, {100, 100})};
  pointer.press({250, 350});
  // The raw left edge comes to 105, 5 from the other picture's right edge at 100. The steps below
  // add to the raw travel and not to the snapped position: -95, -103, -108, then -102.
  pointer.move_by({-95, 0});
  EXPECT_EQ(at(2).pos, (Vec2{100, 300}));  // the edges meet exactly
  EXPECT_EQ(app.editing.snap_guides, (std::vector<SnapGuide>{{100, 0, 100, 400}}));
  pointer.move_by({0, 0});  // resting: guides stay
  EXPECT_EQ(app.editing.snap_guides.size(), 1u);
  pointer.move_by({-8, 0});
  EXPECT_EQ(at(2).pos, (Vec2{100, 300}));  // 3 points past: still held
  pointer.move_by({-5, 0});
  EXPECT_EQ(at(2).pos, (Vec2{92, 300}));  // 8 points past: let go
  EXPECT_TRUE(app.editing.snap_guides.empty());
  // The raw edge is now at 98, 2 from the line, so it catches again from the other side.
  pointer.move_by({6, 0});
  EXPECT_EQ(app.editing.snap_guides.size(), 1u);
  pointer.release();
  EXPECT_TRUE(app.editing.snap_guides.empty());
  EXPECT_EQ(at(2).pos, (Vec2{100, 300}));
  // Five movements and a release leave one undo step.
  EXPECT_EQ(app.editing.undo.size(), 1u);
}

TEST_F(Moving, WhatSnapsAndWhatDoesNot) {
  const struct {
    const char* name;
    std::vector<Item> others;  // beside the dragged picture 2 at (200, 300)
    // The selection before the press. When it is empty, the press selects picture 2 on its own.
    Ids selection;
    bool alt;
    float zoom;
    Vec2 expected;  // of picture 2 after dragging it 95 screen points left
  } cases[] = {
      {"an edge in reach snaps", {item(1, {0, 0}, {100, 100})}, {}, false, 1, {100, 300}},
      {"alt turns snapping off", {item(1, {0, 0}, {100, 100})}, {}, true, 1, {105, 300}},
      {"items outside the view are no targets", {item(1, {0, -300}, {100, 100})}, {}, false, 1, {105, 300}},
      {"pinned items are no targets",
       {[] {
         // The same place and size as in the first case, so pinning alone accounts for the edge
         // staying at 105.
         Item pinned = item(1, {0, 0}, {100, 100});
         pinned.pinned = Rect4{0, 0, 100, 100};
         return pinned;
       }()},
       {},
       false,
       1,
       {105, 300}},
      {"moving items never snap to each other", {item(1, {0, 0}, {100, 100})}, {1, 2}, false, 1, {105, 300}},
      // At zoom 2 the reach is 3.5 board units; 95 screen points are 47.5.
      {"the reach is in screen points", {item(1, {0, 0}, {149, 100})}, {}, false, 2, {149, 300}},
      {"out of reach at zoom 2", {item(1, {0, 0}, {148, 100})}, {}, false, 2, {152.5f, 300}},
  };
  for (const auto& c : cases) {
    app.board.items = c.others;
    app.board.items.push_back(item(2, {200, 300}, {100, 100}));
    app.board.view = View{{0, 0}, c.zoom};
    // The drag of the case before left picture 2 selected, so the selection is set anew each time.
    app.editing.selection = c.selection;
    pointer.mods.alt = c.alt;
    // The press point is scaled so that it hits the middle of picture 2 at either zoom, while the
    // movement stays in screen points. At zoom 2 the left edge comes to 200 - 47.5 = 152.5: an
    // edge at 149 is 3.5 away and catches, one at 148 is 4.5 away.
    pointer.drag(Vec2{250, 350} * c.zoom, {{-95, 0}});
    EXPECT_EQ(at(2).pos, c.expected) << c.name;
  }
  pointer.mods.alt = false;
}

TEST_F(Moving, TheSelectionMovesByOneCommonCorrection) {
  app.board.items = {item(1, {0, 0}, {100, 100}), item(2, {200, 300}, {100, 100}),
                     item(3, {400, 330}, {50, 50})};
  app.editing.selection = {2, 3};
  // Raw travel puts the left edges at 105 and 305. Picture 2 finds the edge at 100, and its
  // correction of -5 applies to picture 3 as well, which keeps the distance between them.
  pointer.drag({250, 350}, {{-95, 0}});
  EXPECT_EQ(at(2).pos, (Vec2{100, 300}));
  EXPECT_EQ(at(3).pos, (Vec2{300, 330}));
}

struct SlotFilling : Moving {
  void SetUp() override {
    // The blanks around the label matter: the tag and the hint expected below have them trimmed.
    Item slot = item(10, {500, 100}, {300, 200}, Kind::Placeholder{"  Hero  "});
    slot.tags = {"pose", "warm"};
    Item picture = item(11, {100, 100}, {200, 100});
    picture.tags = {"warm"};
    // The slot at index 0 and the picture at index 1 are addressed by position in the tests below,
    // so this order has to stay.
    app.board.items = {slot, picture, item(12, {100, 400}, {100, 100})};
  }
  // Drags picture 11 from its middle until the pointer is over the slot's middle.
  void drag_picture_over_slot() { pointer.drag({200, 150}, {{250, 0}, {200, 50}}); }
};

TEST_F(SlotFilling, ASinglePictureDroppedOnASlotFillsIt) {
  drag_picture_over_slot();
  // The slot is gone and the picture has taken its index, so three items become two.
  ASSERT_EQ(app.board.items.size(), 2u);
  const Item& filled = app.board.items[0];  // in the slot's place of the paint order
  EXPECT_EQ(filled.id, 11u);
  EXPECT_EQ(filled.pos, (Vec2{500, 100}));
  EXPECT_EQ(filled.size, (Vec2{300, 200}));
  // Left, top, right and bottom as fractions of the picture. A 3:2 shape keeps 1.5 / 2 = 0.75 of
  // the width, so 0.125 goes from each side.
  EXPECT_EQ(filled.crop, (Rect4{0.125f, 0, 0.875f, 1}));  // 2:1 cut to the slot's 3:2
  // The picture's own tags come first, then the label trimmed and in lower case, then the slot's
  // tags; "warm" is on both and appears once.
  EXPECT_EQ(filled.tags, (std::vector<std::string>{"warm", "hero", "pose"}));
  EXPECT_EQ(app.editing.selection, (Ids{11}));
  EXPECT_EQ(app.canvas_state.hint->text, "Filled “Hero”");
  EXPECT_TRUE(app.dirty_since);

  ASSERT_EQ(app.editing.undo.size(), 1u);  // the move and the fill are one step
  // One undo brings back the slot and also puts the picture where it was before the drag, not
  // where it was dropped.
  ASSERT_TRUE(undo_edit(app));
  ASSERT_EQ(app.board.items.size(), 3u);
  EXPECT_TRUE(app.board.items[0].kind.is<Kind::Placeholder>());
  EXPECT_EQ(at(11).pos, (Vec2{100, 100}));
}

TEST_F(SlotFilling, WhenASlotIsNotFilled) {
  const struct {
    const char* name;
    // Runs on the rebuilt board just before the drag.
    std::function<void(App&)> arrange;
  } cases[] = {
      {"two pictures are dragged",
       [](App& a) {
         a.editing.selection = {11, 12};
       }},
      {"the slot is locked", [](App& a) { a.board.items[0].locked = true; }},
      {"the picture is locked", [](App& a) { a.board.items[1].locked = true; }},
  };
  for (const auto& c : cases) {
    // Called by hand to restore the three items for each case. It does not touch the selection,
    // which is why that is cleared separately.
    SetUp();
    app.editing.selection.clear();
    c.arrange(app);
    drag_picture_over_slot();
    EXPECT_EQ(app.board.items.size(), 3u) << c.name;
    EXPECT_TRUE(at(10).kind.is<Kind::Placeholder>()) << c.name;
  }
}

TEST_F(SlotFilling, ABlankLabelAddsNoTag) {
  // Nothing remains of this label after trimming, so no tag comes from it and the hint does
  // without a name.
  app.board.items[0].kind = Kind::Placeholder{" \t "};
  drag_picture_over_slot();
  EXPECT_EQ(app.board.items[0].tags, (std::vector<std::string>{"warm", "pose"}));
  EXPECT_EQ(app.canvas_state.hint->text, "Slot filled");
}

TEST_F(SlotFilling, TheSlotUnderADrop) {
  const Vec2 over_slot{650, 200};
  EXPECT_EQ(slot_under_drop(app, over_slot, {}), std::nullopt);  // nothing is being dropped
  // Stands for files held over the canvas; with it set, the same point now finds the slot.
  app.editing.files_over = over_slot;
  EXPECT_EQ(slot_under_drop(app, over_slot, {}), 10u);
  EXPECT_EQ(slot_under_drop(app, std::nullopt, {}), std::nullopt);
  EXPECT_EQ(slot_under_drop(app, Vec2{200, 150}, {}), std::nullopt);
  app.editing.selection = {10};
  EXPECT_EQ(slot_under_drop(app, over_slot, {}), std::nullopt);  // a selected slot takes nothing
  // Cleared so that the last part rests on the carried picture alone.
  app.editing.files_over.reset();

  // While one picture is carried over it.
  app.editing.selection.clear();
  pointer.press({200, 150});
  // From (200, 150) to (650, 200), the middle of the slot.
  pointer.move_by({450, 50});
  EXPECT_EQ(slot_under_drop(app, pointer.at, {}), 10u);
  pointer.release();
}

}  // namespace
}  // namespace qv
