/*
 * Runs the editing commands on small boards and checks everything they may touch: items,
 * selection, undo and redo stacks, hint, change time, id counter and view. Most of it is a table
 * of cases, each holding a board, a selection, a command and a function that turns the old items
 * into the expected ones. A single parameterised test sets up the app, runs the command, compares,
 * and then undoes and redoes wherever a step was made. The tests after the table cover what does
 * not fit it, such as repeated commands, return values, frame contents and languages.
 */
#include "app/editing/commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/editing/adding.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "i18n/i18n.h"
#include "support/test_app.h"

namespace qv {
namespace {

// ---------------------------------------------------------------------------------------
// Items

Item make(std::uint64_t id, Kind kind, Vec2 pos, Vec2 size) {
  Item item = new_item(id);
  item.kind = std::move(kind);
  item.pos = pos;
  item.size = size;
  return item;
}

Item picture(std::uint64_t id, Vec2 pos, Vec2 size = {50, 50}) {
  return make(id, Kind::Image{}, pos, size);
}

Item picture(std::uint64_t id) {
  // Spaces pictures 100 apart by id while they are 50 wide, so those with different ids do not
  // overlap: 1 covers x from 100 to 150 and 2 starts at 200.
  return picture(id, {static_cast<float>(id) * 100, 0});
}

Item note(std::uint64_t id, std::uint8_t color = 0) {
  return make(id, Kind::Note{"text", color}, {static_cast<float>(id) * 100, 0}, {260, 47});
}

Item frame(std::uint64_t id, Vec2 pos, Vec2 size, std::string title = "Untitled") {
  return make(id, Kind::Frame{std::move(title)}, pos, size);
}

Item locked(Item item) {
  // Takes the item by value and hands the copy back, as the helpers below do, so they can be
  // nested: pinned(locked(picture(2)), rect).
  item.locked = true;
  return item;
}

Item pinned(Item item, Rect4 rect) {
  // The rect is left, top, width and height on the screen, not on the board.
  item.pinned = rect;
  return item;
}

Item grouped(Item item, std::uint64_t group) {
  item.group = group;
  return item;
}

Item mirrored(Item item) {
  item.flip_x = true;
  return item;
}

Item gray(Item item) {
  item.grayscale = true;
  return item;
}

Item turned(Item item, std::uint8_t rotation) {
  item.rotation = rotation;
  return item;
}

// Text for a failure message. The kind is printed as the index of the variant's alternative, and
// small integers go through int because a stream would print a uint8_t as a character.
std::string describe(const std::vector<Item>& items) {
  std::ostringstream out;
  for (const Item& item : items) {
    out << "\n  #" << item.id << " kind " << item.kind.value.index() << " pos (" << item.pos.x << ", "
        << item.pos.y << ") size (" << item.size.x << ", " << item.size.y << ") turns " << int{item.rotation}
        << (item.flip_x ? " mirrored" : "") << (item.grayscale ? " gray" : "")
        << (item.locked ? " locked" : "");
    if (item.pinned) {
      const Rect4& r = *item.pinned;
      out << " pinned (" << r[0] << ", " << r[1] << ", " << r[2] << ", " << r[3] << ")";
    }
    if (item.group) out << " group " << *item.group;
    if (const auto* n = item.kind.get<Kind::Note>()) out << " colour " << int{n->color};
    if (const auto* f = item.kind.get<Kind::Frame>()) out << " title \"" << f->title << "\"";
  }
  return out.str();
}

// ---------------------------------------------------------------------------------------
// The table: (board, selection, command) -> (board, selection, undo depth, redo depth, hint)

using Items = std::vector<Item>;
using Ids = std::vector<std::uint64_t>;

// One row of the table. The constructor takes what every case needs, and the chained setters state
// how the outcome differs from a command that does nothing: same items, same selection, no hint,
// no step.
struct Case {
  std::string name;
  Items items;
  Ids selection;
  std::function<void(App&)> command;
  // Turns the items before into the items expected after; none: the items stay as they were.
  std::function<void(Items&)> change;
  Ids selection_after;
  std::size_t undo_depth = 0;  // every case starts with an empty undo stack
  std::size_t redo_depth = 1;  // and one snapshot that can be redone
  std::optional<std::string> hint;
  View view{{0, 0}, 1.0f};
  std::uint64_t next_id = 100;
  std::optional<std::uint64_t> next_id_after;  // none: as before
  bool stamped = false;                        // the change time is set

