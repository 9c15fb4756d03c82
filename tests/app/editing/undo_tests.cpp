/*
 * Drives the undo history, the change stamp and the selection helpers against a test app, with no
 * window drawn. An edit is a snapshot of the item list, then the change, then a stamp. Undo and
 * redo swap whole lists between two stacks that together stay within 200 snapshots, and both prune
 * the selection to ids still on the board. The later tests need no app: they call the selection
 * functions on a plain list of items, where pressing or boxing one member of a group takes the
 * whole group.
 */
#include "app/editing/undo.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/shell/app.h"
#include "support/test_app.h"

namespace qv {
namespace {

// The id also sets the place: id 3 stands at x = 30. Tests that compare positions or bounds rely
// on this.
Item item_with(std::uint64_t id, std::optional<std::uint64_t> group = std::nullopt) {
  Item item;
  item.id = id;
  item.group = group;
  item.pos = {static_cast<float>(id) * 10, 0};
  item.size = {10, 10};
  return item;
}

// Keeps the list's order, so a comparison also catches items that came back in the wrong order.
std::vector<std::uint64_t> ids_of(const std::vector<Item>& items) {
  std::vector<std::uint64_t> ids;
  for (const Item& item : items)
    ids.push_back(item.id);
  return ids;
}

struct Undo : ::testing::Test {
  testing::TestApp t;
  // Must stay below t: members are initialised in the order they are declared, and this reference
  // is taken from t.
  App& app = *t.app;

