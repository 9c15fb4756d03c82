/*
 * Drives the pointer through presses, moves and releases frame by frame and checks which drag
 * begins, what it changes and what it leaves when it ends. A press is matched against panels,
 * modes, tools, handles and items, and the drag it starts lives in the app until its own button
 * goes up. Clicks may change the selection and the paint order but add no undo step, whereas a
 * real movement adds one and drops the redo list. Loops over cases call reset() for the board and
 * the selection; modifiers, velocity and held keys belong to the script and are set separately.
 * The resize rule is also checked alone, without an app.
 */
#include "app/editing/pointer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "app/editing/adding.h"
#include "app/editing/keys.h"
#include "app/shell/app.h"
#include "support/pointer_script.h"
#include "support/test_app.h"

namespace qv {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Item item(std::uint64_t id, Kind kind, Vec2 pos, Vec2 size) {
  Item made = new_item(id);
  made.kind = std::move(kind);
  made.pos = pos;
  made.size = size;
  return made;
}

// 1 a picture; 2 and 3 a group; 4 a frame holding 5, with 7 sticking out of it; 6 locked.
std::vector<Item> standard_board() {
  // The order is the paint order, with the last on top. The index is the id minus 1, which the
  // group and lock lines below rely on.
  std::vector<Item> items;
  items.push_back(item(1, Kind::Image{}, {100, 100}, {200, 100}));
  items.push_back(item(2, Kind::Image{}, {400, 100}, {100, 100}));
  items.push_back(item(3, Kind::Note{"n", 0}, {400, 300}, {200, 50}));
  items.push_back(item(4, Kind::Frame{"f"}, {700, 400}, {300, 300}));
  items.push_back(item(5, Kind::Note{"inside", 0}, {750, 500}, {80, 40}));
  items.push_back(item(6, Kind::Image{}, {100, 400}, {100, 100}));
  // Covers 960 to 1020 and 650 to 710, while the frame ends at (1000, 700), so it sticks out by 20
  // and 10.
  items.push_back(item(7, Kind::Image{}, {960, 650}, {60, 60}));
  // A group is nothing but a number shared by its members; 70 is no item's id, so the two cannot
  // be confused.
  items[1].group = 70;
  items[2].group = 70;
  items[5].locked = true;
  return items;
}

using Ids = std::unordered_set<std::uint64_t>;

KeyMods with(bool shift, bool ctrl, bool alt = false) {
  KeyMods mods;
  mods.shift = shift;
  mods.ctrl = ctrl;
  mods.alt = alt;
  return mods;
}
const KeyMods kNone{};
const KeyMods kShift = with(true, false);
const KeyMods kCtrl = with(false, true);
const KeyMods kAlt = with(false, false, true);

struct Pointer : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;
  testing::PointerScript pointer{app, t.clock};

  void SetUp() override {
    app.board.items = standard_board();
    // Above the ids used here, so an item made during a test cannot collide with one placed by
    // hand.
    app.board.next_id = 100;
  }
  // Searches anew each time, since a click can raise an item and so change its index; an unknown
  // id throws.
  const Item& at(std::uint64_t id) const {
    for (const Item& i : app.board.items)
      if (i.id == id) return i;
    throw std::runtime_error("no item " + std::to_string(id));
  }
  // Restores what a case can change on the app's side. The script's position and modifiers stay as
  // they are, so a loop sets those itself.
  void reset(const Ids& selection) {
    app.board.items = standard_board();
    app.board.view = View{};
    app.editing.selection = selection;
    app.editing.undo.clear();
    app.editing.redo = {app.board.items};  // something to redo, which a click must leave
    app.dirty_since.reset();
    app.editing.link_prompt.reset();
  }
};

