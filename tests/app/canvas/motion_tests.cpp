/*
 * Drives the canvas's motion with a clock set by hand and checks its numbers at chosen instants. A
 * step moves what a flick or glide carries, compares the items with those recorded before, and
 * starts, eases or drops the pops, moves and swings kept in the motion state. An item's look for
 * drawing is then worked out from that state. The first step has nothing to compare with, so a
 * test of changed items takes one step to record them before it edits the list.
 */
#include "app/canvas/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/editing/adding.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "support/pointer_script.h"
#include "support/test_app.h"

namespace qv {
namespace {

using Ids = std::unordered_set<std::uint64_t>;
constexpr double kFrame = 1.0 / 60.0;

Item item(std::uint64_t id, Vec2 pos, Vec2 size, Kind kind = Kind::Image{}) {
  Item made = new_item(id);
  made.kind = std::move(kind);
  made.pos = pos;
  made.size = size;
  return made;
}

struct Motion : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;

  // One motion step `seconds` after the previous one.
  void step(double seconds = kFrame, Vec2 velocity = {}) {
    // The clock goes first, so the step sees the new time. A step of 0 seconds therefore runs
    // again at the same instant.
    t.clock.time += seconds;
    advance_motion(app, velocity);
  }
  // How the item is drawn at a later moment, without moving the clock, with the canvas's corner at
  // (0, 0). An unknown id throws and so fails the test.
  MotionLook look(std::uint64_t id, double later = 0.0) {
    for (const Item& i : app.board.items)
      if (i.id == id) return item_motion_look(app, {0, 0}, i, t.clock.time + later);
    throw std::runtime_error("no item");
  }
  Item& at(std::uint64_t id) {
    for (Item& i : app.board.items)
      if (i.id == id) return i;
    throw std::runtime_error("no item");
  }
  // The items here are changed in place: stamped as every edit path stamps its change.
  void edited() { stamp_change(app); }
};

TEST_F(Motion, ACameraFlickDecaysAndStopsUnder25PointsPerSecond) {
  app.canvas_state.motion.flick = Flick{{}, {2000, 0}};
  step();  // the first step has no frame before it: nothing moves
  EXPECT_EQ(app.board.view.offset, (Vec2{0, 0}));
  EXPECT_EQ(app.canvas_state.motion.flick->velocity, (Vec2{2000, 0}));
  EXPECT_TRUE(app.dirty_since);

  // The speed shrinks by the factor exp(−13 · dt), about 0.805 for one frame.
  const float decay = std::exp(-13.0f * static_cast<float>(kFrame));
  step();
  EXPECT_NEAR(app.board.view.offset.x, 2000.0 * kFrame, 1e-3);  // moved before the decay
  EXPECT_NEAR(app.canvas_state.motion.flick->velocity.x, 2000.0f * decay, 1e-2);

  // Starts at 1 because one moving step has already run; the very first step moved nothing and is
  // not counted.
  int steps = 1;
  while (app.canvas_state.motion.flick) {
    step();
    ++steps;
  }
  // 2000 · decay^n < 25 first at n = 21; the distance is the sum of the shrinking steps.
  EXPECT_EQ(steps, 21);
  // A geometric sum whose first term is 2000 / 60 = 33.3: the camera travels about 169 points in
  // all.
  const double travelled = 2000.0 * kFrame * (1.0 - std::pow(decay, 21)) / (1.0 - decay);
  EXPECT_NEAR(app.board.view.offset.x, travelled, 0.05);
  const Vec2 rest = app.board.view.offset;
  step();
  EXPECT_EQ(app.board.view.offset, rest);
}

TEST_F(Motion, AFrameGapOfTwoSecondsCountsAsAFiftieth) {
  app.canvas_state.motion.flick = Flick{{}, {1000, 0}};
  // The time of a previous frame is set by hand, so the gap of 2 s is really measured. It is cut
  // to 0.05 s, which gives 1000 · 0.05 = 50 points, and the decay uses the same cut time: exp(−13
  // · 0.05) = exp(−0.65).
  app.canvas_state.motion.last_frame = t.clock.time;
  step(2.0);
  EXPECT_NEAR(app.board.view.offset.x, 50.0, 1e-3);
  EXPECT_NEAR(app.canvas_state.motion.flick->velocity.x, 1000.0f * std::exp(-0.65f), 1e-2);
}

TEST_F(Motion, ThrownItemsMoveByTheZoomAndStayWhereTheFlickLeavesThem) {
  app.board.items = {item(1, {0, 0}, {10, 10}), item(2, {50, 0}, {10, 10})};
  app.board.view.zoom = 2.0f;
  // This step gives the throw a frame before it, so that it moves the item in the very next step.
  step();
  // A flick with ids carries those items; with an empty list, as in the tests above, it carries
  // the camera.
  app.canvas_state.motion.flick = Flick{{1, 3}, {0, 3000}};  // 3 is gone: skipped
  step(MOTION_FRAME_CAP);
  EXPECT_NEAR(at(1).pos.y, 75.0f, 1e-3);  // 150 screen points at zoom 2
  EXPECT_EQ(at(2).pos, (Vec2{50, 0}));
  EXPECT_EQ(app.board.view.offset, (Vec2{0, 0}));
  EXPECT_FALSE(app.canvas_state.motion.moves.count(1));  // it follows the flick, not an ease
  while (app.canvas_state.motion.flick)
    step();
  // Once the flick has ended the item must stay put: the distance it covered may not be taken for
  // an edit and eased afterwards.
  const Vec2 rest = at(1).pos;
  step();
  step();
  EXPECT_EQ(at(1).pos, rest);
}

TEST_F(Motion, AGlideEasesOutWithTheZoomInLogSpace) {
  const Glide glide{View{{0, 0}, 0.1f}, View{{100, -40}, 10.0f}, 50.0};
  // Starts as true, so the check for false further down proves that the call writes it.
  bool done = true;
  // s = 0.5 where (1 − t)³ = 0.5.
  const double half = 0.28 * (1.0 - std::cbrt(0.5));
  const View middle = glide_view(glide, 50.0 + half, done);
  // The middle in log space between 0.1 and 10 is √(0.1 · 10) = 1, so equal parts of the eased way
  // change the zoom by equal factors. The offset runs in a straight line and is halfway too.
  EXPECT_NEAR(middle.zoom, 1.0f, 1e-4);  // not 5.05
  EXPECT_NEAR(middle.offset.x, 50.0f, 1e-3);
  EXPECT_NEAR(middle.offset.y, -20.0f, 1e-3);
  EXPECT_FALSE(done);
  EXPECT_NEAR(glide_view(glide, 49.0, done).zoom, 0.1f, 1e-7);  // a start after now is age 0
  const View end = glide_view(glide, 50.28, done);
  EXPECT_TRUE(done);
  EXPECT_EQ(end.offset, (Vec2{100, -40}));
  EXPECT_NEAR(end.zoom, 10.0f, 1e-5);

  // A glide is placed by its start time and the clock, so it needs no step before it. After 0.1 s
  // it is inside its 0.28 s and asks for a repaint; after 0.3 s it has reached its end and is
  // removed.
  app.canvas_state.motion.glide = Glide{View{}, View{{100, -40}, 4.0f}, t.clock.time};
  step(0.1);
  ASSERT_TRUE(app.canvas_state.motion.glide);
  EXPECT_GT(t.host.repaint->requests, 0);
  step(0.2);
  EXPECT_FALSE(app.canvas_state.motion.glide);
  EXPECT_EQ(app.board.view.offset, (Vec2{100, -40}));
  EXPECT_FALSE(app.dirty_since);  // its starter stamped
}

TEST_F(Motion, NewItemsPopInButAnOpenedBoardDoesNot) {
  app.board.items = {item(1, {0, 0}, {100, 100})};
  step();
  EXPECT_TRUE(app.canvas_state.motion.pops.empty());  // the first step only records
  EXPECT_EQ(look(1).alpha, 1.0f);

  app.board.items.push_back(item(2, {200, 0}, {100, 50}));
  edited();
  step();
  ASSERT_EQ(app.canvas_state.motion.pops.count(2), 1u);
  const MotionLook first = look(2);
  EXPECT_EQ(first.alpha, 0.0f);
  EXPECT_NEAR(first.rect.width(), 82.0f, 1e-3);  // scale 0.82 about the centre
  EXPECT_NEAR(first.rect.center().x, 250.0f, 1e-3);
  // The alpha is full after 0.4 of the pop's 0.32 s, while the size is still changing.
  EXPECT_FLOAT_EQ(look(2, 0.128).alpha, 1.0f);
  EXPECT_GT(look(2, 0.6 * 0.32).rect.width(), 100.0f);  // the back-out overshoots
  // Past the 0.32 s the look is the item's plain rectangle, even though no step has removed the
  // pop yet.
  const MotionLook end = look(2, 0.33);
  EXPECT_EQ(end.rect, (Rect{{200, 0}, {300, 50}}));
  step(0.33);
  EXPECT_TRUE(app.canvas_state.motion.pops.empty());
}

TEST_F(Motion, RectChangesThatEaseAndThatJump) {
  // Whether a change eases depends on how far width / height moves. 201 / 100 is 0.5 % off the old
  // 2 and eases; 200 / 150 is a third off and jumps, because an ease would show the item stretched
  // on its way. A quarter turn goes from 2 to 0.5 and jumps too.
  const struct {
    const char* name;
    Vec2 pos, size;  // the new rect of a 200 × 100 item at (0, 0)
    bool eases;
  } cases[] = {
      {"a move", {50, 20}, {200, 100}, true},
      {"a proportional resize", {0, 0}, {400, 200}, true},
      {"under 1 % of aspect", {0, 0}, {201, 100}, true},
      {"a quarter turn", {50, -50}, {100, 200}, false},
      {"a resize that changes the shape", {0, 0}, {200, 150}, false},
  };
  for (const auto& c : cases) {
    // With a fresh state the next step records again, so nothing is left over from the case
    // before.
    app.canvas_state.motion = MotionState{};
    app.board.items = {item(1, {0, 0}, {200, 100})};
    step();
    at(1).pos = c.pos;
    at(1).size = c.size;
    edited();
    step();
    EXPECT_EQ(app.canvas_state.motion.moves.count(1), c.eases ? 1u : 0u) << c.name;
  }
}

TEST_F(Motion, AMoveEasesFromWhereTheItemWasDrawn) {
  app.board.items = {item(1, {0, 0}, {100, 100})};
  step();
  at(1).pos = {100, 0};
  edited();
  step();
  EXPECT_EQ(look(1).rect.min.x, 0.0f);
  EXPECT_NEAR(look(1, 0.12).rect.min.x, 87.5f, 1e-3);  // e = 1 − 0.5³
  // Moved again halfway: the new ease starts where the item was last drawn.
  t.clock.time += 0.12;
  EXPECT_NEAR(look(1).rect.min.x, 87.5f, 1e-3);
  at(1).pos = {300, 0};
  edited();
  // No time passes here, so the start of the new ease can be compared with the place just drawn.
  // Starting from 100, where the first move was heading, would make the item jump.
  step(0.0);
  EXPECT_NEAR(app.canvas_state.motion.moves.at(1).from.min.x, 87.5f, 1e-3);
  EXPECT_EQ(look(1, 0.25).rect.min.x, 300.0f);
  step(0.25);
  EXPECT_TRUE(app.canvas_state.motion.moves.empty());
}

TEST_F(Motion, UndoPopsDeletedItemsAndEasesMovedOnesBack) {
  app.board.items = {item(1, {0, 0}, {100, 100}), item(2, {300, 0}, {100, 100})};
  step();
  // The state is pushed before the deletion; pushed after it, the undo would have no item to bring
  // back.
  push_undo(app);
  app.board.items.pop_back();
  edited();
  step();
  // Item 2 comes back under its old id, but the step before did not see it, so it counts as new
  // and pops.
  undo_edit(app);
  step();
  EXPECT_EQ(app.canvas_state.motion.pops.count(2), 1u);

  // A drag moves item 1 without an ease; undoing the move eases it back.
  testing::PointerScript pointer{app, t.clock};
  pointer.mods.alt = true;
  pointer.press({50, 50});
  // A step follows each part of the drag. The drag's movement is taken in as already shown, so the
  // item does not lag behind the pointer, and the release starts no late ease either.
  step(0.0);
  pointer.move_by({40, 0});
  step(0.0);
  EXPECT_FALSE(app.canvas_state.motion.moves.count(1));
  pointer.release();
  step(0.0);
  EXPECT_FALSE(app.canvas_state.motion.moves.count(1));
  undo_edit(app);
  step(0.0);
  ASSERT_EQ(app.canvas_state.motion.moves.count(1), 1u);
  EXPECT_EQ(app.canvas_state.motion.moves.at(1).from.min, (Vec2{40, 0}));
}

// Changes of the item list between two steps, from items 1, 2, 3 at x = 0, 200, 400 (100 × 100):
// the ones that appeared pop, the ones whose rect changed ease, whatever else changes in the
// list.
TEST_F(Motion, ListChangesPopNewItemsAndEaseMovedOnes) {
  // Items are matched by id and not by their place in the list. A change of order alone starts
  // nothing, an id not seen before pops, and a removed item leaves no entry behind.
  const struct {
    const char* name;
    std::vector<std::pair<std::uint64_t, float>> after;  // id and x, in list order
    Ids pops, moves;
  } cases[] = {
      {"nothing", {{1, 0}, {2, 200}, {3, 400}}, {}, {}},
      {"the last one moved", {{1, 0}, {2, 200}, {3, 450}}, {}, {3}},
      {"brought to the front", {{2, 200}, {3, 400}, {1, 0}}, {}, {}},
      {"brought to the front and moved", {{2, 200}, {3, 400}, {1, 50}}, {}, {1}},
      {"one added at the end", {{1, 0}, {2, 200}, {3, 400}, {4, 600}}, {4}, {}},
      {"one added in the middle while the last moves", {{1, 0}, {4, 600}, {2, 200}, {3, 450}}, {4}, {3}},
      {"one removed while the last moves", {{1, 0}, {3, 450}}, {}, {3}},
      {"one replaced by another of a new id", {{1, 0}, {4, 200}, {3, 400}}, {4}, {}},
      {"all replaced by an undo", {{3, 450}, {1, 50}}, {}, {1, 3}},
  };
  for (const auto& c : cases) {
    app.canvas_state.motion = MotionState{};
    app.board.items = {item(1, {0, 0}, {100, 100}), item(2, {200, 0}, {100, 100}),
                       item(3, {400, 0}, {100, 100})};
    step();
    std::vector<Item> after;
    // The list is built from new objects, so only the ids connect these items with the recorded
    // ones.
    for (const auto& [id, x] : c.after)
      after.push_back(item(id, {x, 0}, {100, 100}));
    app.board.items = after;
    edited();
    step();
    Ids pops, moves;
    for (const auto& [id, start] : app.canvas_state.motion.pops)
      pops.insert(id);
    for (const auto& [id, anim] : app.canvas_state.motion.moves)
      moves.insert(id);
    EXPECT_EQ(pops, c.pops) << c.name;
    EXPECT_EQ(moves, c.moves) << c.name;
    // The step after sees the list as it is now: nothing new starts.
    app.canvas_state.motion.pops.clear();
    // The next step comes long before these would run out by themselves. Left in, they would hide
    // whether that step starts anything.
    app.canvas_state.motion.moves.clear();
    step();
    EXPECT_TRUE(app.canvas_state.motion.pops.empty()) << c.name;
    EXPECT_TRUE(app.canvas_state.motion.moves.empty()) << c.name;
  }
}

TEST_F(Motion, DraggedItemsTiltWithThePointerAndSettleAfterTheRelease) {
  app.board.items = {item(1, {0, 0}, {100, 100}), item(2, {300, 0}, {100, 100})};
  DragMove move;
  move.starts = {{1, {0, 0}}};
  app.editing.drag = move;
  step(kFrame, {500, 0});
  EXPECT_TRUE(app.canvas_state.motion.swings.empty());  // not moved yet
  // The drag state holds its own copy of the move, so the flag has to be set inside it. Until it
  // is set, a pressed item does not tilt, however fast the pointer goes.
  std::get<DragMove>(app.editing.drag).moved = true;
  step(kFrame, {500, 0});
  step(kFrame, {500, 0});
  // A step closes k = 14 / 60 of the gap to the target, so two steps leave (1 − k)² = 0.588 of it.
  // The lift is then 0.412, and the angle is 0.412 of the 0.07 that a speed of 500 aims at.
  const float k = 14.0f * static_cast<float>(kFrame);
  ASSERT_EQ(app.canvas_state.motion.swings.count(1), 1u);
  const Swing swing = app.canvas_state.motion.swings.at(1);
  EXPECT_NEAR(swing.angle, 0.07f * (1 - (1 - k) * (1 - k)), 1e-5);
  EXPECT_NEAR(swing.lift, 1 - (1 - k) * (1 - k), 1e-5);
  EXPECT_FALSE(app.canvas_state.motion.swings.count(2));
  const MotionLook held = look(1);
  EXPECT_EQ(held.angle, swing.angle);
  EXPECT_TRUE(hides_outline(held));
  // Full lift enlarges the item by 3 %; at 0.412 it is about 101.2 wide.
  EXPECT_NEAR(held.rect.width(), 100.0f * (1 + 0.03f * swing.lift), 1e-3);

  // After sixty more steps the angle has all but reached its target, which shows that the target
  // itself is limited to 0.11 at this speed.
  for (int i = 0; i < 60; ++i)
    step(kFrame, {50000, 0});
  EXPECT_NEAR(app.canvas_state.motion.swings.at(1).angle, 0.11f, 1e-4);  // the limit

  app.editing.drag = DragNone{};
  int frames = 0;
  // The pointer speed is still passed in, yet the tilt must fade, because no item is held any
  // more. The bound of 200 frames keeps a swing that does not settle from looping forever.
  while (!app.canvas_state.motion.swings.empty() && frames < 200) {
    step(kFrame, {50000, 0});
    ++frames;
  }
  EXPECT_TRUE(app.canvas_state.motion.swings.empty());
  EXPECT_GT(frames, 5);  // it eased out, not dropped
}

TEST_F(Motion, EaseSwings) {
  std::unordered_map<std::uint64_t, Swing> swings{{1, {0.1f, 1.0f}}, {2, {0.001f, 0.005f}}};
  // Items 1 and 3 are held, the target angle is −0.05 and half the gap is closed. Item 1 goes from
  // 0.1 to 0.025, and item 3 starts from rest and reaches −0.025. Item 2 is not held, and halving
  // leaves so little that it is dropped.
  ease_swings(swings, {1, 3}, -0.05f, 0.5f);
  EXPECT_FLOAT_EQ(swings.at(1).angle, 0.025f);
  EXPECT_FLOAT_EQ(swings.at(1).lift, 1.0f);
  EXPECT_FALSE(swings.count(2));  // at rest
  EXPECT_FLOAT_EQ(swings.at(3).angle, -0.025f);
  EXPECT_FLOAT_EQ(swings.at(3).lift, 0.5f);
}

TEST_F(Motion, ExpiryCountsAStartAfterNowAsAgeZero) {
  std::unordered_map<std::uint64_t, MoveAnim> moves{{1, {{}, 10.0}}, {2, {{}, 10.24}}, {3, {{}, 20.0}}};
  // The ages are 0.24, 0 and, for the start ahead of the clock, 0 as well. Reaching the full 0.24
  // s is enough for a move to go.
  expire_moves(moves, 10.24);
  EXPECT_EQ(moves.size(), 2u);
  EXPECT_FALSE(moves.count(1));
  std::unordered_map<std::uint64_t, Instant> pops{{1, 10.0}, {2, 10.1}, {3, 99.0}};
  // A pop lasts 0.32 s: the first has just reached that, the second is 0.22 s old, and the third
  // has not begun.
  expire_pops(pops, 10.32);
  EXPECT_EQ(pops.size(), 2u);
  EXPECT_FALSE(pops.count(1));
}

TEST_F(Motion, WithAnimationsOffNothingAnimates) {
  app.animations = false;
  app.board.items = {item(1, {0, 0}, {100, 100})};
  app.board.view = View{{10, 10}, 2.0f};
  step();
  app.board.items.push_back(item(2, {200, 0}, {100, 100}));
  at(1).pos = {50, 50};
  // A fast drag is added to the new item and the moved one, so pops, moves and swings would each
  // have a reason to start.
  DragMove move;
  move.moved = true;
  move.starts = {{1, {0, 0}}};
  app.editing.drag = move;
  step(kFrame, {5000, 0});
  EXPECT_TRUE(app.canvas_state.motion.pops.empty());
  EXPECT_TRUE(app.canvas_state.motion.moves.empty());
  EXPECT_TRUE(app.canvas_state.motion.swings.empty());
  const MotionLook plain = look(2);
  // Nothing but the camera applies: 200 · 2 + 10 = 410 on the left, and 100 · 2 = 200 in width.
  EXPECT_EQ(plain.rect, (Rect{{410, 10}, {610, 210}}));
  EXPECT_EQ(plain.alpha, 1.0f);
  EXPECT_EQ(plain.angle, 0.0f);
  EXPECT_TRUE(app.canvas_state.motion.shown_rects.empty());
}

TEST_F(Motion, PinnedItemsShowAtTheirScreenRect) {
  app.board.items = {item(1, {0, 0}, {100, 100})};
  step();
  at(1).pinned = Rect4{20, 30, 40, 50};
  // The board position changes as well and must not matter. The item is drawn at its screen place
  // (20, 30) plus the canvas's corner (5, 5), 40 × 50 in size.
  at(1).pos = {500, 500};
  step();
  EXPECT_FALSE(app.canvas_state.motion.moves.count(1));
  EXPECT_EQ(item_motion_look(app, {5, 5}, at(1), t.clock.time).rect, (Rect{{25, 35}, {65, 85}}));
}

TEST_F(Motion, RepaintsOnlyWhileSomethingMoves) {
  app.board.items = {item(1, {0, 0}, {100, 100})};
  step();
  step();
  // A board at rest asks for no repaint; otherwise an idle canvas would keep drawing frames.
  EXPECT_EQ(t.host.repaint->requests, 0);
  app.board.items.push_back(item(2, {200, 0}, {100, 100}));
  edited();
  step();
  EXPECT_EQ(t.host.repaint->requests, 1);
  EXPECT_EQ(t.host.repaint->last_delay, 0.0);
  // 0.4 s is past the pop's end. The count is read after this step, so one last request from it is
  // allowed, and the step that follows may not add another.
  step(0.4);
  const int after = t.host.repaint->requests;
  step();
  EXPECT_EQ(t.host.repaint->requests, after);  // the pop is over
}

TEST_F(Motion, PinnedItemsAreReplacedOnTheBoardEachFrame) {
  app.board.items = {item(1, {0, 0}, {1, 1}), item(2, {7, 7}, {3, 3})};
  at(1).pinned = Rect4{110, 60, 40, 20};
  app.board.view = View{{10, 10}, 2.0f};
  app.place_pinned_items();
  // The camera is taken back out of the screen rectangle: (110 − 10) / 2 = 50 and (60 − 10) / 2 =
  // 25. The size is divided by the zoom alone.
  EXPECT_EQ(at(1).pos, (Vec2{50, 25}));  // where the screen rect stands on the board now
  EXPECT_EQ(at(1).size, (Vec2{20, 10}));
  EXPECT_EQ(at(2).pos, (Vec2{7, 7}));
}

TEST(LiftShadow, ThreeLayersUnderALiftedPicture) {
  const Item picture = item(1, {}, {}, Kind::Image{});
  const Rect drawn{{100, 100}, {200, 150}};
  // At full lift the three layers lie 10 lower than the picture and are grown by 14, 7 and 2. They
  // run from the widest and faintest to the narrowest and darkest, so the shadow thickens toward
  // the picture.
  const auto full = lift_shadow(picture, drawn, 1.0f);
  ASSERT_EQ(full.size(), 3u);
  EXPECT_EQ(full[0].rect, (Rect{{86, 96}, {214, 174}}));  // down 10, grown 14
  EXPECT_EQ(full[0].radius, 14.0f);
  EXPECT_EQ(full[0].alpha, 30);
  EXPECT_EQ(full[1].rect, (Rect{{93, 103}, {207, 167}}));
  EXPECT_EQ(full[1].alpha, 45);
  EXPECT_EQ(full[2].rect, (Rect{{98, 108}, {202, 162}}));
  EXPECT_EQ(full[2].alpha, 60);

  // The lift scales the drop, the growth, the radius and the alpha alike. At 0.5 the last layer is
  // 5 lower and grown by 1, which puts its corner at (99, 104).
  const auto half = lift_shadow(picture, drawn, 0.5f);
  ASSERT_EQ(half.size(), 3u);
  EXPECT_EQ(half[0].alpha, 15);
  EXPECT_EQ(half[1].alpha, 22);  // 22.5, truncated
  EXPECT_EQ(half[1].radius, 3.5f);
  EXPECT_EQ(half[2].rect.min, (Vec2{99, 104}));

  // A lift close to 0 gives no layers at all, and a note has no shadow even at full lift.
  EXPECT_TRUE(lift_shadow(picture, drawn, 0.01f).empty());
  EXPECT_TRUE(lift_shadow(item(2, {}, {}, Kind::Note{}), drawn, 1.0f).empty());
}

}  // namespace
}  // namespace qv
