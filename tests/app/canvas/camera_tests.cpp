/*
 * Checks the camera from its pure functions up to its effects on a running app. The first tests
 * feed views, items and canvas sizes, many of them zero, infinite or NaN, to the functions that
 * only compute a view. The CameraApp tests then call the operations that change the app and look
 * at the board's view, the glide and flick in the canvas state, and dirty_since. Time comes from
 * the test clock, so start times can be compared exactly.
 */
#include "app/canvas/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "app/shell/app.h"
#include "support/test_app.h"

namespace qv {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::nanf("");

Item item_at_rect(std::uint64_t id, Vec2 pos, Vec2 size) {
  Item item;
  item.id = id;
  item.pos = pos;
  item.size = size;
  return item;
}

// A single NaN or infinity in the offset or the zoom makes the whole view unusable, so all three
// numbers are tested.
bool finite(const View& v) {
  return std::isfinite(v.offset.x) && std::isfinite(v.offset.y) && std::isfinite(v.zoom);
}

// Finite zooms outside the range go to the nearest limit, which for zero and negative ones is
// MIN_ZOOM. NaN and both infinities become 1 instead, so +infinity does not end at MAX_ZOOM.
// Offsets are mended one coordinate at a time: {NaN, 6} keeps its 6. A huge but finite offset such
// as 1e30 must stay as it is.
TEST(SaneView, MendsWhatTheMappingCannotUse) {
  struct Case {
    View in;
    View out;
  };
  const Case cases[] = {
      {{{5, 6}, 2.0f}, {{5, 6}, 2.0f}},
      {{{5, 6}, 0.0f}, {{5, 6}, MIN_ZOOM}},
      {{{5, 6}, -0.0f}, {{5, 6}, MIN_ZOOM}},
      {{{5, 6}, -3.0f}, {{5, 6}, MIN_ZOOM}},
      {{{5, 6}, 0.01f}, {{5, 6}, MIN_ZOOM}},
      {{{5, 6}, 0.02f}, {{5, 6}, 0.02f}},
      {{{5, 6}, 50.0f}, {{5, 6}, 50.0f}},
      {{{5, 6}, 51.0f}, {{5, 6}, MAX_ZOOM}},
      {{{5, 6}, kNaN}, {{5, 6}, 1.0f}},
      {{{5, 6}, kInf}, {{5, 6}, 1.0f}},
      {{{5, 6}, -kInf}, {{5, 6}, 1.0f}},
      {{{kNaN, 6}, 2.0f}, {{0, 6}, 2.0f}},
      {{{5, -kInf}, 2.0f}, {{5, 0}, 2.0f}},
      {{{kInf, kNaN}, kNaN}, {{0, 0}, 1.0f}},
      {{{-1e30f, 1e30f}, 2.0f}, {{-1e30f, 1e30f}, 2.0f}},
  };
  for (const Case& c : cases) {
    const View got = sane_view(c.in);
    const std::string label = std::to_string(c.in.offset.x) + "," + std::to_string(c.in.offset.y) + " zoom " +
                              std::to_string(c.in.zoom);
    EXPECT_EQ(got.offset, c.out.offset) << label;
    EXPECT_EQ(got.zoom, c.out.zoom) << label;
    // The mapping of a finite point through a sane view is finite both ways.
    const Vec2 s = screen_to_board(got, {10, 20}, {300, 400});
    const Vec2 b = board_to_screen(got, {10, 20}, {300, 400});
    EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(b.x) && std::isfinite(b.y))
        << label;
  }
}

// The ids come in a set without a dependable order, so the result follows the list: ids 9 and 5
// stand at indices 2 and 0 and give {0, 2}. The unknown id 77 is passed over.
TEST(ItemsInSet, IndicesInListOrder) {
  const std::vector<Item> items{item_at_rect(5, {}, {}), item_at_rect(2, {}, {}), item_at_rect(9, {}, {})};
  EXPECT_EQ(items_in_set(items, {9, 5, 77}), (std::vector<std::size_t>{0, 2}));
  EXPECT_TRUE(items_in_set(items, {}).empty());
  EXPECT_TRUE(items_in_set({}, {1}).empty());
}