TEST_F(Pointer, PressesOnItemsAndClicks) {
  const struct {
    const char* name;
    Ids before;
    KeyMods mods;
    Vec2 press;
    // Steps relative to the position before; an empty list makes the gesture a click.
    std::vector<Vec2> moves;
    Ids after;
    // Redo starts with one entry: a click must leave it, and a real movement must drop it.
    std::size_t undo, redo;
    bool dirty;  // a raise changes the paint order, which is saved
  } cases[] = {
      {"click on an unselected picture selects it", {}, kNone, {150, 150}, {}, {1}, 0, 1, true},
      {"click on the topmost item changes nothing", {}, kNone, {990, 680}, {}, {7}, 0, 1, false},
      {"click on a group member selects the group", {}, kNone, {450, 150}, {}, {2, 3}, 0, 1, true},
      {"click in a larger selection leaves its group", {1, 2, 3, 6}, kNone, {150, 150}, {}, {1}, 0, 1, true},
      {"shift-click on a selected member drops its group",
       {1, 2, 3},
       kShift,
       {450, 150},
       {},
       {1},
       0,
       1,
       true},
      {"ctrl-click on an unselected item adds its group", {1}, kCtrl, {450, 150}, {}, {1, 2, 3}, 0, 1, true},
      {"a move of one point is a move", {}, kNone, {150, 150}, {{1, 0}}, {1}, 1, 0, true},
      {"shift-drag from a selected member moves the rest",
       {1, 2, 3},
       kShift,
       {450, 150},
       {{0, 9}},
       {1},
       1,
       0,
       true},
      {"click on empty canvas empties the selection", {1}, kNone, {650, 250}, {}, {}, 0, 1, false},
      {"shift-click on empty canvas keeps it", {1}, kShift, {650, 250}, {}, {1}, 0, 1, false},
      {"ctrl-click on empty canvas keeps it", {1}, kCtrl, {650, 250}, {}, {1}, 0, 1, false},
      {"a press on a frame's body is on empty canvas", {1}, kNone, {850, 600}, {}, {}, 0, 1, false},
      {"a press on a frame's title strip takes the frame", {}, kNone, {850, 410}, {}, {4}, 0, 1, true},
  };
  for (const auto& c : cases) {
    reset(c.before);
    pointer.mods = c.mods;
    pointer.drag(c.press, c.moves);
    EXPECT_EQ(app.editing.selection, c.after) << c.name;
    EXPECT_EQ(app.editing.undo.size(), c.undo) << c.name;
    EXPECT_EQ(app.editing.redo.size(), c.redo) << c.name;
    EXPECT_EQ(app.dirty_since.has_value(), c.dirty) << c.name;
    // Checked after each gesture, because a drag left open would swallow the next press.
    EXPECT_TRUE(std::holds_alternative<DragNone>(app.editing.drag)) << c.name;
    EXPECT_TRUE(app.editing.snap_guides.empty()) << c.name;
  }
  pointer.mods = kNone;
}

TEST_F(Pointer, ACtrlClickOnEmptyCanvasOpensTheLinkPromptThere) {
  const struct {
    KeyMods mods;
    Vec2 release_at;
    bool opens;
  } cases[] = {
      {kCtrl, {650, 250}, true},
      {kCtrl, {652, 252}, true},   // under 4 points away
      {kCtrl, {654, 250}, false},  // 4 points: a box
      {with(true, true), {650, 250}, false},
      {kShift, {650, 250}, false},
  };
  for (const auto& c : cases) {
    reset({1});
    // A board point is the screen point minus the offset, over the zoom: (650 - 10) / 2 = 320 and
    // (250 - 20) / 2 = 115.
    app.board.view = View{{10, 20}, 2.0f};
    pointer.mods = c.mods;
    pointer.press({650, 250});
    // (652, 252) is about 2.8 points from the press and still counts as a click. The prompt opens
    // at the press all the same, not at the release.
    pointer.move_to(c.release_at);
    pointer.release();
    ASSERT_EQ(app.editing.link_prompt.has_value(), c.opens) << c.release_at.x;
    EXPECT_EQ(app.editing.selection, (Ids{1}));
    if (c.opens) {
      EXPECT_EQ(app.editing.link_prompt->board_point, (Vec2{320, 115}));  // the press, on the board
      EXPECT_EQ(app.editing.link_prompt->screen_point, (Vec2{650, 250}));
      EXPECT_TRUE(app.editing.link_prompt->text.empty());
      EXPECT_TRUE(app.editing.link_prompt->focus);
    }
  }
}