  // One user action: a snapshot, then a change of the items.
  void add_item(std::uint64_t id) {
    // The snapshot has to come before the change, or undo would bring back the list that already
    // holds the new item.
    push_undo(app);
    app.board.items.push_back(item_with(id));
    stamp_change(app);
  }
};

TEST_F(Undo, PushCopiesTheListAndEmptiesRedo) {
  app.board.items = {item_with(1)};
  // One empty snapshot waits in redo, so that its removal by the push can be seen.
  app.editing.redo = {{}};
  push_undo(app);
  ASSERT_EQ(app.editing.undo.size(), 1u);
  EXPECT_TRUE(app.editing.redo.empty());
  app.board.items[0].tags.push_back("later");  // later changes never reach the snapshot
  EXPECT_TRUE(app.editing.undo[0][0].tags.empty());
}

TEST_F(Undo, AtMost200SnapshotsAndTheFirstEditIsGone) {
  // The 201 pushes save the lists of 0 to 200 items. The limit drops the first, the empty list, so
  // undoing everything ends at item 1.
  for (std::uint64_t id = 1; id <= 201; ++id)
    add_item(id);
  EXPECT_EQ(app.editing.undo.size(), 200u);
  while (undo_edit(app)) {
  }
  // The oldest snapshot left is the list after the first edit: that edit cannot be undone.
  EXPECT_EQ(ids_of(app.board.items), (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(app.editing.redo.size(), 200u);
}

TEST_F(Undo, UndoThenANewEditEmptiesRedo) {
  add_item(1);
  add_item(2);
  ASSERT_TRUE(undo_edit(app));
  EXPECT_EQ(app.editing.redo.size(), 1u);
  // Undo left item 1 on the board and the list with 1 and 2 in redo. Adding 3 starts another line
  // of edits, so 2 can't come back.
  add_item(3);
  EXPECT_TRUE(app.editing.redo.empty());
  EXPECT_FALSE(redo_edit(app));
  EXPECT_EQ(ids_of(app.board.items), (std::vector<std::uint64_t>{1, 3}));
}

TEST_F(Undo, UndoAndRedoInTurnBringBackTheSameLists) {
  // Fills the undo stack to its limit. Each undo or redo then moves one snapshot across, 200 + 0
  // to 199 + 1 and back, so the sum must not grow.
  for (std::uint64_t id = 1; id <= 200; ++id)
    add_item(id);
  const std::vector<Item> after = app.board.items;
  ASSERT_TRUE(undo_edit(app));
  const std::vector<Item> before = app.board.items;
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(redo_edit(app));
    EXPECT_TRUE(same_items(app.board.items, after));
    EXPECT_LE(app.editing.undo.size() + app.editing.redo.size(), 200u);
    ASSERT_TRUE(undo_edit(app));
    EXPECT_TRUE(same_items(app.board.items, before));
    EXPECT_LE(app.editing.undo.size() + app.editing.redo.size(), 200u);
  }
}

TEST_F(Undo, NothingToTakeBackChangesAndStampsNothing) {
  app.board.items = {item_with(1)};
  EXPECT_FALSE(undo_edit(app));
  EXPECT_FALSE(redo_edit(app));
  EXPECT_EQ(app.dirty_since, std::nullopt);
  EXPECT_EQ(ids_of(app.board.items), (std::vector<std::uint64_t>{1}));

  add_item(2);
  // Clears the stamp left by add_item, because an earlier stamp would be kept and hide the one
  // undo makes at 77.
  app.dirty_since.reset();
  t.clock.time = 77.0;
  ASSERT_TRUE(undo_edit(app));
  EXPECT_EQ(app.dirty_since, 77.0);
  app.dirty_since.reset();
  ASSERT_TRUE(redo_edit(app));
  EXPECT_EQ(app.dirty_since, 77.0);
}

TEST_F(Undo, UndoingAnAdditionDropsItsIdsFromTheSelectionAndRedoLeavesThemUnselected) {
  app.board.items = {item_with(1)};
  push_undo(app);
  app.board.items.push_back(item_with(2));
  app.board.items.push_back(item_with(3));
  // Selects the old item and both new ones. Undo removes 2 and 3 from the board and so from the
  // selection. The selection isn't part of a snapshot, so redo returns the items but not their
  // selected state.
  app.editing.selection = {1, 2, 3};
  ASSERT_TRUE(undo_edit(app));
  EXPECT_EQ(app.editing.selection, (IdSet{1}));
  ASSERT_TRUE(redo_edit(app));
  EXPECT_EQ(app.editing.selection, (IdSet{1}));
  EXPECT_EQ(ids_of(app.board.items), (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST_F(Undo, TheCameraAndNextIdStayWhereTheyAre) {
  app.board.next_id = 5;
  push_undo(app);
  // The new item takes id 5 and the counter moves to 6. Undo removes the item but leaves the
  // counter, so a later item doesn't get id 5 again.
  app.board.items.push_back(item_with(app.board.next_id++));
  app.board.view = View{{40, 50}, 3.0f};
  ASSERT_TRUE(undo_edit(app));
  EXPECT_TRUE(app.board.items.empty());
  EXPECT_EQ(app.board.next_id, 6u);
  EXPECT_EQ(app.board.view.offset, (Vec2{40, 50}));
  EXPECT_EQ(app.board.view.zoom, 3.0f);
}

// The mended fault: an action that turns out to change nothing keeps what can be redone.
TEST_F(Undo, ANoOpKeepsRedo) {
  add_item(1);
  add_item(2);
  ASSERT_TRUE(undo_edit(app));
  ASSERT_EQ(app.editing.redo.size(), 1u);
  // Redo must hold one snapshot here, and the undo count is noted so that each case can show
  // neither stack moved.
  const std::size_t undo_before = app.editing.undo.size();

  struct Case {
    const char* name;
    void (*change)(std::vector<Item>&);
    bool changes;
  };
  // Each change leaves a list equal by value to the one before. Item 1 already stands at x = 10,
  // and -0.0f == 0.0f holds although the bits differ, so a bytewise comparison would fail the last
  // case.
  const Case cases[] = {
      {"nothing at all", [](std::vector<Item>&) {}, false},
      {"a value set to what it was", [](std::vector<Item>& items) { items[0].pos.x = 10.0f; }, false},
      {"changed and changed back",
       [](std::vector<Item>& items) {
         items[0].caption = "x";
         items[0].caption.clear();
       },
       false},
      {"-0 for 0", [](std::vector<Item>& items) { items[0].pos.y = -0.0f; }, false},
  };
  for (const Case& c : cases) {
    Snapshot before = app.board.items;
    c.change(app.board.items);
    EXPECT_FALSE(push_undo_if_changed(app, std::move(before))) << c.name;
    EXPECT_EQ(app.editing.redo.size(), 1u) << c.name;
    EXPECT_EQ(app.editing.undo.size(), undo_before) << c.name;
  }
  ASSERT_TRUE(redo_edit(app));
  EXPECT_EQ(ids_of(app.board.items), (std::vector<std::uint64_t>{1, 2}));
}

TEST_F(Undo, ARealChangeIsPushedAndEmptiesRedo) {
  struct Case {
    const char* name;
    void (*change)(std::vector<Item>&);
  };
  const Case cases[] = {
      {"a moved item", [](std::vector<Item>& items) { items[0].pos.x += 1; }},
      {"a new tag", [](std::vector<Item>& items) { items[0].tags.push_back("sky"); }},
      {"a removed item", [](std::vector<Item>& items) { items.pop_back(); }},
      {"the order", [](std::vector<Item>& items) { std::swap(items[0], items[1]); }},
      {"a group", [](std::vector<Item>& items) { items[1].group = 4; }},
  };
  for (const Case& c : cases) {
    // Starts each case afresh, with one redo entry to lose and no undo entry, so the single
    // snapshot found afterwards comes from this case.
    app.board.items = {item_with(1), item_with(2)};
    app.editing.undo.clear();
    app.editing.redo = {{}};
    // A second copy to compare with, since before is moved into the call.
    const Snapshot original = app.board.items;
    Snapshot before = app.board.items;
    c.change(app.board.items);
    EXPECT_TRUE(push_undo_if_changed(app, std::move(before))) << c.name;
    EXPECT_TRUE(app.editing.redo.empty()) << c.name;
    ASSERT_EQ(app.editing.undo.size(), 1u) << c.name;
    EXPECT_TRUE(same_items(app.editing.undo[0], original)) << c.name;
  }
}

TEST_F(Undo, PushIfChangedKeepsTheLimit) {
  for (std::uint64_t id = 1; id <= 200; ++id)
    add_item(id);
  Snapshot before = app.board.items;
  // The history already holds 200 snapshots, so this real change makes the push drop the oldest
  // one.
  app.board.items.pop_back();
  ASSERT_TRUE(push_undo_if_changed(app, std::move(before)));
  EXPECT_EQ(app.editing.undo.size(), 200u);
}

TEST_F(Undo, StampingKeepsAnEarlierStamp) {
  t.clock.time = 10.0;
  stamp_change(app);
  // The stamp marks when the unsaved changes began, so a second change at 20 leaves it at 10.
  t.clock.time = 20.0;
  stamp_change(app);
  EXPECT_EQ(app.dirty_since, 10.0);
}

TEST_F(Undo, PruneSelectionKeepsOnlyLiveIdsAndStamps) {
  app.board.items = {item_with(1), item_with(2)};
  // Ids 3 and 4 have no item on the board and must go.
  app.editing.selection = {1, 2, 3, 4};
  t.clock.time = 5.0;
  prune_selection(app);
  EXPECT_EQ(app.editing.selection, (IdSet{1, 2}));
  EXPECT_EQ(app.dirty_since, 5.0);
}

// A board with two groups: 1, 2 and 4 in group 10, 5 in group 11, 3 alone.
std::vector<Item> grouped_board() {
  return {item_with(1, 10), item_with(2, 10), item_with(3), item_with(4, 10), item_with(5, 11)};
}

TEST(SelectionQueries, Groups) {
  const std::vector<Item> items = grouped_board();
  EXPECT_EQ(group_member_ids(items, 10), (std::vector<std::uint64_t>{1, 2, 4}));
  EXPECT_TRUE(group_member_ids(items, 99).empty());
  EXPECT_EQ(group_ids_of(items, 2), (std::vector<std::uint64_t>{1, 2, 4}));
  // An item without a group comes back as a list of itself, so callers needn't treat it apart.
  EXPECT_EQ(group_ids_of(items, 3), (std::vector<std::uint64_t>{3}));
  EXPECT_EQ(group_ids_of(items, 42), (std::vector<std::uint64_t>{42}));  // no item carries it
  EXPECT_EQ(selected_group_ids(items, {2, 3}), (IdSet{10}));
  EXPECT_EQ(selected_group_ids(items, {4, 5}), (IdSet{10, 11}));
  EXPECT_TRUE(selected_group_ids(items, {3}).empty());
}

TEST(SelectionQueries, ListsSetsAndBounds) {
  std::vector<Item> items = grouped_board();
  // Turns item 2 into a note, so the image queries below must skip it although it is selected.
  items[1].kind = Kind::Note{"n", 0};
  EXPECT_EQ(id_set_from({3, 1, 3}), (IdSet{1, 3}));
  const std::vector<Item> copies = clone_selected_items(items, {5, 1, 77});
  // Copies follow the board's order, not that of the ids asked for, and the unknown 77 is passed
  // over.
  EXPECT_EQ(ids_of(copies), (std::vector<std::uint64_t>{1, 5}));
  // These are positions in the list, not ids: items 1 and 4 sit at 0 and 3.
  EXPECT_EQ(selected_images(items, {2, 4, 1}), (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(selected_image_ids(items, {2, 4, 1}), (std::vector<std::uint64_t>{1, 4}));

  // Items stand at x = 10 × id, 10 wide and high.
  const Rect bounds = selection_bounds(items, {2, 4}, Rect{{25, 5}, {26, 6}});
  // Item 2 covers x 20 to 30 and item 4 covers 40 to 50, which gives 20 to 50 together.
  EXPECT_EQ(bounds, (Rect{{20, 0}, {50, 10}}));
  // With nothing selected there is no box to build, and the given rectangle comes back.
  EXPECT_EQ(selection_bounds(items, {}, Rect{{1, 2}, {3, 4}}), (Rect{{1, 2}, {3, 4}}));

  IdSet set{99};
  // Adds to the set rather than replacing it, so 99 stays.
  all_item_ids(set, items);
  EXPECT_EQ(set, (IdSet{1, 2, 3, 4, 5, 99}));
  IdSet more;
  extend_id_set(more, {7, 8, 7});
  EXPECT_EQ(more, (IdSet{7, 8}));
}

TEST(SelectionRules, PressesTakeGroupsAsWholes) {
  const std::vector<Item> items = grouped_board();
  struct Case {
    const char* name;
    IdSet before;
    std::uint64_t pressed;
    bool toggle;
    IdSet after;
  };
  // A plain click on a selected item changes nothing, even when a group is only partly selected:
  // {2, 3} isn't filled up with 1 and 4.
  const Case cases[] = {
      {"a click on a member selects the group", {3}, 2, false, {1, 2, 4}},
      {"a click on an item alone selects it", {1, 2, 4}, 3, false, {3}},
      {"a click on a selected item leaves the selection", {2, 3}, 3, false, {2, 3}},
      {"shift on a selected member deselects the group", {1, 2, 4, 3}, 4, true, {3}},
      {"shift on an unselected member adds the group", {3}, 1, true, {1, 2, 3, 4}},
      {"shift on an item alone toggles it", {3, 5}, 3, true, {5}},
  };
  for (const Case& c : cases) {
    IdSet selection = c.before;
    select_on_press(selection, items, c.pressed, c.toggle);
    EXPECT_EQ(selection, c.after) << c.name;
  }
}

TEST(SelectionRules, ABoxTouchingOneMemberSelectsTheGroup) {
  const std::vector<Item> items = grouped_board();
  IdSet selection{4, 3};
  complete_groups(selection, items);
  EXPECT_EQ(selection, (IdSet{1, 2, 3, 4}));
  IdSet alone{3};
  complete_groups(alone, items);
  EXPECT_EQ(alone, (IdSet{3}));
}

}  // namespace
}  // namespace qv