// The wanted zoom is 0.9 × the smaller of canvas width / box width and canvas height / box height,
// kept within 0.02 to 50, and the offset centres the box. For the 100 × 100 square that is 0.9 ×
// 800 / 100 = 7.2, so the box covers 720 points and leaves (1000 − 720) / 2 = 140 and (800 − 720)
// / 2 = 40.
TEST(FitTarget, Cases) {
  const Vec2 canvas{1000, 800};
  struct Case {
    const char* name;
    std::vector<Item> items;
    std::unordered_set<std::uint64_t> selection;
    View want;
  };
  // Centring is offset = canvas centre − box centre × zoom. The point at (10, 20) with zoom 50
  // gives 500 − 500 = 0 and 400 − 1000 = −600. An empty selection means the whole board, but one
  // with only unknown ids gives the default view. Item 3 of the mixed case has finite numbers, yet
  // its right edge, 3e38 + 3e38, overflows a float.
  const Case cases[] = {
      {"empty board", {}, {}, {{0, 0}, 1.0f}},
      {"selection of missing ids", {item_at_rect(1, {0, 0}, {100, 100})}, {42}, {{0, 0}, 1.0f}},
      {"square: the height decides", {item_at_rect(1, {0, 0}, {100, 100})}, {}, {{140, 40}, 7.2f}},
      {"zero width and height: zoom 50, centred",
       {item_at_rect(1, {10, 20}, {0, 0})},
       {},
       {{0, -600}, 50.0f}},
      {"very wide: the width decides", {item_at_rect(1, {0, 0}, {10000, 10})}, {}, {{50, 399.55f}, 0.09f}},
      {"zero height: the width decides", {item_at_rect(1, {0, 0}, {1000, 0})}, {}, {{50, 400}, 0.9f}},
      {"tiny: at most 50", {item_at_rect(1, {0, 0}, {1, 1})}, {}, {{475, 375}, 50.0f}},
      {"huge: at least 0.02", {item_at_rect(1, {0, 0}, {1e7f, 1e7f})}, {}, {{-99500, -99600}, 0.02f}},
      {"box over two items",
       {item_at_rect(1, {0, 0}, {10, 10}), item_at_rect(2, {90, 90}, {10, 10})},
       {},
       {{140, 40}, 7.2f}},
      {"only the selection",
       {item_at_rect(1, {0, 0}, {100, 100}), item_at_rect(2, {5000, 5000}, {10, 10})},
       {1},
       {{140, 40}, 7.2f}},
      {"items that are not finite are left out",
       {item_at_rect(1, {0, 0}, {100, 100}), item_at_rect(2, {kNaN, 0}, {10, 10}),
        item_at_rect(3, {3e38f, 0}, {3e38f, 1})},
       {},
       {{140, 40}, 7.2f}},
      {"only items that are not finite", {item_at_rect(2, {kInf, 0}, {10, 10})}, {}, {{0, 0}, 1.0f}},
  };
  for (const Case& c : cases) {
    const View got = fit_target(c.items, c.selection, canvas);
    // The zoom tolerance is relative, because the wanted values run from 0.02 to 50 and one fixed
    // margin would be too wide for the small ones.
    EXPECT_NEAR(got.zoom, c.want.zoom, 1e-5f * c.want.zoom) << c.name;
    EXPECT_NEAR(got.offset.x, c.want.offset.x, 1e-3f) << c.name;
    EXPECT_NEAR(got.offset.y, c.want.offset.y, 1e-3f) << c.name;
  }
}

// Each item is finite with finite edges, but the box around both is 6e38 wide, beyond the largest
// float of about 3.4e38. The canvases add a zero size and a NaN width.
TEST(FitTarget, StaysFiniteNearTheFloatLimits) {
  const std::vector<Item> items{item_at_rect(1, {-3e38f, -3e38f}, {1, 1}),
                                item_at_rect(2, {3e38f, 3e38f}, {1, 1})};
  for (Vec2 canvas : {Vec2{1000, 800}, Vec2{0, 0}, Vec2{kNaN, 800}}) {
    const View v = fit_target(items, {}, canvas);
    EXPECT_TRUE(finite(v)) << canvas.x;
    EXPECT_GE(v.zoom, MIN_ZOOM);
    EXPECT_LE(v.zoom, MAX_ZOOM);
  }
  // A box without size in a canvas without size would make a plain division 0 / 0, which is NaN.
  EXPECT_TRUE(finite(fit_target({item_at_rect(1, {0, 0}, {0, 0})}, {}, {0, 0})));
}