TEST_F(Pointer, AClickWithinOneFrameActsAsOne) {
  reset({1, 2, 3});
  // Press and release arrive together, so the click has to narrow the selection without a frame in
  // between in which a drag could be seen.
  pointer.click({150, 150});
  EXPECT_EQ(app.editing.selection, (Ids{1}));
  EXPECT_TRUE(app.editing.undo.empty());
  EXPECT_EQ(app.editing.redo.size(), 1u);
}

TEST_F(Pointer, MovingItems) {
  const struct {
    const char* name;
    Ids before;
    Vec2 press;
    // Each step starts where the last one ended: (10, 5) and (20, 0) add up to (30, 5), which
    // takes picture 1 from (100, 100) to (130, 105).
    std::vector<Vec2> moves;
    std::map<std::uint64_t, Vec2> moved;  // every other item stays put
  } cases[] = {
      {"an unselected picture moves alone", {}, {150, 150}, {{10, 5}, {20, 0}}, {{1, {130, 105}}}},
      {"a group moves together", {}, {450, 150}, {{0, -30}}, {{2, {400, 70}}, {3, {400, 270}}}},
      {"the whole selection moves from any member",
       {1, 2, 3},
       {150, 150},
       {{5, 5}},
       {{1, {105, 105}}, {2, {405, 105}}, {3, {405, 305}}}},
      {"a locked item in the selection stays", {1, 6}, {150, 150}, {{10, 0}}, {{1, {110, 100}}}},
      {"a frame carries what lies wholly inside it",
       {},
       {850, 410},
       {{0, 50}},
       {{4, {700, 450}}, {5, {750, 550}}}},
      {"the press frame's own movement moves nothing", {}, {150, 150}, {}, {}},
  };
  for (const auto& c : cases) {
    reset(c.before);
    pointer.mods = kAlt;  // no snapping
    pointer.at = {0, 0};  // the press frame arrives with a movement of its own
    pointer.drag(c.press, c.moves);
    // A fresh copy as the yardstick; each item is compared, so one that moves along by mistake is
    // caught too.
    const std::vector<Item> start = standard_board();
    for (const Item& was : start) {
      const auto it = c.moved.find(was.id);
      EXPECT_EQ(at(was.id).pos, it == c.moved.end() ? was.pos : it->second) << c.name << ": item " << was.id;
    }
  }
  pointer.mods = kNone;
}

// A loaded host delivers the press with the motions after it, even with the release, in one
// frame; the drag ends where it would had every event come in a frame of its own.
TEST_F(Pointer, MotionsArrivingWithThePressBelongToTheDrag) {
  const Vec2 grab{600, 175};
  // The travel is (-196, 3) in all, which puts picture 2 at a raw (304, 103). That is 4 from the
  // other picture's right edge at 300 and 3 from its top at 100, so it snaps to (300, 100).
  const std::vector<Vec2> path{{590, 178}, {560, 178}, {520, 178}, {480, 178},
                               {440, 178}, {410, 178}, {404, 178}};
  const struct {
    const char* name;
    std::size_t with_press;  // how many of the motions arrive in the press frame
    bool release_too;
    bool snapping;
    Vec2 lands;
  } cases[] = {
      {"a frame each, snapped to the left picture", 0, false, true, {300, 100}},
      {"the first motion with the press", 1, false, true, {300, 100}},
      {"half the motions with the press", 4, false, true, {300, 100}},
      {"everything in one frame, unsnapped", 7, true, false, {304, 103}},
  };
  for (const auto& c : cases) {
    app.board.items = {item(1, Kind::Image{}, {100, 100}, {200, 150}),
                       item(2, Kind::Image{}, {500, 100}, {200, 150})};
    app.board.view = View{};
    app.editing.selection.clear();
    pointer.mods = c.snapping ? kNone : kAlt;
    pointer.move_to(grab);
    // The press carries its own position, which differs from the frame's once motions arrive with
    // it. The drag must measure from here, or the travel in between would be lost.
    std::vector<ButtonEvent> events{{0, true, 1, grab}};
    // With four motions the press frame ends at path[3], that is (480, 178), and the loop below
    // goes on from index 4.
    const Vec2 frame_end = c.with_press == 0 ? grab : path[c.with_press - 1];
    // The release comes after the press in the list and at the end of the frame, so the whole drag
    // has to be worked out within one frame.
    if (c.release_too) events.push_back({0, false, 1, frame_end});
    pointer.frame(frame_end, events);
    for (std::size_t i = c.with_press; i < path.size(); ++i)
      pointer.move_to(path[i]);
    if (!c.release_too) pointer.release();
    EXPECT_TRUE(std::holds_alternative<DragNone>(app.editing.drag)) << c.name;
    EXPECT_EQ(at(2).pos, c.lands) << c.name;
    EXPECT_EQ(at(1).pos, (Vec2{100, 100})) << c.name;
  }
  pointer.mods = kNone;
}

