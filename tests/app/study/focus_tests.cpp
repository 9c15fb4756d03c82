/*
 * Checks the focus view, which shows one picture large or two compared, from its geometry up to
 * whole frames. The first half feeds plain item lists, rectangles and FocusState values to
 * functions that return order, pairs, cells, rectangles or captions, with no App behind them. The
 * second half drives an App: a test fills the board, opens the view, sends FrameInput through
 * focus_input or app.update, and reads the result back from app.study.focus, the selection, the
 * hint or the recorded paint calls. That optional state is shared between the steps, so a test
 * must open the view before it touches state(). Time moves only when a test changes t.clock.time,
 * which makes flights and fades exact.
 */
#include "app/study/focus.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "app/editing/keys.h"
#include "app/shell/app.h"
#include "i18n/i18n.h"
#include "support/fake_textures.h"
#include "support/imgui_frame.h"
#include "support/items.h"
#include "support/test_app.h"
#include "ui/recording_painter.h"

namespace qv {
namespace {

using namespace paint_record;

// Position is the top left corner. With the default size the centre lies 40 below the top and the
// bottom 80 below it, and the row cases of ReadingOrder count on these numbers.
Item picture(std::uint64_t id, Vec2 pos, Vec2 size = {100, 80}) {
  return testing::picture_card(id, pos, size);
}

// Starts from a picture at the same place and of the same size, so a test that leaves the note out
// can only have gone by its kind or its missing file.
Item note(std::uint64_t id, Vec2 pos) {
  Item item = picture(id, pos);
  item.file.clear();
  item.kind = Kind::Note{};
  return item;
}

// Covers Shift and Ctrl; a test that needs Alt or a repeat sets that field on the event itself.
KeyEvent press(std::int32_t key, bool shift = false, bool ctrl = false) {
  KeyEvent event;
  event.key = key;
  event.mods.shift = shift;
  event.mods.ctrl = ctrl;
  return event;
}

// ---------------------------------------------------------------------------------------
// On records

TEST(ReadingOrder, RowsByCentreThenLeftToRight) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    std::vector<std::uint64_t> expected;
  };
  // In "one row, by x" the centres are at 40, 50 and 30, well above each bottom edge, so x alone
  // decides: 0, 150, 300 gives 2, 3, 1. "Centre on the bottom edge" puts the second centre at 40 +
  // 40 = 80, equal to the first one's bottom, which fixes the comparison as inclusive.
  const std::vector<Case> cases = {
      {"empty", {}, {}},
      {"other kinds are left out", {note(1, {0, 0}), picture(2, {0, 0})}, {2}},
      {"one row, by x", {picture(1, {300, 0}), picture(2, {0, 10}), picture(3, {150, -10})}, {2, 3, 1}},
      // Same size, but the second's centre (90) lies below the first's bottom (80).
      {"centre below the first one's bottom starts a row",
       {picture(1, {0, 0}), picture(2, {-200, 50})},
       {1, 2}},
      {"centre on the bottom edge joins", {picture(1, {0, 0}), picture(2, {-200, 40})}, {2, 1}},
      // The third overlaps the second but its centre (110) is below the first one's bottom (100).
      {"only the row's first item counts",
       {picture(1, {0, 0}, {100, 100}), picture(2, {200, 40}, {100, 100}), picture(3, {-100, 90}, {100, 40})},
       {1, 2, 3}},
      {"rows from top to bottom whatever the board order",
       {picture(1, {0, 500}), picture(2, {0, 0})},
       {2, 1}},
      {"equal x keeps the board order", {picture(5, {0, 0}), picture(4, {0, 5})}, {5, 4}},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message. The check below is an EXPECT, so a failing case does
    // not hide the ones after it.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reading_order(c.items), c.expected);
  }
}

TEST(SelectedPair, ExactlyTwoSelectedPicturesInReadingOrder) {
  // Pictures 1 and 2 share a row and 2 is further left, so the pair is {2, 1} although 1 comes
  // first on the board. The note sits exactly on picture 2 to show that overlap plays no part.
  const std::vector<Item> items = {picture(1, {400, 0}), picture(2, {0, 0}), picture(3, {0, 300}),
                                   note(4, {0, 0})};
  EXPECT_EQ(selected_pair(items, {1, 2}), (std::pair<std::uint64_t, std::uint64_t>{2, 1}));
  // A selected note is not counted, so two pictures and a note still make a pair.
  EXPECT_EQ(selected_pair(items, {1, 2, 4}), (std::pair<std::uint64_t, std::uint64_t>{2, 1}));
  EXPECT_FALSE(selected_pair(items, {1, 2, 3}));
  // One picture and one note is a single picture, hence no pair.
  EXPECT_FALSE(selected_pair(items, {1, 4}));
  EXPECT_FALSE(selected_pair(items, {}));
}