// Zooming to 100% moves only the offset needed to hold the board point under s. The origin is not
// zero, so mixing up screen and canvas coordinates shows.
TEST(Zoom100View, KeepsTheBoardPointUnderThePoint) {
  const Vec2 origin{30, 40};
  const View views[] = {{{0, 0}, 1}, {{100, -50}, 0.02f}, {{-7, 3}, 2.5f}, {{1e4f, 1e4f}, 50}};
  const Vec2 points[] = {{30, 40}, {500, 400}, {1280, 0}, {-20, 900}};
  for (const View& view : views)
    for (Vec2 s : points) {
      const Vec2 before = screen_to_board(view, origin, s);
      const View after = zoom_100_view(view, origin, s);
      EXPECT_EQ(after.zoom, 1.0f);
      const Vec2 still = screen_to_board(after, origin, s);
      // The margin grows with the coordinate, since at zoom 0.02 board values get large: (1280 −
      // 30 − 100) / 0.02 = 57500.
      EXPECT_NEAR(still.x, before.x, 1e-3f * (1 + std::abs(before.x)));
      EXPECT_NEAR(still.y, before.y, 1e-3f * (1 + std::abs(before.y)));
    }
}

TEST(Zoom100View, BrokenViewsGiveFiniteViews) {
  for (View broken : {View{{0, 0}, 0.0f}, View{{kNaN, 0}, 1.0f}, View{{0, 0}, kInf}, View{{0, 0}, -2.0f}}) {
    const View v = zoom_100_view(broken, {0, 0}, {100, 100});
    EXPECT_TRUE(finite(v));
    EXPECT_EQ(v.zoom, 1.0f);
  }
  // Here the view is sound and the screen point is infinite; the result must still be finite.
  EXPECT_TRUE(finite(zoom_100_view(View{}, {0, 0}, {kInf, 0})));
}

// GoogleTest builds a new fixture for each test, so no view, glide or stamp carries over. t must
// be declared before app, which refers into it.
struct CameraApp : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;
  // The same size as in the FitTarget cases, so 7.2, 140 and 40 come back below. It starts 30
  // points down, and the offset stays 40, which shows that offsets count from the canvas corner
  // and not from the window's.
  const Rect canvas = Rect::from_min_size({0, 30}, {1000, 800});

  void add(Item item) { app.board.items.push_back(std::move(item)); }
};

// With animations on, fit_view leaves the view alone and only records a glide from the current
// view to the target, starting at the clock's time. The board is stamped as changed right away,
// before the view has moved.
TEST_F(CameraApp, FitViewGlidesWithAnimationsOn) {
  add(item_at_rect(1, {0, 0}, {100, 100}));
  app.board.view = View{{3, 4}, 2.0f};
  t.clock.time = 1234.0;
  fit_view(app, canvas);
  EXPECT_EQ(app.board.view.offset, (Vec2{3, 4}));  // the motion step moves it
  ASSERT_TRUE(app.canvas_state.motion.glide);
  EXPECT_EQ(app.canvas_state.motion.glide->from.zoom, 2.0f);
  EXPECT_EQ(app.canvas_state.motion.glide->from.offset, (Vec2{3, 4}));
  EXPECT_NEAR(app.canvas_state.motion.glide->to.zoom, 7.2f, 1e-5f);
  EXPECT_NEAR(app.canvas_state.motion.glide->to.offset.x, 140.0f, 1e-3f);
  EXPECT_EQ(app.canvas_state.motion.glide->start, 1234.0);
  EXPECT_EQ(app.dirty_since, 1234.0);
}