TEST_F(Pointer, PinnedItemsFollowOnTheScreenAndZoomScalesTheMove) {
  reset({1});
  Item pinned = item(8, Kind::Image{}, {}, {});
  // A pinned rectangle is a position, a width and a height in screen points, so zoom does not
  // apply to it.
  pinned.pinned = Rect4{20, 700, 50, 50};
  app.board.items.push_back(pinned);
  app.editing.selection.insert(8);
  app.board.view = View{{0, 0}, 2.0f};
  pointer.mods = kAlt;
  // At zoom 2 the press is on board point (125, 125), inside picture 1. The movement (10, -4)
  // becomes (5, -2) for the picture and stays (10, -4) for the pinned item.
  pointer.drag({250, 250}, {{10, -4}});
  EXPECT_EQ(at(1).pos, (Vec2{105, 98}));  // board units: the screen movement over the zoom
  EXPECT_EQ(*at(8).pinned, (Rect4{30, 696, 50, 50}));
}

TEST_F(Pointer, BoxSelection) {
  const struct {
    const char* name;
    Ids before;
    KeyMods mods;
    Vec2 from, to;
    Ids after;
  } cases[] = {
      {"a box touching a picture takes it", {}, kNone, {50, 50}, {120, 120}, {1}},
      {"drawn either way", {}, kNone, {60, 150}, {110, 50}, {1}},
      {"touching edges count", {}, kNone, {350, 250}, {300, 200}, {1}},
      {"one member brings its group", {}, kNone, {480, 80}, {520, 120}, {2, 3}},
      {"across a frame's edge: what it touches, not the frame", {}, kNone, {740, 490}, {900, 560}, {5}},
      {"around the whole frame: the frame too", {}, kNone, {690, 390}, {1010, 710}, {4, 5, 7}},
      {"locked items join", {}, kNone, {90, 390}, {120, 420}, {6}},
      {"without shift the box replaces the selection", {6}, kNone, {50, 50}, {120, 120}, {1}},
      {"shift adds to it", {6}, kShift, {50, 50}, {120, 120}, {1, 6}},
      {"ctrl adds to it", {6}, kCtrl, {50, 50}, {120, 120}, {1, 6}},
  };
  for (const auto& c : cases) {
    reset(c.before);
    pointer.mods = c.mods;
    pointer.press(c.from);
    pointer.move_to(c.to);
    pointer.release();
    EXPECT_EQ(app.editing.selection, c.after) << c.name;
    // Selecting by box neither raises nor moves anything, so there is nothing to undo or to save.
    EXPECT_TRUE(app.editing.undo.empty()) << c.name;
    EXPECT_FALSE(app.dirty_since) << c.name;
  }
  pointer.mods = kNone;
}

TEST_F(Pointer, BoxWithoutAPointerAtTheReleaseOnlyClears) {
  reset({1});
  pointer.press({650, 250});
  // The press has begun a box, but without a pointer position at the release it has no second
  // corner and selects nothing.
  pointer.inside = false;
  pointer.release();
  EXPECT_TRUE(app.editing.selection.empty());
  EXPECT_FALSE(app.editing.link_prompt);
}