  Case(std::string case_name, Items before, Ids selected, std::function<void(App&)> run)
      : name(std::move(case_name)),
        items(std::move(before)),
        selection(selected),
        command(std::move(run)),
        selection_after(std::move(selected)) {}

  // The items change in one undo step, which empties redo and stamps the change time.
  Case& changes(std::function<void(Items&)> f) {
    change = std::move(f);
    undo_depth = 1;
    redo_depth = 0;
    stamped = true;
    return *this;
  }
  // The items change without an undo step or a stamp of their own.
  Case& reorders(std::function<void(Items&)> f) {
    change = std::move(f);
    return *this;
  }
  // Must come after changes(), which sets the flag again.
  Case& unstamped() {
    stamped = false;
    return *this;
  }
  Case& selects(Ids ids) {
    selection_after = std::move(ids);
    return *this;
  }
  Case& hints(std::string text) {
    hint = std::move(text);
    return *this;
  }
  Case& viewed(View v) {
    view = v;
    return *this;
  }
  // Items and groups draw from the same counter, so a case gives its value before the command and
  // the one expected after.
  Case& ids(std::uint64_t before, std::uint64_t after) {
    next_id = before;
    next_id_after = after;
    return *this;
  }
};

// GoogleTest finds this by its name and prints the case name in place of the raw bytes of the
// struct.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// A screen position is the board position times 2 plus (100, 50), so board (10, 20) shows at (120,
// 90).
const View ZOOM_2{{100, 50}, 2.0f};

std::function<void(App&)> rotate(int d) {
  return [d](App& app) { rotate_selection(app, d); };
}

std::function<void(App&)> flag(ImageFlag f) {
  return [f](App& app) { toggle_image_flag(app, f); };
}

// Ctrl+G with the pointer at (650, 420) on a canvas whose top-left is (10, 20).
void frame_at_pointer(App& app) {
  frame_selection(app, {10, 20}, {650, 420});
}

// Drops the result, which tells whether the order changed; BringToFrontSaysWhetherTheOrderChanged
// checks that.
void bring_to_front(App& app) {
  bring_selection_to_front(app);
}

Item note_coloured(Item item, std::uint8_t color) {
  // The item must be a note: the pointer is used without a check.
  item.kind.get<Kind::Note>()->color = color;
  return item;
}

// In every case the ids stand in board order starting at 1, so items[0] in a change function is
// the item with id 1.
std::vector<Case> cases() {
  return {
      // Grouping
      Case("GroupWithOneItemSelected", {picture(1), picture(2)}, {1}, toggle_group)
          .hints("Select 2 or more items to group"),
      Case("GroupWithNothingSelected", {picture(1), picture(2)}, {}, toggle_group)
          .hints("Select 2 or more items to group"),
      Case("GroupCountsOnlyItemsThatExist", {picture(1)}, {1, 98, 99}, toggle_group)
          .hints("Select 2 or more items to group"),
      Case("GroupThreeTakesNextId", {picture(1), picture(2), picture(3), picture(4)}, {1, 2, 4}, toggle_group)
          .changes([](Items& items) {
            // Indices 0, 1 and 3 are the items 1, 2 and 4. The group takes the value 10 from the
            // id counter, which moves on to 11.
            for (std::size_t i : {0, 1, 3})
              items[i].group = 10;
          })
          .hints("Grouped 3 items")
          .ids(10, 11),
      Case("OneGroupedItemUngroupsTheSelection", {grouped(picture(1), 5), picture(2), grouped(picture(3), 5)},
           {1, 2}, toggle_group)
          .changes([](Items& items) { items[0].group.reset(); })  // the unselected member keeps its group
          .hints("Ungrouped"),

      // A frame around the selection; its title edit stamps the change time when it ends
      Case("FrameAroundTwoItems", {picture(1, {0, 0}, {40, 50}), picture(2, {60, 10}, {40, 20}), picture(3)},
           {2, 1}, frame_at_pointer)
          .changes([](Items& items) {
            // The two pictures span (0, 0) to (100, 50). The frame leaves 24 at the left, right
            // and bottom and 58 at the top: 100 + 2 × 24 = 148 wide and 58 + 50 + 24 = 132 high.
            items.push_back(frame(100, {-24, -58}, {148, 132}));
          })
          .unstamped()
          .selects({100})
          .ids(100, 101),
      Case("FrameWithNothingSelectedStandsAtThePointer", {picture(1)}, {}, frame_at_pointer)
          .changes([](Items& items) {
            // The pointer is at (640, 400) within the canvas; less the offset (100, 50) and
            // divided by zoom 2 that is (270, 175), the frame's top-left corner.
            items.push_back(frame(100, {270, 175}, {640, 420}));
          })
          .unstamped()
          .selects({100})
          .viewed(ZOOM_2)
          .ids(100, 101),
      Case("FrameWithOnlyVanishedIdsSelectedStandsAtThePointer", {}, {7}, frame_at_pointer)
          .changes([](Items& items) {
            // At zoom 1 without an offset the canvas position is the board position: 650 - 10 and
            // 420 - 20.
            items.push_back(frame(100, {640, 400}, {640, 420}));
          })
          .unstamped()
          .selects({100})
          .ids(100, 101),

      // Select all
      Case("SelectAllTakesLockedAndPinnedItems",
           {picture(1), locked(picture(2)), pinned(picture(3), {1, 2, 3, 4})}, {9}, select_all)
          .selects({1, 2, 3}),

      // Locking
      Case("LockWithOneLockedAndOneUnlocked", {locked(picture(1)), picture(2), picture(3)}, {1, 2},
           toggle_lock)
          .changes([](Items& items) { items[1].locked = true; })
          .hints("Locked"),
      Case("LockWithAllLockedUnlocks", {locked(picture(1)), locked(picture(2))}, {1, 2}, toggle_lock)
          .changes([](Items& items) {
            // Unlocking needs every selected item to be locked; in the case above, one unlocked
            // item was enough to lock them all.
            items[0].locked = false;
            items[1].locked = false;
          })
          .hints("Unlocked"),
      Case("LockWithNothingSelected", {picture(1)}, {}, toggle_lock),
      Case("LockWithOnlyVanishedIdsSelected", {picture(1)}, {5}, toggle_lock),

      // Pinning
      Case("PinTakesTheScreenRectNowLockedToo", {locked(picture(1, {10, 20}, {30, 40})), picture(2)}, {1},
           toggle_pin)
          .changes([](Items& items) {
            // Left is 100 + 2 × 10, top is 50 + 2 × 20, and the size 30 by 40 doubles. The lock
            // does not stand in the way.
            items[0].pinned = Rect4{120, 90, 60, 80};
          })
          .hints("Pinned to the screen")
          .viewed(ZOOM_2),
      Case("PinWithSomePinnedKeepsTheirRects",
           {pinned(picture(1), {5, 6, 7, 8}), picture(2, {10, 20}, {30, 40})}, {1, 2}, toggle_pin)
          .changes([](Items& items) {
            // Item 1 keeps the rect it had; pinning it afresh would make it jump on the screen.
            items[1].pinned = Rect4{120, 90, 60, 80};
          })
          .hints("Pinned to the screen")
          .viewed(ZOOM_2),
      Case("UnpinWhenAllArePinned",
           {pinned(picture(1), {5, 6, 7, 8}), pinned(locked(picture(2)), {1, 1, 1, 1})}, {1, 2}, toggle_pin)
          .changes([](Items& items) {
            // Only the pins go: the second item stays locked, and the board positions are left as
            // they are.
            items[0].pinned.reset();
            items[1].pinned.reset();
          })
          .hints("Unpinned"),
      Case("PinWithNothingSelected", {picture(1)}, {}, toggle_pin),
      Case("PinWithOnlyVanishedIdsSelected", {picture(1)}, {4}, toggle_pin),

      // Bringing to the front: the undo step and the stamp are the caller's
      Case("BringToFrontKeepsBothOrders", {picture(1), picture(2), picture(3), picture(4)}, {3, 1},
           bring_to_front)
          .reorders([](Items& items) {
            // Items 2 and 4 keep their order, and behind them 1 and 3 keep theirs, although the
            // selection names 3 first.
            items = {items[1], items[3], items[0], items[2]};
          }),

      // Deleting
      Case("DeleteKeepsTheLockedItemSelected", {picture(1), locked(picture(2)), picture(3), picture(4)},
           {1, 2, 3}, delete_selection)
          .changes([](Items& items) {
            // Item 2 survives because it is locked and item 4 because it is not selected.
            items = {items[1], items[3]};
          })
          .selects({2})
          .hints("1 locked item(s) kept · unlock with L"),
      Case("DeleteWithOnlyLockedItemsSelected", {locked(picture(1)), locked(picture(2))}, {1, 2},
           delete_selection)
          .hints("2 locked item(s) kept · unlock with L"),
      Case("DeleteCountsOnlyLockedItemsThatExist", {locked(picture(1)), picture(2)}, {1, 98, 99},
           delete_selection)
          .hints("1 locked item(s) kept · unlock with L"),
      Case("DeleteDropsVanishedIdsFromTheSelection", {picture(1), picture(2), picture(3)}, {2, 99},
           delete_selection)
          .changes([](Items& items) {
            // Id 99 has no item, so it is neither counted in a hint nor left in the selection.
            items = {items[0], items[2]};
          })
          .selects({}),
      Case("DeleteWithNothingSelected", {picture(1)}, {}, delete_selection),

      // Turning
      Case("TurnAPictureAboutItsCentre", {picture(1, {0, 0}, {200, 100}), note(2)}, {1, 2}, rotate(+1))
          .changes([](Items& items) {
            // The centre is (100, 50) before and after. With the sides swapped to 100 by 200, the
            // corner moves to 100 - 50 and 50 - 100. The selected note stays as it is.
            items[0].pos = {50, -50};
            items[0].size = {100, 200};
            items[0].rotation = 1;
          }),
      Case("TurnAMirroredPicture", {mirrored(picture(1, {0, 0}, {200, 100}))}, {1}, rotate(+1))
          .changes([](Items& items) {
            items[0].pos = {50, -50};
            items[0].size = {100, 200};
            // The rect changes as in the case above, but the stored turn goes from 0 back to 3:
            // mirroring reverses the direction, so the stored count has to run the other way for
            // the picture to turn the same way on screen.
            items[0].rotation = 3;
          }),
      Case("TurnBack", {picture(1, {0, 0}, {200, 100})}, {1}, rotate(-1)).changes([](Items& items) {
        items[0].pos = {50, -50};
        items[0].size = {100, 200};
        // One turn back from 0 wraps round to 3.
        items[0].rotation = 3;
      }),
      // As a board file may hold it: the turns are used modulo 4.
      Case("TurnAStoredTurnOutOfRange", {turned(picture(1, {0, 0}, {10, 10}), 7)}, {1}, rotate(+1))
          .changes([](Items& items) { items[0].rotation = 0; }),
      Case("TurnWithOnlyNotesSelected", {note(1), note(2)}, {1, 2}, rotate(+1)),
      Case("TurnWithOnlyLockedOrPinnedPictures", {locked(picture(1)), pinned(picture(2), {0, 0, 50, 50})},
           {1, 2}, rotate(+1)),
      Case("TurnWithNothingSelected", {picture(1)}, {}, rotate(+1)),

      // Mirroring and black and white
      Case("MirrorWhenOneOfThreeIsMirrored", {picture(1), mirrored(picture(2)), locked(picture(3)), note(4)},
           {1, 2, 3, 4}, flag(item_flip_x_mut))
          .changes([](Items& items) {
            // One unmirrored picture is enough for all to be mirrored, so picture 2 does not flip
            // back. The locked picture takes part; the note is passed over.
            items[0].flip_x = true;
            items[2].flip_x = true;
          }),
      Case("MirrorWhenAllAreMirrored", {mirrored(picture(1)), mirrored(pinned(picture(2), {0, 0, 5, 5}))},
           {1, 2}, flag(item_flip_x_mut))
          .changes([](Items& items) {
            // With every picture mirrored the flag is cleared, on the pinned one as well, whereas
            // turning leaves pinned pictures alone.
            items[0].flip_x = false;
            items[1].flip_x = false;
          }),
      Case("MirrorWithNoPictureSelected", {picture(1), note(2)}, {2}, flag(item_flip_x_mut)),
      Case("GrayWhenOneIsGray", {gray(picture(1)), picture(2)}, {1, 2}, flag(item_grayscale_mut))
          .changes([](Items& items) { items[1].grayscale = true; }),
      Case("GrayWithNoPictureSelected", {note(1), frame(2, {0, 0}, {100, 100})}, {1, 2},
           flag(item_grayscale_mut)),
      Case("GrayWithNothingSelected", {picture(1)}, {}, flag(item_grayscale_mut)),

      // Duplicating
      Case("DuplicateTwoItems",
           {picture(1, {100, 0}, {100, 50}), locked(note(2)), picture(3, {300, 0}, {100, 50})}, {3, 1},
           duplicate_selection)
          .changes([](Items& items) {
            // The copies are made from the list as it was, apart from the one that grows.
            const Items old = items;
            // New ids are given in board order, though the selection is listed as 3, 1. Index 1 is
            // the locked note, which is not selected.
            for (auto [from, id] : {std::pair{0, 100}, std::pair{2, 101}}) {
              Item copy = old[static_cast<std::size_t>(from)];
              copy.id = static_cast<std::uint64_t>(id);
              // The selection spans x from 100 to 400, so the copies move by its width of 300 plus
              // a gap of 24 and keep their distance from each other.
              copy.pos.x += 324;
              items.push_back(copy);
            }
          })
          .selects({100, 101})
          .hints("Duplicated 2 items")
          .ids(100, 102),
      Case("DuplicateAGroupAndALoneItem",
           {grouped(picture(1, {0, 0}, {10, 10}), 7), grouped(picture(2, {20, 0}, {10, 10}), 7),
            picture(3, {40, 0}, {10, 10})},
           {1, 2, 3}, duplicate_selection)
          .changes([](Items& items) {
            const Items old = items;
            // The first copy takes 100 and then a fresh group is drawn for it. The second copy
            // joins that group without drawing another, so it gets 102.
            const std::uint64_t ids[] = {100, 102, 103};  // 101 is the new group
            for (std::size_t i = 0; i < 3; ++i) {
              Item copy = old[i];
              copy.id = ids[i];
              // The three items span 50, and 50 + 24 = 74.
              copy.pos.x += 74;
              // The lone item has no group and its copy gets none.
              if (copy.group) copy.group = 101;
              items.push_back(copy);
            }
          })
          .selects({100, 102, 103})
          .hints("Duplicated 3 items")
          .ids(100, 104),
      Case("DuplicateOneLockedItem", {locked(picture(1, {0, 0}, {10, 10}))}, {1}, duplicate_selection)
          .changes([](Items& items) {
            // A full copy, so it is locked like the original; a lock does not prevent duplicating.
            Item copy = items[0];
            copy.id = 100;
            copy.pos.x = 34;
            items.push_back(copy);
          })
          .selects({100})
          .hints("Duplicated")
          .ids(100, 101),
      Case("DuplicateAPinnedItemAtZoom2", {pinned(picture(1, {0, 0}, {10, 10}), {10, 10, 20, 20})}, {1},
           duplicate_selection)
          .changes([](Items& items) {
            Item copy = items[0];
            copy.id = 100;
            copy.pos.x = 34;
            // The board shift is 10 + 24 = 34, which is 68 on the screen at zoom 2. The pinned
            // rect moves by that much from 10 to 78 and keeps its size, so that both rects show
            // the same shift.
            copy.pinned = Rect4{10 + 2 * 34, 10, 20, 20};
            items.push_back(copy);
          })
          .selects({100})
          .hints("Duplicated")
          .viewed(ZOOM_2)
          .ids(100, 101),
      Case("DuplicateWithOnlyVanishedIdsSelected", {picture(1)}, {8}, duplicate_selection),

      // Note colours
      Case("NoteColourGoesRound", {note(1, 4), note(2, 1), picture(3), note(4, 2)}, {1, 2, 3},
           cycle_note_color)
          .changes([](Items& items) {
            // Five colours, 0 to 4, so 4 goes back to 0 while 1 goes on to 2. Note 4 is not
            // selected and keeps its colour.
            items[0] = note_coloured(items[0], 0);
            items[1] = note_coloured(items[1], 2);
          }),
      Case("NoteColourOutOfRangeWrapsIn8Bits", {note(1, 255), note(2, 7)}, {1, 2}, cycle_note_color)
          .changes([](Items& items) {
            // The addition is done in 8 bits before the remainder is taken: 255 + 1 becomes 0,
            // where 256 modulo 5 would give 1. For the other note, 7 + 1 = 8 leaves 3.
            items[0] = note_coloured(items[0], 0);
            items[1] = note_coloured(items[1], 3);
          }),
      Case("NoteColourWithNoNoteSelected", {picture(1), note(2)}, {1}, cycle_note_color),
  };
}

struct Commands : ::testing::TestWithParam<Case> {
  testing::TestApp t;
  // Bound to the app inside t, so t must be declared first.
  App& app = *t.app;
};

TEST_P(Commands, ChangeBoardSelectionStacksAndHint) {
  const Case& c = GetParam();
  app.board.items = c.items;
  app.board.view = c.view;
  app.board.next_id = c.next_id;
  app.editing.selection = id_set_from(c.selection);
  app.editing.undo.clear();
  // A snapshot that no command would produce, so that redo can be recognised as untouched at the
  // end.
  const Snapshot redone = {note(55)};
  app.editing.redo = {redone};
  app.canvas_state.hint.reset();
  // Setting up the board must not count as a change: whatever is set after the command was set by
  // the command.
  app.dirty_since.reset();

  c.command(app);

  Items expected = c.items;
  // The expected items start from the case's own copy, not from the app's board, so a mistake in
  // the command cannot leak into them.
  if (c.change) c.change(expected);
  EXPECT_TRUE(same_items(app.board.items, expected))
      << "items:" << describe(app.board.items) << "\nexpected:" << describe(expected);
  EXPECT_EQ(app.editing.selection, id_set_from(c.selection_after));
  EXPECT_EQ(app.editing.undo.size(), c.undo_depth);
  EXPECT_EQ(app.editing.redo.size(), c.redo_depth);
  // Without an expected hint, the text is read only when the check has failed, and then there is a
  // hint to read.
  if (c.hint)
    EXPECT_EQ(app.canvas_state.hint ? app.canvas_state.hint->text : "(none)", *c.hint);
  else
    EXPECT_FALSE(app.canvas_state.hint) << app.canvas_state.hint->text;
  EXPECT_EQ(app.dirty_since.has_value(), c.stamped);
  // A case that states no counter value expects it not to move, so a command that does nothing
  // must not use up an id.
  EXPECT_EQ(app.board.next_id, c.next_id_after.value_or(c.next_id));
  // None of the commands in the table may move the camera.
  EXPECT_EQ(app.board.view.offset, c.view.offset);
  EXPECT_EQ(app.board.view.zoom, c.view.zoom);

  if (c.undo_depth == 0) {
    // Nothing to take back: what could be redone still can be.
    ASSERT_EQ(app.editing.redo.size(), 1u);
    EXPECT_TRUE(same_items(app.editing.redo[0], redone));
    // Also ends the case that reorders items without a step: there is nothing on the stack to
    // undo.
    return;
  }
  // The undo step holds the items as they were, and undo and redo go between the two lists.
  ASSERT_EQ(app.editing.undo.size(), 1u);
  // Compared with the case's items, so a snapshot taken after the change instead of before would
  // be caught.
  EXPECT_TRUE(same_items(app.editing.undo[0], c.items)) << describe(app.editing.undo[0]);
  ASSERT_TRUE(undo_edit(app));
  EXPECT_TRUE(same_items(app.board.items, c.items));
  ASSERT_TRUE(redo_edit(app));
  EXPECT_TRUE(same_items(app.board.items, expected));
}

// The case names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, Commands, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

// ---------------------------------------------------------------------------------------
// Beyond the table

struct CommandsOnApp : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;
};

TEST_F(CommandsOnApp, FourTurnsBringBackTheSameRect) {
  for (bool mirror : {false, true}) {
    Item start = picture(1, {3, 4}, {200, 100});
    start.flip_x = mirror;
    app.board.items = {start};
    app.editing.selection = {1};
    for (int i = 0; i < 4; ++i)
      rotate_selection(app, +1);
    EXPECT_TRUE(same_items(app.board.items, {start})) << describe(app.board.items);
    for (int i = 0; i < 4; ++i)
      rotate_selection(app, -1);
    EXPECT_TRUE(same_items(app.board.items, {start})) << describe(app.board.items);
    // Eight turns make eight steps in each pass. The stack is not cleared in between, so the
    // second, mirrored pass ends at 16.
    EXPECT_EQ(app.editing.undo.size(), mirror ? 16u : 8u);
  }
}

TEST_F(CommandsOnApp, TurnThenTurnBackIsTheSameRectForAnySize) {
  // Empty, one-sided, huge and tiny sizes, where computing the centre could lose precision. The
  // final position is not compared, because next to 1e30 the 7 in the position vanishes in float
  // rounding; the size must come back exactly.
  for (Vec2 size : {Vec2{0, 0}, Vec2{0, 80}, Vec2{1e30f, 1}, Vec2{0.1f, 3e-30f}}) {
    Item item = picture(1, {7, -9}, size);
    const Item before = item;
    turn_item(item, +1);
    EXPECT_TRUE(std::isfinite(item.pos.x) && std::isfinite(item.pos.y));
    // The sides are swapped and not recomputed, which is why the size can be compared without a
    // tolerance.
    EXPECT_EQ(item.size, (Vec2{size.y, size.x}));
    turn_item(item, -1);
    EXPECT_EQ(item.size, before.size);
    EXPECT_EQ(item.rotation, 0);
  }
}

TEST_F(CommandsOnApp, PinThenUnpinAtAnUnchangedCameraEndsWhereItStarted) {
  app.board.view = ZOOM_2;
  const Item start = picture(1, {10, 20}, {30, 40});
  app.board.items = {start};
  app.editing.selection = {1};
  toggle_pin(app);
  ASSERT_TRUE(app.board.items[0].pinned);
  // The frames in between derive its board rect from the pinned screen rect.
  app.place_pinned_items();
  toggle_pin(app);
  EXPECT_TRUE(same_items(app.board.items, {start})) << describe(app.board.items);
  EXPECT_EQ(app.editing.undo.size(), 2u);
}

TEST_F(CommandsOnApp, BringToFrontSaysWhetherTheOrderChanged) {
  struct Order {
    const char* name;
    Ids selection;
    bool changed;
    Ids order_after;
  };
  // The order changes only if an unselected item stands behind a selected one. For the first and
  // the last that is item 2, behind item 1; the last two are already where they would be put.
  const Order cases[] = {
      {"nothing selected", {}, false, {1, 2, 3}},          {"the last item", {3}, false, {1, 2, 3}},
      {"the last two", {2, 3}, false, {1, 2, 3}},          {"only vanished ids", {9}, false, {1, 2, 3}},
      {"every item", {1, 2, 3}, false, {1, 2, 3}},         {"the first item", {1}, true, {2, 3, 1}},
      {"the first and the last", {1, 3}, true, {2, 1, 3}},
  };
  for (const Order& c : cases) {
    app.board.items = {picture(1), picture(2), picture(3)};
    app.editing.selection = id_set_from(c.selection);
    app.dirty_since.reset();
    EXPECT_EQ(bring_selection_to_front(app), c.changed) << c.name;
    Ids order;
    for (const Item& item : app.board.items)
      order.push_back(item.id);
    EXPECT_EQ(order, c.order_after) << c.name;
    // Even when the order changes, neither the change time nor the undo stack is touched, so a
    // caller that wants them has to see to it when the result is true.
    EXPECT_FALSE(app.dirty_since) << c.name;
    EXPECT_TRUE(app.editing.undo.empty()) << c.name;
  }
}

TEST_F(CommandsOnApp, AMovingFrameCarriesWhatLiesInsideIt) {
  struct Carried {
    const char* name;
    Item item;
    bool carried;
  };
  // The frame covers (0, 0) to (100, 100). Touching its edges counts as inside, but every side
  // must be within: 10 + 90.01 passes the right edge by 0.01 and is left behind.
  const Carried cases[] = {
      {"an unlocked note inside", make(2, Kind::Note{}, {10, 40}, {50, 20}), true},
      {"a picture on the edges", picture(2, {0, 0}, {100, 100}), true},
      {"a frame inside", frame(2, {20, 20}, {30, 30}), true},
      {"a locked note inside", locked(make(2, Kind::Note{}, {10, 40}, {50, 20})), false},
      {"a pinned note inside", pinned(make(2, Kind::Note{}, {10, 40}, {50, 20}), {0, 0, 5, 5}), false},
      {"a note that sticks out a little", make(2, Kind::Note{}, {10, 40}, {90.01f, 20}), false},
      {"a note above the frame", make(2, Kind::Note{}, {10, -0.5f}, {50, 20}), false},
  };
  for (const Carried& c : cases) {
    const Items items = {frame(1, {0, 0}, {100, 100}), c.item};
    // The selection is frame 1 alone, so the answer is either item 2 or nothing.
    EXPECT_EQ(frame_contents(items, {1}), c.carried ? IdSet{2} : IdSet{}) << c.name;
    // A selected item moves by itself, and without a selected frame nothing is carried.
    EXPECT_EQ(frame_contents(items, {1, 2}), IdSet{}) << c.name;
    EXPECT_EQ(frame_contents(items, {}), IdSet{}) << c.name;
  }
}

TEST_F(CommandsOnApp, LockedAndPinnedFramesCarryToo) {
  // A lock or a pin keeps an item from being carried, but does not keep a frame from carrying.
  // What counts is the board rect of frame 2, not its pinned rect. Picture 5 covers x from 150 to
  // 200, between the two frames, and belongs to neither.
  const Items items = {locked(frame(1, {0, 0}, {100, 100})),
                       pinned(frame(2, {200, 0}, {100, 100}), {0, 0, 1, 1}), picture(3, {10, 10}, {10, 10}),
                       picture(4, {210, 10}, {10, 10}), picture(5, {150, 10})};
  EXPECT_EQ(frame_contents(items, {1, 2}), (IdSet{3, 4}));
}

TEST_F(CommandsOnApp, ANewFrameHasItsTitleEditedAtOnce) {
  app.board.items = {picture(1, {0, 0}, {100, 50})};
  app.editing.selection = {1};
  app.editing.text_edit = 1;  // a caption edit in progress ends first
  const std::uint64_t id = frame_selection(app, {0, 0}, {5, 5});
  // The editor has moved from the caption of picture 1 to the title of the new frame.
  EXPECT_EQ(app.editing.text_edit, id);
  EXPECT_FALSE(app.editing.edit_before);
  EXPECT_TRUE(app.editing.editor_focus_request);
  ASSERT_EQ(app.board.items.size(), 2u);
  EXPECT_EQ(app.board.items.back().id, id);
}

TEST_F(CommandsOnApp, ANewFrameIsTitledInTheCurrentLanguage) {
  // The language is shared by all tests, so it is put back before the assertions: a failing ASSERT
  // leaves the function at once and would skip the reset.
  set_language(SPANISH);
  frame_selection(app, {0, 0}, {5, 5});
  set_language(ENGLISH);
  ASSERT_EQ(app.board.items.size(), 1u);
  const auto* title = app.board.items[0].kind.get<Kind::Frame>();
  ASSERT_TRUE(title);
  // The title is stored as text when the frame is made, so it stays Spanish after the switch to
  // English.
  EXPECT_EQ(title->title, "Sin título");
}

TEST_F(CommandsOnApp, AGroupValueIsNeverHandedOutAgain) {
  app.board.items = {picture(1), picture(2), picture(3)};
  // Grouping takes 10 as the group's value. Were undo to lower the counter again, a new item or
  // group could get a number that a redo brings back.
  app.board.next_id = 10;
  app.editing.selection = {1, 2, 3};
  toggle_group(app);
  ASSERT_TRUE(undo_edit(app));
  // next_id stays raised after the undo, so the next new item gets 11.
  EXPECT_EQ(frame_selection(app, {0, 0}, {0, 0}), 11u);
}

TEST_F(CommandsOnApp, DuplicatesNeverJoinAnOldGroup) {
  app.board.items = {grouped(picture(1), 3), grouped(picture(2), 3)};
  app.board.next_id = 10;
  // Only one of the two members is selected, yet its copy still gets a group of its own.
  app.editing.selection = {1};
  duplicate_selection(app);
  ASSERT_EQ(app.board.items.size(), 3u);
  EXPECT_EQ(app.board.items[2].id, 10u);
  // The copy takes 10 as its id and 11 as its group, leaving 12 for the next. With the old value 3
  // it would be selected and moved along with the originals.
  EXPECT_EQ(app.board.items[2].group, 11u);
  EXPECT_EQ(app.board.next_id, 12u);
}

TEST_F(CommandsOnApp, HintsAreShownInTheCurrentLanguage) {
  app.board.items = {locked(picture(1))};
  app.editing.selection = {1};
  set_language(CATALAN);
  // The hint is translated when it is set, so switching the language back afterwards leaves its
  // text alone.
  delete_selection(app);
  set_language(ENGLISH);
  ASSERT_TRUE(app.canvas_state.hint);
  EXPECT_EQ(app.canvas_state.hint->text, "1 element(s) bloquejat(s) es queden · desbloqueja amb L");
}

}  // namespace
}  // namespace qv