// The leftover glide must be cleared as well as the view set, or it would still be there to move
// the view away from the fitted one.
TEST_F(CameraApp, FitViewJumpsWithAnimationsOff) {
  app.animations = false;
  add(item_at_rect(1, {0, 0}, {100, 100}));
  app.canvas_state.motion.glide = Glide{View{}, View{{9, 9}, 9}, 0.0};  // from before the setting changed
  fit_view(app, canvas);
  EXPECT_FALSE(app.canvas_state.motion.glide);
  EXPECT_NEAR(app.board.view.zoom, 7.2f, 1e-5f);
  EXPECT_NEAR(app.board.view.offset.x, 140.0f, 1e-3f);
  EXPECT_NEAR(app.board.view.offset.y, 40.0f, 1e-3f);
}

// Only item 2 is selected, and its pos and size give the usual 7.2. If the item at 5000 were
// counted too, the box would be 5010 wide and the zoom about 0.14.
TEST_F(CameraApp, FitViewTakesTheSelectionAndPinnedItemsWhereTheyStand) {
  app.animations = false;
  Item pinned = item_at_rect(2, {0, 0}, {100, 100});
  pinned.pinned = Rect4{500, 500, 50, 50};  // pos and size as place_pinned_items left them
  add(item_at_rect(1, {5000, 5000}, {10, 10}));
  add(pinned);
  app.editing.selection = {2};
  fit_view(app, canvas);
  EXPECT_NEAR(app.board.view.zoom, 7.2f, 1e-5f);

  app.editing.selection = {99};  // none of its ids exists
  fit_view(app, canvas);
  EXPECT_EQ(app.board.view.zoom, 1.0f);
  EXPECT_EQ(app.board.view.offset, (Vec2{0, 0}));
}

// The view starts away from the default, so the result can only come from fit_view having set it.
TEST_F(CameraApp, EmptyBoardFitsToTheOrigin) {
  app.animations = false;
  app.board.view = View{{70, 80}, 3.0f};
  fit_view(app, canvas);
  EXPECT_EQ(app.board.view.offset, (Vec2{0, 0}));
  EXPECT_EQ(app.board.view.zoom, 1.0f);
}

// The numbers are exact in binary, which allows comparing with EXPECT_EQ: the board point is (420
// − 100) / 4 = 80 and (330 − 30 − 50) / 4 = 62.5. There is no glide, although animations are on in
// a fresh app.
TEST_F(CameraApp, Zoom100AtSetsTheViewAtOnce) {
  app.board.view = View{{100, 50}, 4.0f};
  const Vec2 origin{0, 30};
  const Vec2 s{420, 330};
  const Vec2 before = screen_to_board(app.board.view, origin, s);
  zoom_100_at(app, origin, s);
  EXPECT_EQ(app.board.view.zoom, 1.0f);
  EXPECT_EQ(screen_to_board(app.board.view, origin, s), before);
  EXPECT_FALSE(app.canvas_state.motion.glide);
}

// The new glide starts from the board's current view, neither from the old glide's start nor from
// its end, so the picture does not jump.
TEST_F(CameraApp, GlideToViewReplacesARunningGlideFromThisFramesView) {
  app.canvas_state.motion.glide = Glide{View{}, View{{9, 9}, 9}, 1.0};
  app.board.view = View{{5, 5}, 2.0f};  // where the running glide has got to
  t.clock.time = 2000.0;
  glide_to_view(app, View{{1, 2}, 3.0f});
  ASSERT_TRUE(app.canvas_state.motion.glide);
  EXPECT_EQ(app.canvas_state.motion.glide->from.offset, (Vec2{5, 5}));
  EXPECT_EQ(app.canvas_state.motion.glide->to.offset, (Vec2{1, 2}));
  EXPECT_EQ(app.canvas_state.motion.glide->to.zoom, 3.0f);
  EXPECT_EQ(app.canvas_state.motion.glide->start, 2000.0);
}

// Both ends of a glide are mended, and so is a view set directly with animations off: zoom 1000
// ends at MAX_ZOOM.
TEST_F(CameraApp, GlideTargetsAndStartsAreMadeSane) {
  app.board.view = View{{kNaN, 0}, 0.0f};
  glide_to_view(app, View{{kInf, 1}, kNaN});
  ASSERT_TRUE(app.canvas_state.motion.glide);
  EXPECT_TRUE(finite(app.canvas_state.motion.glide->from));
  EXPECT_EQ(app.canvas_state.motion.glide->from.zoom, MIN_ZOOM);
  EXPECT_EQ(app.canvas_state.motion.glide->to.offset, (Vec2{0, 1}));
  EXPECT_EQ(app.canvas_state.motion.glide->to.zoom, 1.0f);

  app.animations = false;
  glide_to_view(app, View{{1, 2}, 1000.0f});
  EXPECT_EQ(app.board.view.offset, (Vec2{1, 2}));
  EXPECT_EQ(app.board.view.zoom, MAX_ZOOM);
}