TEST_F(Pointer, PanningDrags) {
  const struct {
    const char* name;
    // 0 is the primary button, 1 the secondary and 2 the middle one.
    int button;
    bool space, draw_mode, crop;
  } cases[] = {
      {"secondary over an item", 1, false, false, false},
      {"middle over an item", 2, false, false, false},
      {"primary with space held", 0, true, false, false},
      {"secondary in drawing mode", 1, false, true, false},
      {"middle in crop mode", 2, false, false, true},
  };
  for (const auto& c : cases) {
    reset({1});
    app.canvas_state.draw_mode = c.draw_mode;
    // The mode holds the id of the item being cropped, here picture 1, which is also under the
    // press.
    app.study.crop_mode = c.crop ? std::optional<std::uint64_t>(1) : std::nullopt;
    pointer.held_keys = c.space ? std::vector<std::int32_t>{keys::Space} : std::vector<std::int32_t>{};
    pointer.press({150, 150}, c.button);
    EXPECT_TRUE(std::holds_alternative<DragPan>(app.editing.drag)) << c.name;
    EXPECT_FALSE(app.dirty_since) << c.name;  // the press frame moves nothing
    pointer.move_by({30, -10});
    pointer.move_by({5, 5});
    pointer.release(c.button);
    // (30, -10) and (5, 5) add up to (35, -5): the offset follows the pointer in screen points.
    EXPECT_EQ(app.board.view.offset, (Vec2{35, -5})) << c.name;
    // The press was on a selected picture, yet only the view moved.
    EXPECT_EQ(app.board.items[0].pos, (Vec2{100, 100})) << c.name;
    EXPECT_EQ(app.editing.selection, (Ids{1})) << c.name;
    EXPECT_TRUE(app.editing.undo.empty()) << c.name;
    // The view is saved with the board, so a pan sets the mark although it adds no undo step.
    EXPECT_TRUE(app.dirty_since) << c.name;
  }
  app.canvas_state.draw_mode = false;
  app.study.crop_mode.reset();
  pointer.held_keys.clear();
}

TEST_F(Pointer, ModesAndToolsDecideWhatAPrimaryPressStarts) {
  reset({});
  app.canvas_state.draw_mode = true;
  pointer.press({150, 150});
  ASSERT_TRUE(std::holds_alternative<DragStroke>(app.editing.drag));
  EXPECT_EQ(std::get<DragStroke>(app.editing.drag).points, (std::vector<Vec2>{{150, 150}}));
  pointer.release();
  app.canvas_state.draw_mode = false;

  app.study.crop_mode = 1;
  pointer.press({150, 150});
  ASSERT_TRUE(std::holds_alternative<DragCrop>(app.editing.drag));
  EXPECT_EQ(std::get<DragCrop>(app.editing.drag).start, (Vec2{150, 150}));
  pointer.release();
  app.study.crop_mode.reset();

  // A tool takes primary presses; the camera keeps moving.
  app.study.tool = ToolMeasure{};
  // Set here so that a press which reaches the camera would show by removing it.
  app.canvas_state.motion.glide = Glide{};
  pointer.press({150, 150});
  EXPECT_TRUE(std::holds_alternative<DragNone>(app.editing.drag));
  EXPECT_TRUE(app.canvas_state.motion.glide);
  pointer.release();
  // The tool claims the primary button alone; the secondary still pans.
  pointer.press({150, 150}, 1);
  EXPECT_TRUE(std::holds_alternative<DragPan>(app.editing.drag));
  pointer.release(1);
  app.study.tool = ToolNone{};

  // An open radial menu takes any press: it closes and nothing is selected.
  app.editing.radial_center = Vec2{150, 150};
  pointer.click({150, 150});
  EXPECT_FALSE(app.editing.radial_center);
  EXPECT_TRUE(app.editing.selection.empty());
  EXPECT_TRUE(std::holds_alternative<DragNone>(app.editing.drag));
}

