/*
 * Tests the board's right-click menu on two levels: the rows built from a plain MenuFacts value,
 * and the path from a mouse press through a frame to the open popup and the command that is run.
 * The row tests need no app, since context_menu_rows works from the facts alone. The fixture tests
 * read or set a.editing.context_menu, which pairs the optional id of the clicked item with the
 * click point. Commands that act at a point take it from there, so it has to be set before
 * run_menu_command.
 */
#include "app/editing/context_menu.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

#include "app/shell/app.h"
#include "support/app_frames.h"
#include "support/items.h"
#include "support/test_app.h"

namespace qv {
namespace {

using testing::make_item;
using enum MenuCommand;

// Outside a frame the toolkit knows popups only as "any".
bool a_popup_is_open() {
  return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

// Keeps the separators, so comparing the result checks the grouping of the rows as well as their
// order.
std::vector<MenuCommand> commands_of(const std::vector<MenuRow>& rows) {
  std::vector<MenuCommand> commands;
  for (const MenuRow& row : rows)
    commands.push_back(row.command);
  return commands;
}

// Leaves the separators out, so the first and last labels can be compared whatever the grouping.
// The result holds views, so the label text has to outlive the rows: ItemMenus passes a temporary
// vector.
std::vector<std::string_view> labels_of(const std::vector<MenuRow>& rows) {
  std::vector<std::string_view> labels;
  for (const MenuRow& row : rows)
    if (row.command != Separator) labels.push_back(row.label);
  return labels;
}

TEST(ContextMenuRows, TheBoardMenu) {
  MenuFacts facts;
  // Default facts mean no item under the click and nothing on the board, which is why Export is
  // missing here.
  const std::vector<MenuCommand> empty_board{
      Paste,           Snip,     AddNote,         AddLink,   AddImageSlot, Separator,  FitView, Zoom100,
      ColorBlindCheck, Surprise, GesturePractice, Separator, Boards,       SaveAsFile, Help};
  EXPECT_EQ(commands_of(context_menu_rows(facts)), empty_board);
  facts.board_has_items = true;
  const auto rows = context_menu_rows(facts);
  // Once the board has items, Export turns up one row before the end, and Paste still comes first.
  EXPECT_EQ(rows[rows.size() - 2], (MenuRow{Export, "Export PNG or PDF…", "Ctrl+E"}));
  EXPECT_EQ(rows.front(), (MenuRow{Paste, "Paste", "Ctrl+V"}));
}

TEST(ContextMenuRows, ItemMenus) {
  struct Case {
    const char* name;
    MenuFacts facts;
    std::vector<std::string_view> starts;
    std::vector<std::string_view> tail;
  };
  // This initialiser is positional and so depends on the order in which MenuFacts declares its
  // fields. The other cases copy it and change fields by name.
  MenuFacts one{MenuTarget::Image, true, false, 1, true, true, false};
  MenuFacts pair = one;
  pair.two_pictures = true;
  pair.selected = 2;
  MenuFacts grouped = one;
  grouped.target = MenuTarget::OpenCard;
  grouped.any_grouped = true;
  // With nothing left to lock or pin, the same two rows turn into Unlock and Unpin from the
  // screen.
  grouped.any_unlocked = false;
  grouped.any_unpinned = false;
  MenuFacts drawing = one;
  drawing.target = MenuTarget::OtherCard;
  // Group is expected with two or three items selected and not with one, as the cases for one
  // picture and a frame show.
  drawing.selected = 3;
  MenuFacts frame = one;
  frame.target = MenuTarget::TextCard;
  const Case cases[] = {
      {"one picture",
       one,
       {"Focus view", "Copy", "Duplicate", "Crop"},
       {"Lock", "Pin to the screen", "Delete"}},
      {"two pictures", pair, {"Compare side by side"}, {"Lock", "Pin to the screen", "Group", "Delete"}},
      {"a grouped file",
       grouped,
       {"Open", "Copy", "Duplicate"},
       {"Unlock", "Unpin from the screen", "Ungroup", "Delete"}},
      {"a drawing among three",
       drawing,
       {"Copy", "Duplicate"},
       {"Lock", "Pin to the screen", "Group", "Delete"}},
      {"a frame", frame, {"Edit text", "Copy"}, {"Lock", "Pin to the screen", "Delete"}},
  };
  for (const Case& c : cases) {
    const auto labels = labels_of(context_menu_rows(c.facts));
    // The comparisons below read as many labels as starts and tail hold, so a shorter list has to
    // stop the test before they run past its end.
    ASSERT_GE(labels.size(), c.starts.size() + c.tail.size()) << c.name;
    EXPECT_TRUE(std::equal(c.starts.begin(), c.starts.end(), labels.begin())) << c.name;
    // Walks backwards from the last label, so Delete is compared first and the rows in the middle
    // are left unchecked.
    EXPECT_TRUE(std::equal(c.tail.rbegin(), c.tail.rend(), labels.rbegin())) << c.name;
  }
  const auto picture_rows = context_menu_rows(one);
  const auto caption = std::find_if(picture_rows.begin(), picture_rows.end(),
                                    [](const MenuRow& row) { return row.command == Caption; });
  ASSERT_NE(caption, picture_rows.end());
  EXPECT_TRUE(caption->translate_hint);
  EXPECT_EQ(labels_of(picture_rows).size(), 17u);
}

struct ContextMenu : ::testing::Test, testing::AppFrames {
  // Puts the item straight on the board. The id comes from next_id, so it cannot clash with an
  // item the app adds later.
  std::uint64_t add(Kind kind, Vec2 pos, std::optional<std::uint64_t> group = std::nullopt) {
    Item item = make_item(a.board.next_id++, std::move(kind), pos);
    item.group = group;
    a.board.items.push_back(item);
    return item.id;
  }
  // Sends press and release of the secondary button in a single frame, with the pointer already at
  // the release point.
  void right_click(Vec2 at, Vec2 release) {
    FrameInput input;
    input.pointer = release;
    input.pointer_inside = true;
    input.buttons = {{1, true, 1, at}, {1, false, 1, release}};
    frame("", {}, input);
  }
};

TEST_F(ContextMenu, ASecondaryClickSelectsTheGroupAndOpensTheMenu) {
  const std::uint64_t first = add(Kind::Image{}, {100, 100}, 7);
  const std::uint64_t second = add(Kind::Note{"n", 0}, {300, 100}, 7);
  const std::uint64_t other = add(Kind::Image{}, {600, 100});
  // Between press and release the pointer moves 3 across and 4 down, a distance of 5, and that
  // still counts as a click. Only the first item lies under it; the second is selected because it
  // shares group 7.
  right_click({150, 150}, {153, 154});
  EXPECT_EQ(a.editing.selection, (IdSet{first, second}));
  ASSERT_TRUE(a.editing.context_menu);
  EXPECT_EQ(a.editing.context_menu->first, first);
  EXPECT_TRUE(a_popup_is_open());
  frame();  // shown again while the toolkit keeps it open

  // On a selected item inside a larger selection the selection stays; Delete removes all.
  a.editing.selection = {first, second, other};
  right_click({650, 150}, {650, 150});
  EXPECT_EQ(a.editing.selection.size(), 3u);
  run_menu_command(a, Rect{{0, 0}, {1280, 800}}, Delete);
  EXPECT_TRUE(a.board.items.empty());

  // Empty space leaves the selection as it was.
  const std::uint64_t kept = add(Kind::Image{}, {100, 100});
  a.editing.selection = {kept};
  right_click({900, 600}, {900, 600});
  EXPECT_EQ(a.editing.selection, (IdSet{kept}));
  EXPECT_EQ(a.editing.context_menu->first, std::nullopt);
  // A stored click without an item id is what yields the facts for the board's own menu.
  EXPECT_EQ(context_menu_facts(a, a.editing.context_menu->first).target, MenuTarget::Board);
}

TEST_F(ContextMenu, ARightDragPansAndOpensNothing) {
  FrameInput press;
  press.pointer = {500, 500};
  press.pointer_inside = true;
  press.buttons = {{1, true, 1, {500, 500}}};
  // The button is held over from one frame to the next here, unlike in right_click, and the
  // pointer then travels 20 units.
  press.buttons_down[1] = true;
  frame("", {}, press);
  FrameInput release;
  release.pointer = {520, 500};
  release.pointer_inside = true;
  release.pointer_delta = {20, 0};
  release.buttons = {{1, false, 1, {520, 500}}};
  frame("", {}, release);
  EXPECT_FALSE(a.editing.context_menu);
  EXPECT_FALSE(a_popup_is_open());
}

TEST_F(ContextMenu, EntriesActAtTheClickedPoint) {
  const Rect canvas{{0, 0}, {1280, 800}};
  // Sets up the state a click on empty space leaves behind, without running a frame.
  a.editing.context_menu = std::pair(std::optional<std::uint64_t>(), Vec2{300, 200});
  run_menu_command(a, canvas, AddNote);
  ASSERT_EQ(a.board.items.size(), 1u);
  EXPECT_EQ(a.board.items[0].pos.x, 300.0f);
  a.commit_text_edit();
  a.board.view.zoom = 0.5f;
  run_menu_command(a, canvas, Zoom100);
  // No frame runs between the command and this check, so the zoom is still at its starting value.
  EXPECT_EQ(a.board.view.zoom, 0.5f) << "glides there";
  // The board holds a note by now but no picture, so the command answers with a hint.
  run_menu_command(a, canvas, Surprise);
  EXPECT_EQ(testing::hint_text(a), "Add some images first, then press S for a surprise");
}

}  // namespace
}  // namespace qv