// The limit of 1600 applies to the length of the velocity, not to its single coordinates: {1200,
// 1200} is about 1697 and flicks, {1000, 1000} is about 1414 and does not. An infinite speed is
// refused even though it is above the limit.
TEST_F(CameraApp, StartFlick) {
  struct Case {
    bool animations;
    Vec2 velocity;
    bool flicks;
  };
  const Case cases[] = {
      {true, {1600, 0}, false},  // exactly the limit: strictly faster is needed
      {true, {0, -1600.5f}, true}, {true, {1200, 1200}, true},  // 1697 points/s
      {true, {1000, 1000}, false}, {false, {5000, 0}, false},
      {true, {kNaN, 0}, false},    {true, {kInf, 0}, false},
  };
  for (const Case& c : cases) {
    app.animations = c.animations;
    // Cleared so that a refused start is not judged by the flick of the case before.
    app.canvas_state.motion.flick.reset();
    const bool started = start_flick(app, c.velocity, {4, 5});
    EXPECT_EQ(started, c.flicks) << c.velocity.x << "," << c.velocity.y;
    EXPECT_EQ(app.canvas_state.motion.flick.has_value(), c.flicks) << c.velocity.x << "," << c.velocity.y;
    if (c.flicks) {
      EXPECT_EQ(app.canvas_state.motion.flick->items, (std::vector<std::uint64_t>{4, 5}));
      EXPECT_EQ(app.canvas_state.motion.flick->velocity, c.velocity);
    }
  }
  EXPECT_EQ(app.dirty_since, std::nullopt);  // the motion step stamps a flick, not its start
}

// The second start takes over both the items and the velocity; item 1 is not merged in. An empty
// list is a valid start and not a refusal.
TEST_F(CameraApp, AFlickReplacesTheOneRunningAndAnEmptyListThrowsTheCamera) {
  ASSERT_TRUE(start_flick(app, {2000, 0}, {1}));
  ASSERT_TRUE(start_flick(app, {0, 3000}, {}));
  EXPECT_TRUE(app.canvas_state.motion.flick->items.empty());
  EXPECT_EQ(app.canvas_state.motion.flick->velocity, (Vec2{0, 3000}));
}

// Both motions are set by hand, so one call has to clear the two of them together.
TEST_F(CameraApp, StopEndsGlideAndFlick) {
  app.canvas_state.motion.glide = Glide{};
  app.canvas_state.motion.flick = Flick{{}, {2000, 0}};
  stop_camera_motion(app);
  EXPECT_FALSE(app.canvas_state.motion.glide);
  EXPECT_FALSE(app.canvas_state.motion.flick);
}

// dirty_since keeps the time of the first change: the run at 50 stamps it and the run at 60 must
// leave it. Each operation is tried with animations on and off, because gliding and jumping take
// different ways through the code.
TEST_F(CameraApp, EveryCameraChangeStampsOnlyWhenUnset) {
  const std::pair<const char*, std::function<void()>> operations[] = {
      {"fit_view", [&] { fit_view(app, canvas); }},
      {"zoom_100_at",
       [&] {
         zoom_100_at(app, {0, 0}, {10, 10});
       }},
      {"glide_to_view",
       [&] {
         glide_to_view(app, View{{1, 1}, 2});
       }},
  };
  for (bool animations : {true, false})
    for (const auto& [name, run] : operations) {
      app.animations = animations;
      // Each operation begins unstamped; otherwise the stamp of the one before would satisfy the
      // check.
      app.dirty_since.reset();
      t.clock.time = 50.0;
      run();
      EXPECT_EQ(app.dirty_since, 50.0) << name;
      t.clock.time = 60.0;
      run();
      EXPECT_EQ(app.dirty_since, 50.0) << name;
    }
}

}  // namespace
}  // namespace qv