TEST_F(Pointer, PressesThatMissTheBoardStartNothing) {
  reset({1});
  // The panel lies over picture 1 and the text editor over picture 2, so two of the three points
  // would otherwise hit an item.
  app.editing.panel_rects = {Rect{{100, 100}, {200, 200}}};
  app.editing.editor_rect = Rect{{400, 100}, {500, 200}};
  app.canvas_state.motion.glide = Glide{};
  for (Vec2 p : {Vec2{150, 150}, Vec2{450, 150}, Vec2{1250, 150}}) {
    pointer.press(p);
    EXPECT_TRUE(std::holds_alternative<DragNone>(app.editing.drag)) << p.x;
    pointer.move_by({40, 0});
    pointer.release();
    // A press that misses the board must not stop the camera either.
    EXPECT_TRUE(app.canvas_state.motion.glide) << p.x;
    EXPECT_EQ(app.editing.selection, (Ids{1})) << p.x;
  }
  // The first press that reaches the board is the frame's press.
  pointer.frame({150, 150}, {{0, true, 1, {150, 150}}, {1, true, 1, {650, 250}}});
  EXPECT_TRUE(std::holds_alternative<DragPan>(app.editing.drag));
  EXPECT_FALSE(app.canvas_state.motion.glide);
}

TEST_F(Pointer, APressDuringADragStopsTheCameraAndTheDragGoesOn) {
  reset({});
  pointer.press({650, 250}, 1);  // a pan
  pointer.move_by({10, 0});
  app.canvas_state.motion.flick = Flick{{}, {3000, 0}};
  // The primary goes down while the secondary is panning, in a frame that also moves by 20.
  pointer.frame(pointer.at + Vec2{20, 0}, {{0, true, 1, pointer.at}});
  EXPECT_FALSE(app.canvas_state.motion.flick);
  EXPECT_TRUE(std::holds_alternative<DragPan>(app.editing.drag));
  EXPECT_EQ(app.board.view.offset, (Vec2{10, 0}));  // that frame's movement counts as zero
  // The primary goes up while the secondary is still down: the pan goes on.
  pointer.release(0);
  pointer.move_by({5, 0});
  EXPECT_TRUE(std::holds_alternative<DragPan>(app.editing.drag));
  EXPECT_EQ(app.board.view.offset, (Vec2{15, 0}));
  pointer.release(1);
  EXPECT_TRUE(std::holds_alternative<DragNone>(app.editing.drag));
}

TEST_F(Pointer, FastReleasesThrowThePanAndTheMovedItems) {
  reset({});
  // Fast enough at the release to count as a throw; the script reports it until it is set back.
  pointer.velocity = {2000, 0};
  pointer.drag({650, 250}, {{30, 0}}, 1);
  ASSERT_TRUE(app.canvas_state.motion.flick);
  // With no items named, the throw carries the view.
  EXPECT_TRUE(app.canvas_state.motion.flick->items.empty());

  app.canvas_state.motion.flick.reset();
  pointer.mods = kAlt;
  pointer.drag({450, 150}, {{30, 0}});
  ASSERT_TRUE(app.canvas_state.motion.flick);
  // The press on picture 2 selected its whole group, so both members moved and both fly on.
  EXPECT_EQ(Ids(app.canvas_state.motion.flick->items.begin(), app.canvas_state.motion.flick->items.end()),
            (Ids{2, 3}));

  app.canvas_state.motion.flick.reset();
  pointer.drag({450, 150}, {});  // a click throws nothing
  EXPECT_FALSE(app.canvas_state.motion.flick);

  app.canvas_state.motion.flick.reset();
  // Without animations the same fast release lets the items rest where they were dropped.
  app.animations = false;
  pointer.drag({450, 150}, {{30, 0}});
  EXPECT_FALSE(app.canvas_state.motion.flick);
  pointer.mods = kNone;
  pointer.velocity = {};
}