TEST(CompareCells, SideBySideUnlessStackingGivesMoreThanFifteenPercent) {
  // Expected cells leave a gap of 24 between the two pictures: (1024 − 24) / 2 = 500 wide side by
  // side, and (1000 − 24) / 2 = 488 high when stacked.
  const Rect wide{{0, 0}, {1024, 400}};
  const Rect tall{{0, 0}, {600, 1000}};
  const Rect half_wide_left{{0, 0}, {500, 400}};
  const Rect half_tall_top{{0, 0}, {600, 488}};
  struct Case {
    const char* name;
    Rect area;
    std::vector<Vec2> sizes;
    std::vector<Rect> expected;
  };
  // In the tall area, side by side cells are 288 wide and scale a 400 × 300 picture by 0.72, while
  // stacked cells of 600 × 488 scale it by 1.5, so stacking wins clearly. In the wide area,
  // stacked cells would be only 188 high, so the pair stays side by side. The area is split for
  // exactly two sizes; with three, each gets the whole of it.
  const std::vector<Case> cases = {
      {"one picture takes the area", wide, {{4, 3}}, {wide}},
      {"three pictures, one cell each", wide, {{4, 3}, {4, 3}, {4, 3}}, {wide, wide, wide}},
      {"landscape and portrait in a wide area",
       wide,
       {{400, 300}, {300, 400}},
       {half_wide_left, {{524, 0}, {1024, 400}}}},
      {"two landscapes in a tall area",
       tall,
       {{400, 300}, {400, 300}},
       {half_tall_top, {{0, 512}, {600, 1000}}}},
      // Squares in a square area: both layouts give each the same room.
      {"a tie stays side by side",
       {{0, 0}, {1024, 1024}},
       {{1, 1}, {1, 1}},
       {{{0, 0}, {500, 1024}}, {{524, 0}, {1024, 1024}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compare_cells(c.area, c.sizes), c.expected);
  }
}

TEST(FitIntoCell, CentredAndNeverDegenerate) {
  // The scale is the smaller of 100/200 and 100/100, so the picture becomes 100 × 50 and the spare
  // 50 is shared above and below: 25 to 75.
  EXPECT_EQ(fit_into_cell({200, 100}, {{0, 0}, {100, 100}}), (Rect{{0, 25}, {100, 75}}));
  // Sizes below 1 count as 1; the scale never drops below 0.01.
  EXPECT_EQ(fit_into_cell({0, 0}, {{0, 0}, {10, 10}}), (Rect{{0, 0}, {10, 10}}));
  // The cell is a point, which would give scale 0. The floor of 0.01 leaves 10 × 10 centred on (5,
  // 5), so the rectangle may be larger than its cell but keeps a size.
  EXPECT_EQ(fit_into_cell({1000, 1000}, {{5, 5}, {5, 5}}), (Rect{{0, 0}, {10, 10}}));
}

FocusState single(std::uint64_t shown) {
  FocusState state;
  state.shown = shown;
  return state;
}

// The second picture lives inside the mode, not beside shown, so switching back to Single drops
// it. The overlay flag is a separate field and is meant for use together with Compare.
FocusState compare(std::uint64_t shown, std::uint64_t second, bool overlay = false) {
  FocusState state = single(shown);
  state.mode.value = FocusMode::Compare{second};
  state.overlay = overlay;
  return state;
}

TEST(FocusLayout, AreaInsetAndMissingPictures) {
  const Rect canvas{{0, 0}, {1080, 704}};
  const std::vector<Item> items = {picture(1, {0, 0}, {100, 100}), note(2, {0, 0})};
  // The area is inset by 40 left, top and right and 64 at the bottom: 1000 × 600.
  const auto layout = focus_layout(items, single(1), canvas);
  // Stops the test here if the layout is empty, since the next lines index into it.
  ASSERT_EQ(layout.size(), 1u);
  EXPECT_EQ(layout[0].cell, (Rect{{40, 40}, {1040, 640}}));
  // The square picture is limited by the height of 600. The remaining 1000 − 600 = 400 is split
  // evenly, so it starts at 40 + 200 = 240.
  EXPECT_EQ(layout[0].rect, (Rect{{240, 40}, {840, 640}}));
  EXPECT_EQ(layout[0].item.id, 1u);
  // Any kind can be looked up; a missing one empties the layout.
  EXPECT_EQ(focus_layout(items, compare(1, 2), canvas).size(), 2u);
  // One missing picture of two gives no layout at all rather than a layout of the one that is
  // left, so callers can treat an empty result as "something shown is gone".
  EXPECT_TRUE(focus_layout(items, compare(1, 9), canvas).empty());
  EXPECT_TRUE(focus_layout(items, single(9), canvas).empty());
}

TEST(FocusLayout, OverlayFitsTheTopPictureIntoTheBottomOne) {
  const Rect canvas{{0, 0}, {1080, 704}};
  const std::vector<Item> items = {picture(1, {0, 0}, {100, 100}), picture(2, {0, 0}, {200, 100})};
  FocusState state = compare(1, 2, true);
  // The nudge is a fraction of the bottom picture's size, not pixels: 0.25 × 600 = 150 and −0.5 ×
  // 600 = −300. That keeps the line-up when the window changes size.
  state.nudge = {0.25f, -0.5f};
  state.overlay_zoom = 0.5f;
  const auto layout = focus_layout(items, state, canvas);
  ASSERT_EQ(layout.size(), 2u);
  const Rect bottom{{240, 40}, {840, 640}};
  EXPECT_EQ(layout[0].rect, bottom);
  // Fitted into the bottom: 600 × 300 about (540, 340), moved by (150, −300), halved.
  EXPECT_EQ(layout[1].rect, (Rect{{540, -35}, {840, 115}}));
  // Overlaid pictures share one cell instead of splitting the area.
  EXPECT_EQ(layout[0].cell, layout[1].cell);
}

TEST(ZoomedFocusRects, ZoomAndPanAboutTheRightPicture) {
  FocusPicture a{picture(1, {}), {{0, 0}, {100, 100}}, {}};
  FocusPicture b{picture(2, {}), {{200, 0}, {300, 50}}, {}};
  FocusState state = compare(1, 2);
  state.zoom = 2.0f;
  // Pan is a fraction of the picture's unzoomed size. For the first picture, 0.5 × 100 moves the
  // centre from 50 to 100, and the doubled width of 200 then spans 0 to 200.
  state.pan = {0.5f, 0.0f};
  // Side by side each zooms about itself.
  EXPECT_EQ(zoomed_focus_rects({a, b}, state),
            (std::vector<Rect>{{{0, -50}, {200, 150}}, {{200, -25}, {400, 75}}}));
  // Overlaid, both zoom about the bottom picture and move with its size.
  state.overlay = true;
  // The second picture's left edge is 150 right of the bottom one's centre at 50. Doubled that is
  // 350, plus the shared pan of 50 gives 400. Using one centre for both keeps the line-up intact
  // while zooming.
  EXPECT_EQ(zoomed_focus_rects({a, b}, state),
            (std::vector<Rect>{{{0, -50}, {200, 150}}, {{400, -50}, {600, 50}}}));
}

TEST(FocusCaptions, TrimmedAndBlankOnesLeftOut) {
  FocusPicture a{picture(1, {}), {}, {}};
  // Copies differ in the caption alone, so that is what decides which ones stay.
  FocusPicture b = a;
  FocusPicture c = a;
  a.item.caption = "  hands \n";
  b.item.caption = " \t ";
  c.item.caption = "feet";
  EXPECT_EQ(focus_captions({a, b, c}), (std::vector<std::string>{"hands", "feet"}));
}

TEST(SecondsSince, FutureInstantsCountAsNothing) {
  EXPECT_FLOAT_EQ(seconds_since(10.0, 10.25), 0.25f);
  // An instant ahead of the clock would give a negative age, so it is cut to 0 and no fade or
  // flight sees time running backwards.
  EXPECT_EQ(seconds_since(10.0, 9.0), 0.0f);
}

// ---------------------------------------------------------------------------------------
// On the App

struct Focus : ::testing::Test {
  // Must stay above app, since members are built in order of declaration and the reference below
  // binds to the App inside it.
  testing::TestApp t;
  App& app = *t.app;
  const Rect canvas{{0, 0}, {1280, 800}};

  // Every test starts with the help closed.
  void SetUp() override { app.canvas_state.help_open = false; }
  // Raises next_id past the id just added, so an item made later by the App cannot get an id that
  // is already on the board.
  void add(Item item) {
    app.board.next_id = std::max(app.board.next_id, item.id + 1);
    app.board.items.push_back(std::move(item));
  }
  // Five pictures: 1 2 3 in the first row, 4 5 in the second.
  void five() {
    for (std::uint64_t i = 0; i < 3; ++i)
      add(picture(i + 1, {static_cast<float>(i) * 200.0f, 0}));
    add(picture(4, {0, 300}));
    add(picture(5, {200, 300}));
  }
  // Sends all events in one frame, in order, straight to focus_input. The empty last argument
  // means that no text field has the keyboard and no panel is under the pointer.
  void keys(std::vector<KeyEvent> events) {
    FrameInput input;
    input.keys = std::move(events);
    input.window_size = canvas.max;
    focus_input(app, input, canvas, {});
  }
  // Dereferences an optional without a check: calling it while the view is closed is undefined,
  // which is why tests assert app.study.focus first.
  FocusState& state() { return *app.study.focus; }
  // No hint and a hint with empty text both read as "".
  std::string hint() const { return app.canvas_state.hint ? app.canvas_state.hint->text : ""; }
};

TEST_F(Focus, EnterChoosesWhatToOpen) {
  five();
  // The board's view is the identity: picture 3 lies under (450, 40).
  const Vec2 over_three{450, 40};
  struct Case {
    const char* name;
    IdSet selection;
    std::optional<Vec2> pointer;
    std::uint64_t shown;
    std::optional<std::uint64_t> second;
  };
  // Priority from high to low: exactly two selected pictures, the picture under the pointer, the
  // first selected one, the first in reading order. With all five selected the pair rule does not
  // apply, so picture 1 opens alone.
  const std::vector<Case> cases = {
      {"two selected beat the pointer, in reading order", {5, 2}, over_three, 2, 5},
      {"the picture under the pointer beats one selected", {4}, over_three, 3, std::nullopt},
      {"the first selected picture in board order", {5, 4, 1, 2, 3}, std::nullopt, 1, std::nullopt},
      {"nothing selected: the picture under the pointer", {}, over_three, 3, std::nullopt},
      {"nothing selected, no pointer: the first in reading order", {}, std::nullopt, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one App, so the view from the case before has to go first.
    app.study.focus.reset();
    app.editing.selection = c.selection;
    enter_focus(app, canvas.min, c.pointer);
    ASSERT_TRUE(app.study.focus);
    EXPECT_EQ(state().shown, c.shown);
    EXPECT_EQ(state().mode.second(), c.second);
    // Entering rewrites the selection to what is shown. With five selected and picture 1 opened,
    // {1} remains.
    IdSet shown{c.shown};
    if (c.second) shown.insert(*c.second);
    EXPECT_EQ(app.editing.selection, shown);
  }
}

TEST_F(Focus, EnterWithoutPicturesSaysSo) {
  add(note(1, {0, 0}));
  // The pointer is over the note, which does not count as a picture to open.
  enter_focus(app, canvas.min, Vec2{10, 10});
  EXPECT_FALSE(app.study.focus);
  EXPECT_EQ(hint(), "No images to focus on");
}

TEST_F(Focus, OpeningClosesTheRingAndTheSearchAndKeepsTheLineUp) {
  five();
  app.editing.radial_center = Vec2{1, 1};
  app.editing.search = "x";
  open_focus(app, 2);
  // Sets values that opening again must treat differently: the nudge survives, while the gesture
  // timer is dropped and the zoom returns to 1.
  state().nudge = {0.1f, 0.1f};
  state().gesture = GestureTimer{};
  state().zoom = 3.0f;
  open_focus(app, 4);
  EXPECT_FALSE(app.editing.radial_center);
  EXPECT_FALSE(app.editing.search);
  EXPECT_EQ(state().shown, 4u);
  EXPECT_EQ(state().nudge, (Vec2{0.1f, 0.1f}));
  EXPECT_FALSE(state().gesture);
  EXPECT_EQ(state().zoom, 1.0f);
  EXPECT_EQ(state().opened, t.clock.time);
  // Without animations the flight is already over.
  app.animations = false;
  open_focus(app, 4);
  // Switching animations off needs no separate path: the start is dated back by the length of the
  // flight, so progress is already 1 at the current time.
  EXPECT_DOUBLE_EQ(state().opened, t.clock.time - FOCUS_FLIGHT_SECONDS);
  EXPECT_EQ(focus_progress(state(), t.clock.time), 1.0f);
}

TEST_F(Focus, SteppingInSingleAndCompare) {
  five();
  open_focus(app, 1);
  focus_step(app, false);
  EXPECT_EQ(state().shown, 5u);  // wraps backwards
  // Two steps forward from 5 go past the end to 1 and then to 2.
  focus_step(app, true);
  focus_step(app, true);
  EXPECT_EQ(state().shown, 2u);
  EXPECT_EQ(app.editing.selection, (IdSet{2}));

  // In Compare the first picture is never the second one.
  state().mode.value = FocusMode::Compare{5};
  std::vector<std::uint64_t> seconds;
  for (int i = 0; i < 4; ++i) {
    focus_step(app, true);
    seconds.push_back(*state().mode.second());
  }
  EXPECT_EQ(seconds, (std::vector<std::uint64_t>{1, 3, 4, 5}));
  EXPECT_EQ(app.editing.selection, (IdSet{2, 5}));

  // A picture no longer in the order continues from the first candidate.
  state().mode.value = FocusMode::Single{};
  // Id 99 is not on the board. The step counts from the first candidate, picture 1, and so lands
  // on 2.
  state().shown = 99;
  focus_step(app, true);
  EXPECT_EQ(state().shown, 2u);
}

TEST_F(Focus, SteppingNeedsTwoCandidates) {
  add(picture(1, {0, 0}));
  add(picture(2, {200, 0}));
  open_focus(app, 1);
  state().mode.value = FocusMode::Compare{2};
  // Stepping to another picture would reset the zoom, so a zoom that stays at 2 shows that the
  // step returned early. Picture 1 is excluded in Compare, which leaves one candidate and nowhere
  // to go.
  state().zoom = 2.0f;
  focus_step(app, true);
  EXPECT_EQ(state().mode.second(), 2u);
  EXPECT_EQ(state().zoom, 2.0f);  // nothing changed at all
}

TEST_F(Focus, ClosingRunsTheFlightBackFromWhereItStood) {
  five();
  open_focus(app, 1);
  t.clock.time += 0.13;  // half way
  state().zoom = 4.0f;
  // Closing does not clear the state: it marks it as closing and shifts opened so that progress
  // stays at 0.5, and the picture does not jump. The zoom goes back to 1 at once.
  close_focus(app);
  ASSERT_TRUE(app.study.focus);
  EXPECT_TRUE(state().closing);
  EXPECT_EQ(state().zoom, 1.0f);
  EXPECT_NEAR(focus_progress(state(), t.clock.time), 0.5f, 1e-4f);
  const Instant opened = state().opened;
  // Moves the clock between the two calls, so a second close that worked out opened again would
  // store another value and fail.
  t.clock.time += 0.05;
  close_focus(app);  // a second Escape does nothing more
  EXPECT_EQ(state().opened, opened);

  app.animations = false;
  // Without animations even a view already on its way out is dropped at once.
  close_focus(app);
  EXPECT_FALSE(app.study.focus);
}

TEST_F(Focus, KeysOfTheView) {
  five();
  app.editing.selection = {1, 2};
  enter_focus(app, canvas.min, std::nullopt);
  keys({press(keys::letter('o'))});
  EXPECT_TRUE(state().overlay);
  // Turning the overlay on starts the top picture at half opacity.
  EXPECT_EQ(state().opacity, 0.5f);
  EXPECT_EQ(hint(), "Overlay: [ ] see-through, Shift+drag and Shift+scroll to line them up");
  // Each bracket moves the opacity by 0.1: 0.5 − 0.2 + 0.1 = 0.4. Eight more steps up would reach
  // 1.2 and are held at 1.
  keys({press(keys::LeftBracket), press(keys::LeftBracket), press(keys::RightBracket)});
  EXPECT_FLOAT_EQ(state().opacity, 0.4f);
  for (int i = 0; i < 8; ++i)
    keys({press(keys::RightBracket)});
  EXPECT_EQ(state().opacity, 1.0f);
  keys({press(keys::letter('o'))});
  EXPECT_FALSE(state().overlay);
  EXPECT_EQ(hint(), "Side by side");
  keys({press(keys::LeftBracket)});
  // The opacity was 1 before O was pressed, so 0.5 also shows that turning the overlay off resets
  // it; the bracket itself changed nothing.
  EXPECT_EQ(state().opacity, 0.5f);  // only in overlay

  // Home, 0 and F reset the zoom; B turns the shown pictures gray, as one undo step.
  for (std::int32_t key : {keys::Home, keys::digit(0), keys::letter('f')}) {
    state().zoom = 3.0f;
    state().pan = {0.2f, 0.2f};
    keys({press(key)});
    EXPECT_EQ(state().zoom, 1.0f);
    EXPECT_EQ(state().pan, (Vec2{}));
  }
  keys({press(keys::letter('b'))});
  EXPECT_TRUE(find_item(app.board.items, 1)->grayscale);
  EXPECT_TRUE(find_item(app.board.items, 2)->grayscale);
  EXPECT_FALSE(find_item(app.board.items, 3)->grayscale);
  // Ctrl+Z inside the view reaches the board's undo and takes the gray back.
  keys({press(keys::letter('z'), false, true)});
  EXPECT_FALSE(find_item(app.board.items, 1)->grayscale);
  keys({press(keys::letter('m'))});
  EXPECT_TRUE(find_item(app.board.items, 2)->flip_x);

  // O means nothing in Single; Escape closes.
  state().mode.value = FocusMode::Single{};
  keys({press(keys::letter('o'))});
  EXPECT_FALSE(state().overlay);
  app.animations = false;
  keys({press(keys::Escape)});
  EXPECT_FALSE(app.study.focus);
}

// The board's study keys act on the shown pictures, and the picker reads the view's cells.
TEST_F(Focus, StudyKeysAndThePickerWorkOnTheShownPictures) {
  five();
  app.editing.selection = {2};
  enter_focus(app, canvas.min, std::nullopt);
  // Keeps the starting value so that V followed by Shift+V can be checked as a round trip,
  // whatever the first step of the cycle is.
  const Analysis before = find_item(app.board.items, 2)->analysis;
  keys({press(keys::letter('v'))});
  EXPECT_NE(find_item(app.board.items, 2)->analysis, before);
  keys({press(keys::letter('v'), true)});
  EXPECT_EQ(find_item(app.board.items, 2)->analysis, before);
  keys({press(keys::letter('c'))});
  EXPECT_EQ(find_item(app.board.items, 2)->guide, Guide::Thirds);
  keys({press(keys::letter('c'), true)});
  // From Thirds, Shift+C goes to GoldenSpiral and not back to None, so it is not simply the
  // undoing of C.
  EXPECT_EQ(find_item(app.board.items, 2)->guide, Guide::GoldenSpiral);
  // Picture 1 is on the board but not shown, so its guide must stay untouched.
  EXPECT_EQ(find_item(app.board.items, 1)->guide, Guide::None);
  keys({press(keys::letter('b'), true)});
  EXPECT_EQ(app.study.board_values, BoardValues::Gray);
  KeyEvent alt_b = press(keys::letter('b'));
  alt_b.mods.alt = true;
  keys({alt_b});
  EXPECT_EQ(app.study.color_blind, ColorBlind::Deuteranopia);
  // Shift+B and Alt+B change settings of the whole study state; neither may fall through to plain
  // B, which would gray the picture.
  EXPECT_FALSE(find_item(app.board.items, 2)->grayscale);

  // A flat red picking copy: the view's picture rect gives red, the backdrop beside it nothing.
  app.pictures.pixels[find_item(app.board.items, 2)->file] = make_picture(4, 4, 200, 10, 10, 255);
  const std::vector<Rect> rects = zoomed_focus_rects(focus_layout(app, canvas), state());
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(pick_color(app, canvas, rects[0].center()), (Color{200, 10, 10}));
  // Four units left of the picture is backdrop, where there is no colour to pick.
  EXPECT_FALSE(pick_color(app, canvas, {rects[0].min.x - 4.0f, rects[0].center().y}));
}

TEST_F(Focus, KeysWaitWhileATextFieldHasTheKeyboard) {
  five();
  open_focus(app, 1);
  // With animations off, an Escape that got through would remove the view at once, so the check
  // below could not miss it.
  app.animations = false;
  FrameInput input;
  input.keys = {press(keys::Escape), press(keys::Right)};
  focus_input(app, input, canvas, {.text_focus = true, .pointer_over_panel = false});
  ASSERT_TRUE(app.study.focus);
  EXPECT_EQ(state().shown, 1u);
  // Repeats count like presses.
  input.keys = {press(keys::Right), press(keys::Right)};
  input.keys[1].repeat = true;
  focus_input(app, input, canvas, {});
  EXPECT_EQ(state().shown, 3u);
}

TEST_F(Focus, WheelZoomsAboutThePointerWithinItsLimits) {
  add(picture(1, {0, 0}, {100, 100}));
  open_focus(app, 1);
  // Taken from the layout, because the margins differ at top and bottom and the picture's centre
  // is therefore not the canvas centre.
  const Vec2 centre = focus_layout(app, canvas)[0].rect.center();
  FrameInput input;
  input.window_size = canvas.max;
  input.pointer_inside = true;
  input.pointer = centre;
  // Far more than needed, to run into the upper limit of 16.
  input.scroll = {0, 40.0f * 100};
  focus_input(app, input, canvas, {});
  EXPECT_EQ(state().zoom, 16.0f);
  EXPECT_EQ(state().pan, (Vec2{}));  // about the picture's own centre

  // Off centre, the point under the pointer stays where it is.
  state().zoom = 1.0f;
  input.pointer = centre + Vec2{100, 0};
  input.scroll = {0, 40.0f};
  const auto layout = focus_layout(app, canvas);
  focus_input(app, input, canvas, {});
  const float zoom = state().zoom;
  EXPECT_GT(zoom, 1.1f);
  const float width = layout[0].rect.width();
  // A point 100 right of the centre moves to 100 × zoom, so the picture must shift back by 100 ×
  // (zoom − 1). At a zoom of 1.2 that would be −20. Multiplying by the width turns the pan
  // fraction into pixels.
  EXPECT_NEAR(state().pan.x * width, -100.0f * (zoom - 1.0f), 1e-3f);

  input.scroll = {0, -40.0f * 100};
  focus_input(app, input, canvas, {});
  EXPECT_EQ(state().zoom, 1.0f);
  // Back at zoom 1 the pan is cleared too, so the picture cannot stay off centre.
  EXPECT_EQ(state().pan, (Vec2{}));
}

TEST_F(Focus, DragPansClampedAndAClickOutsideCloses) {
  add(picture(1, {0, 0}, {100, 100}));
  open_focus(app, 1);
  state().zoom = 2.0f;
  FrameInput input;
  input.window_size = canvas.max;
  input.pointer_inside = true;
  input.pointer = canvas.center();
  // Press and movement come in separate frames: the press starts the drag and the next frame's
  // pointer_delta moves it.
  input.buttons = {ButtonEvent{0, true, 1, input.pointer}};
  input.buttons_down[0] = true;
  focus_input(app, input, canvas, {});
  input.buttons.clear();
  // The picture is 696 wide here, so 5000 pixels would be a pan of about 7.2. The limit is half
  // the zoom, 2 / 2 = 1.
  input.pointer_delta = {5000, 0};
  input.pointer = input.pointer + input.pointer_delta;
  focus_input(app, input, canvas, {});
  EXPECT_EQ(state().pan, (Vec2{1.0f, 0.0f}));  // at most half the zoom
  EXPECT_EQ(app.cursor, Cursor::Grab);
  // Releasing a drag outside the picture is no click.
  input.pointer_delta = {};
  input.buttons_down[0] = false;
  // The release lies far outside the picture, where a plain click would close the view. It ends a
  // drag, so it must not.
  input.buttons = {ButtonEvent{0, false, 1, input.pointer}};
  focus_input(app, input, canvas, {});
  ASSERT_TRUE(app.study.focus);
  EXPECT_FALSE(state().closing);

  // A double click resets; a click on the backdrop closes.
  input.buttons = {ButtonEvent{0, false, 2, input.pointer}};
  focus_input(app, input, canvas, {});
  EXPECT_EQ(state().zoom, 1.0f);
  const Vec2 backdrop{20, 20};
  input.pointer = backdrop;
  // Press and release in a single frame still count as a click.
  input.buttons = {ButtonEvent{0, true, 1, backdrop}, ButtonEvent{0, false, 1, backdrop}};
  focus_input(app, input, canvas, {});
  EXPECT_TRUE(state().closing);
}

TEST_F(Focus, ShiftDragAndScrollLineUpTheOverlay) {
  add(picture(1, {0, 0}, {100, 100}));
  add(picture(2, {200, 0}, {100, 100}));
  open_focus(app, 1);
  state().mode.value = FocusMode::Compare{2};
  toggle_focus_overlay(app);
  // The square picture's unzoomed width. Dragging by a quarter of it must give a nudge of 0.25.
  const float size = focus_layout(app, canvas)[0].rect.width();
  FrameInput input;
  input.window_size = canvas.max;
  input.pointer_inside = true;
  input.pointer = canvas.center();
  input.mods.shift = true;
  input.buttons = {ButtonEvent{0, true, 1, input.pointer}};
  input.buttons_down[0] = true;
  focus_input(app, input, canvas, {});
  input.buttons.clear();
  input.pointer_delta = {size / 4, 0};
  input.scroll = {0, 40.0f * 1000};
  focus_input(app, input, canvas, {});
  EXPECT_FLOAT_EQ(state().nudge.x, 0.25f);
  EXPECT_EQ(state().overlay_zoom, 5.0f);
  // With Shift held the same drag and wheel act on the top picture alone, so the view's own zoom
  // stays at 1; the overlay zoom stops at its own limit of 5.
  EXPECT_EQ(state().zoom, 1.0f);
  EXPECT_EQ(app.cursor, Cursor::Move);
}

TEST_F(Focus, StatusLine) {
  five();
  open_focus(app, 4);
  const auto text = [&] {
    return focus_status_text(app, focus_layout(app, canvas), reading_order(app.board.items));
  };
  EXPECT_EQ(text(), "image 4 of 5");
  // A zoom this close to 1 is not worth a percentage, so the text stays short.
  state().zoom = 1.01f;
  EXPECT_EQ(text(), "image 4 of 5");
  state().zoom = 1.5f;
  EXPECT_EQ(text(), "image 4 of 5  \u00b7  150%");
  state().zoom = 1.0f;
  state().gesture = GestureTimer{0.0, std::nullopt, 120, 3};
  EXPECT_EQ(text(), "gesture practice · picture 3 · 2 min each");
  // The timer is still set here, so this also fixes the order: comparing beats gesture practice,
  // and the overlay text beats both.
  state().mode.value = FocusMode::Compare{5};
  EXPECT_EQ(text(), "comparing 2 images");
  state().overlay = true;
  state().opacity = 0.3f;
  // The text tells transparency, the reverse of the stored opacity: 1 − 0.3 = 70%.
  EXPECT_EQ(text(), "overlay · top picture 70% see-through");
}

// ---------------------------------------------------------------------------------------
// Painting and the frame loop

struct FocusPaint : Focus {
  testing::FakeTextures textures;
  RecordingPainter painter;
  // Clears the recorder first, so each check sees the calls of one frame only.
  void paint() {
    painter.clear();
    paint_focus_view(app, painter, canvas, textures, std::nullopt);
  }
  // Compares whole strings; part of a longer text does not count.
  bool drew_text(std::string_view text) const {
    for (const Text& drawn : painter.all<Text>())
      if (drawn.text == text) return true;
    return false;
  }
};

TEST_F(FocusPaint, FlightBackdropTextsAndHint) {
  five();
  open_focus(app, 1);
  app.show_hint("hello");
  paint();
  // At the start of the flight: an invisible backdrop, the picture still loading, no texts.
  ASSERT_FALSE(painter.all<FillRect>().empty());
  EXPECT_EQ(painter.all<FillRect>()[0].color, (PremulColor{0, 0, 0, 0}));
  EXPECT_FALSE(drew_text("image 1 of 5"));
  EXPECT_EQ(t.host.repaint->last_delay, 0.0);  // the flight asks for the next frame

  // Long enough for the flight to be over, which brings the full backdrop and the texts.
  t.clock.time += 1.0;
  app.show_hint("hello");
  textures.set_ready("p1.png", 7);
  paint();
  EXPECT_EQ(painter.all<FillRect>()[0].color, (PremulColor{0, 0, 0, 238}));
  EXPECT_TRUE(drew_text("image 1 of 5"));
  EXPECT_TRUE(drew_text("\u203a"));  // more pictures to step to
  // The picture is drawn as a mesh once its texture is ready.
  ASSERT_EQ(painter.all<Mesh>().size(), 1u);
  EXPECT_EQ(painter.all<Mesh>()[0].vertices[0].color, (PremulColor{255, 255, 255, 255}));
  for (const Text& text : painter.all<Text>())
    if (text.text == "hello") {
      EXPECT_EQ(text.top_left.y, canvas.min.y + 18.0f);  // at the top
    }
  // Needed beside the loop above, which would pass without checking anything if the hint were not
  // drawn.
  EXPECT_TRUE(drew_text("hello"));

  // A new picture fades in from a quarter.
  focus_step(app, true);
  textures.set_ready("p2.png", 8);
  paint();
  ASSERT_EQ(painter.all<Mesh>().size(), 1u);
  // The clock has not moved since the step, so the fade is at its very start: 255 / 4 = 63.75,
  // rounded to 64.
  EXPECT_EQ(painter.all<Mesh>()[0].vertices[0].color.a, 64);
}

TEST_F(FocusPaint, ClosingEndsTheViewAndAGonePictureClosesAtOnce) {
  five();
  open_focus(app, 1);
  t.clock.time += 1.0;
  close_focus(app);
  paint();
  // No time has passed since closing began, so the view is still there. Painting is what removes
  // it once the flight back has run its full length.
  EXPECT_TRUE(app.study.focus);
  t.clock.time += FOCUS_FLIGHT_SECONDS;
  paint();
  EXPECT_FALSE(app.study.focus);

  open_focus(app, 2);
  // Takes the shown picture off the board behind the view's back. The layout becomes empty, and
  // the next paint ends the view without a flight.
  std::erase_if(app.board.items, [](const Item& item) { return item.id == 2; });
  paint();
  EXPECT_FALSE(app.study.focus);
}

TEST_F(FocusPaint, FailedPictureShowsItsReason) {
  add(picture(1, {0, 0}));
  open_focus(app, 1);
  t.clock.time += 1.0;
  // A string as the texture's state stands for a failed load, and its text is the reason to be
  // painted.
  textures.states["p1.png"] = std::string("damaged PNG picture");
  paint();
  EXPECT_TRUE(drew_text("damaged PNG picture"));
}

TEST_F(Focus, FrameLoopRunsTheViewInsteadOfTheBoard) {
  // app.update builds ImGui windows, so it needs a context and must run inside a frame.
  testing::HeadlessImGui gui;
  five();
  app.editing.selection = {1, 4};
  FrameInput input;
  input.window_size = canvas.max;
  input.keys = {press(keys::Return)};
  gui.frame([&] { app.update(input); });
  ASSERT_TRUE(app.study.focus);
  EXPECT_EQ(state().mode.second(), 4u);
  // The view has a window of its own, which shows that the frame loop went through it.
  EXPECT_NE(ImGui::FindWindowByName("quiverlen-focus"), nullptr);

  // O: the overlay bar shows once the flight is over.
  t.clock.time += 1.0;
  input.now = t.clock.time;
  input.keys = {press(keys::letter('o'))};
  gui.frame([&] { app.update(input); });
  input.keys.clear();
  // Runs a frame without keys after the one that handled O, so the bar has had a frame with the
  // overlay already on.
  gui.frame([&] { app.update(input); });
  const ImGuiWindow* bar = ImGui::FindWindowByName("quiverlen-overlay-slider");
  ASSERT_NE(bar, nullptr);
  // ImGui keeps windows of earlier frames findable by name; Active tells that this one was
  // submitted in the latest frame.
  EXPECT_TRUE(bar->Active);

  // N would add a note on the board; in the view it does nothing.
  input.keys = {press(keys::letter('n'))};
  gui.frame([&] { app.update(input); });
  EXPECT_EQ(app.board.items.size(), 5u);

  app.animations = false;
  input.keys = {press(keys::Escape)};
  gui.frame([&] { app.update(input); });
  EXPECT_FALSE(app.study.focus);
}

}  // namespace
}  // namespace qv