TEST(ResizeRule, SizesByKind) {
  const struct {
    const char* name;
    Kind kind;
    Vec2 size;
    // Where the dragged corner is, measured from the item's top left corner in board units.
    Vec2 d;
    float zoom;
    Vec2 expected;
  } cases[] = {
      {"picture dragged straight down grows by its height",
       Kind::Image{},
       {200, 100},
       {200, 200},
       1,
       {400, 200}},
      {"picture dragged right", Kind::Image{}, {200, 100}, {300, 100}, 1, {300, 150}},
      {"picture dragged far up-left stops at 16 screen points",
       Kind::Image{},
       {200, 100},
       {-500, -500},
       1,
       {16, 8}},
      {"the same at zoom 2", Kind::Image{}, {200, 100}, {-500, -500}, 2, {8, 4}},
      {"palettes, files and links keep their shape",
       Kind::Link{"https://a.b", ""},
       {300, 75},
       {600, 0},
       1,
       {600, 150}},
      {"a note changes its width only", Kind::Note{}, {260, 47}, {10, 500}, 1, {80, 47}},
      {"a frame stops at 160 × 74", Kind::Frame{}, {300, 300}, {-20, -20}, 1, {160, 74}},
      {"a slot follows both ways", Kind::Placeholder{}, {320, 240}, {400, 100}, 1, {400, 100}},
      {"a drawing too", Kind::Drawing{}, {320, 240}, {170, 80}, 1, {170, 80}},
      {"a picture without a height keeps finite sides", Kind::Image{}, {200, 0}, {50, 60}, 1, {50, 60}},
      {"a non-finite corner gives the least size", Kind::Frame{}, {300, 300}, {kNaN, kNaN}, 1, {160, 74}},
      {"an infinite corner keeps the size", Kind::Frame{}, {300, 300}, {kInf, 10}, 1, {300, 300}},
  };
  for (const auto& c : cases) {
    Item it = item(1, c.kind, {0, 0}, c.size);
    // The shape comes from the size at the start. A picture without a height has none, so its
    // sides follow the corner freely, as a slot's do.
    EXPECT_EQ(resized_size(it, resize_aspect(it), c.d, c.zoom), c.expected) << c.name;
  }
}

TEST(ResizeRule, OnlyPositiveFiniteShapesHaveAnAspect) {
  const struct {
    Kind kind;
    Vec2 size;
    // Width over height. Empty for kinds that resize freely, and for a side that is zero, negative
    // or not finite, which would spread into the new size.
    std::optional<float> aspect;
  } cases[] = {
      {Kind::Image{}, {200, 100}, 2.0f},
      {Kind::Palette{}, {100, 400}, 0.25f},
      {Kind::File{}, {300, 75}, 4.0f},
      {Kind::Note{}, {200, 100}, std::nullopt},
      {Kind::Frame{}, {200, 100}, std::nullopt},
      {Kind::Image{}, {200, 0}, std::nullopt},
      {Kind::Image{}, {0, 100}, std::nullopt},
      {Kind::Image{}, {200, kNaN}, std::nullopt},
      {Kind::Image{}, {200, kInf}, std::nullopt},
      {Kind::Image{}, {kInf, 100}, std::nullopt},
      {Kind::Image{}, {-200, 100}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resize_aspect(item(1, c.kind, {}, c.size)), c.aspect) << c.size.x << " × " << c.size.y;
}

TEST_F(Pointer, ResizeHandle) {
  reset({1});
  // The handle is a 12-point square on the bottom-right corner (300, 200).
  pointer.drag({294, 206}, {{10, 0}});
  EXPECT_EQ(at(1).size, (Vec2{212, 106}));  // the corner went to the pointer, shape kept
  EXPECT_EQ(at(1).pos, (Vec2{100, 100}));
  EXPECT_EQ(app.editing.undo.size(), 1u);
  EXPECT_TRUE(app.editing.redo.empty());
  EXPECT_TRUE(app.dirty_since);

  // Outside the square, on an unselected or a locked item: a move or a box instead.
  const struct {
    Ids selection;
    // The first point is 7 from the corner on both axes; the other two are right on a corner but
    // lack a selected, unlocked item.
    Vec2 press;
  } misses[] = {{{1}, {293, 207}}, {{}, {300, 200}}, {{6}, {200, 500}}};
  for (const auto& miss : misses) {
    reset(miss.selection);
    pointer.press(miss.press);
    EXPECT_FALSE(std::holds_alternative<DragResize>(app.editing.drag)) << miss.press.x;
    pointer.release();
  }

  // Of overlapping selected items the last in the list wins.
  reset({1, 2});
  app.board.items[1].pos = {200, 100};  // 2's corner on 1's corner
  pointer.press({300, 200});
  ASSERT_TRUE(std::holds_alternative<DragResize>(app.editing.drag));
  EXPECT_EQ(std::get<DragResize>(app.editing.drag).item, 2u);
  pointer.release();
}

TEST_F(Pointer, AClickOnTheResizeHandleChangesNothing) {
  reset({1});
  // The press is 4 from the corner on both axes. Without a movement the corner must not jump to
  // the pointer, and the redo list has to survive.
  pointer.drag({296, 204}, {});
  EXPECT_EQ(at(1).size, (Vec2{200, 100}));
  EXPECT_TRUE(app.editing.undo.empty());
  EXPECT_EQ(app.editing.redo.size(), 1u);
  EXPECT_FALSE(app.dirty_since);
}

TEST_F(Pointer, ResizingAPinnedItemAndOneThatGoes) {
  reset({8});
  Item pinned = item(8, Kind::Note{}, {}, {});
  pinned.pinned = Rect4{100, 600, 200, 50};
  app.board.items.push_back(pinned);
  app.board.view = View{{0, 0}, 2.0f};
  // Gives the item a board size from its pinned rectangle: 200 × 50 screen points at zoom 2 are
  // 100 × 25, and its corner on the screen is (300, 650).
  app.place_pinned_items();
  pointer.drag({300, 650}, {{100, 30}});
  // 100 screen points to the right add 50 to the width; the 30 downwards are ignored for a note.
  EXPECT_EQ(at(8).size, (Vec2{150, 25}));  // board units: a note keeps its height
  EXPECT_EQ(*at(8).pinned, (Rect4{100, 600, 300, 50}));

  // The item is removed while the handle is held: later frames change nothing else.
  reset({1});
  pointer.press({300, 200});
  // The drag knows its item by id, so once the item is gone the search finds nothing and no
  // neighbour is resized in its place.
  app.board.items.erase(app.board.items.begin());
  pointer.move_by({50, 50});
  pointer.release();
  EXPECT_EQ(app.board.items.size(), 6u);
  EXPECT_TRUE(std::holds_alternative<DragNone>(app.editing.drag));
}

TEST_F(Pointer, DoubleClicks) {
  // Both extra items are placed on free canvas, away from the standard items.
  app.board.items.push_back(item(8, Kind::File{"/tmp/x.txt", false}, {100, 600}, {300, 76}));
  app.board.items.push_back(item(9, Kind::Palette{{{1, 2, 3}}}, {500, 600}, {100, 50}));
  const struct {
    const char* name;
    Vec2 at;
    bool draw_mode;
    // The id of the item whose text is being edited afterwards, or empty if none is.
    std::optional<std::uint64_t> edits;
  } cases[] = {
      {"a note edits its text", {500, 320}, false, 3},
      {"a picture its caption", {150, 150}, false, 1},
      {"a frame its title", {850, 410}, false, 4},
      {"a palette nothing", {550, 620}, false, std::nullopt},
      {"a file card opens instead", {200, 620}, false, std::nullopt},
      {"empty canvas nothing", {650, 250}, false, std::nullopt},
      {"in drawing mode nothing", {500, 320}, true, std::nullopt},
  };
  for (const auto& c : cases) {
    app.editing.text_edit.reset();
    app.canvas_state.draw_mode = c.draw_mode;
    pointer.click(c.at);
    // A double click comes as two presses, the second with a click count of 2, so the selecting
    // and raising of the first have already happened.
    pointer.click(c.at, 2);
    EXPECT_EQ(app.editing.text_edit, c.edits) << c.name;
  }
  app.canvas_state.draw_mode = false;

  app.editing.text_edit.reset();
  // Covers the point on the note that opened its text above, so the panel alone keeps the editor
  // shut.
  app.editing.panel_rects = {Rect{{450, 300}, {550, 350}}};
  pointer.click({500, 320}, 2);
  EXPECT_FALSE(app.editing.text_edit);
}

}  // namespace
}  // namespace qv
