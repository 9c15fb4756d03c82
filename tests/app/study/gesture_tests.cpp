/*
 * Checks timed gesture practice and the surprise picture. The first tests feed plain numbers to
 * the label, ring and remaining-time functions. The others run on an App with a hand-moved clock:
 * starting practice opens the focus view and puts a GestureTimer in its state, and pause, skip,
 * time change and tick then work on that timer. Chance is taken out by random_index_override, a
 * global that the fixture sets before each test and clears after it. The surprise tests add a
 * second board on disk and a recent.json, and follow a choice across the switch of boards.
 */
#include "app/study/gesture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "app/editing/keys.h"
#include "app/shell/app.h"
#include "storage/user_files.h"
#include "support/imgui_frame.h"
#include "support/items.h"
#include "support/test_app.h"
#include "ui/recording_painter.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace paint_record;

using testing::picture_card;
Item picture(std::uint64_t id, Vec2 pos = {}) {
  return picture_card(id, pos);
}

TEST(GestureLabels, DurationsAndCountdowns) {
  // Minutes are cut, not rounded: 90 s reads as 1 min.
  const std::vector<std::pair<std::uint32_t, std::string>> durations = {
      {30, "30 s"}, {59, "59 s"}, {60, "1 min"}, {90, "1 min"}, {600, "10 min"}};
  for (const auto& [seconds, text] : durations)
    EXPECT_EQ(duration_label(seconds), text) << seconds;
  // Seconds are rounded up, so 0:00 appears only when the time is really over: 0.4 gives 0:01 and
  // 59.2 gives 1:00. Huge values are held at the largest 32-bit count, 4294967295 = 71582788 × 60
  // + 15. NaN counts as nothing left.
  const std::vector<std::pair<float, std::string>> countdowns = {
      {59.2f, "1:00"},   {0.4f, "0:01"},  {0.0f, "0:00"},         {-3.0f, "0:00"},
      {600.0f, "10:00"}, {61.0f, "1:01"}, {1e12f, "71582788:15"}, {NAN, "0:00"}};
  for (const auto& [left, text] : countdowns)
    EXPECT_EQ(countdown_label(left), text) << left;
}

TEST(GestureRing, ColourAndPoints) {
  // The limit of 5 seconds itself already warns.
  EXPECT_TRUE(countdown_ring_warns(5.0f));
  EXPECT_FALSE(countdown_ring_warns(5.1f));
  EXPECT_TRUE(countdown_ring_warns(0.0f));

  // A quarter left: 17 points from 12 o'clock clockwise to 3 o'clock, the last one held at f.
  const Vec2 c{100, 100};
  // A quarter of 64 segments is 16, and a line of 16 segments has 17 points. Since y grows
  // downwards, 12 o'clock is at 100 − 26 = 74.
  const auto points = countdown_ring_points(64, 0.25f, c, 26.0f, 16);
  ASSERT_EQ(points.size(), 17u);
  EXPECT_NEAR(points.front().x, 100.0f, 1e-4f);
  EXPECT_NEAR(points.front().y, 74.0f, 1e-4f);
  EXPECT_NEAR(points.back().x, 126.0f, 1e-4f);
  EXPECT_NEAR(points.back().y, 100.0f, 1e-4f);
  // Indices past f stay at f.
  const auto held = countdown_ring_points(64, 0.1f, c, 26.0f, 8);
  // 0.1 of the ring is 6.4 segments, so indices 7 and 8 both lie past the end and fall on the same
  // point.
  EXPECT_EQ(held[7], held[8]);
  // With nothing left there is still one point, so front() and back() stay valid.
  EXPECT_EQ(countdown_ring_points(64, 0.0f, c, 26.0f, 0).size(), 1u);
}

TEST(GestureRemaining, PausedTimeDoesNotCount) {
  // The fields are start, pause instant, seconds per picture and picture count.
  GestureTimer timer{100.0, std::nullopt, 60, 1};
  EXPECT_FLOAT_EQ(gesture_remaining(timer, 115.0).left, 45.0f);
  EXPECT_FLOAT_EQ(gesture_remaining(timer, 115.0).elapsed, 15.0f);
  EXPECT_EQ(gesture_remaining(timer, 200.0).left, 0.0f);
  EXPECT_EQ(gesture_remaining(timer, 90.0).left, 60.0f);  // a start in the future
  timer.paused_at = 110.0;
  // While paused, the pause instant replaces the current time: 110 − 100 = 10 s are used up,
  // however late it is asked.
  EXPECT_FLOAT_EQ(gesture_remaining(timer, 500.0).left, 50.0f);
}

TEST(RandomIndex, AlwaysBelowN) {
  // With n = 1 the only valid index is 0, which makes it the strictest case.
  for (std::size_t n : {1u, 2u, 3u, 1000u})
    for (int i = 0; i < 200; ++i)
      EXPECT_LT(random_index(n), n);
}

struct Gesture : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;

  // Makes every choice predictable. The value returned must stay below n, just as for the real
  // function.
  void SetUp() override {
    // The last candidate, always.
    random_index_override = [](std::size_t n) { return n - 1; };
  }
  // The override is global, so leaving it set would carry over into later tests in the same
  // process, such as those on random_index itself.
  void TearDown() override { random_index_override = nullptr; }
  void add(Item item) { app.board.items.push_back(std::move(item)); }
  FocusState& state() { return *app.study.focus; }
  // Needs both an open view and a running timer; neither is checked here.
  GestureTimer& timer() { return *state().gesture; }
  std::string hint() const { return app.canvas_state.hint ? app.canvas_state.hint->text : ""; }
};

TEST_F(Gesture, StartsOnARandomPictureAndNeedsPictures) {
  start_gesture_practice(app);
  EXPECT_FALSE(app.study.focus);
  EXPECT_EQ(hint(), "Add some images first, then start gesture practice");

  add(picture(1));
  add(picture(2, {200, 0}));
  start_gesture_practice(app);
  ASSERT_TRUE(app.study.focus);
  EXPECT_EQ(state().shown, 2u);
  EXPECT_EQ(timer().seconds, 60u);
  EXPECT_EQ(timer().count, 1u);
  EXPECT_EQ(timer().start, t.clock.time);
  EXPECT_EQ(hint(), "Gesture practice: G changes the time, Space pauses");
}

TEST_F(Gesture, TimeOutWithOnePictureRestartsTheTimer) {
  add(picture(1));
  start_gesture_practice(app);
  t.clock.time += 30.0;
  gesture_tick(app);
  EXPECT_EQ(timer().count, 1u);
  // With time left, the tick asks for another frame in 0.1 s, which keeps the countdown moving
  // without any input.
  EXPECT_EQ(t.host.repaint->last_delay, 0.1);
  t.clock.time += 30.0;
  // The full 60 s are up. The single picture is also the only choice, so it stays, but the count
  // goes up and the timer starts again.
  gesture_tick(app);
  EXPECT_EQ(state().shown, 1u);
  EXPECT_EQ(timer().count, 2u);
  EXPECT_EQ(timer().start, t.clock.time);
}

TEST_F(Gesture, CyclingTheTime) {
  add(picture(1));
  open_focus(app, 1);
  struct Case {
    std::optional<std::uint32_t> from;
    std::optional<std::uint32_t> to;
    std::string hint;
  };
  // The next time is the first in the list that is longer than the current one, so 45 goes to 60
  // although it is not in the list itself. From 600 or above there is none, and practice ends.
  const std::vector<Case> cases = {
      {std::nullopt, 30, "Gesture practice: 30 s per picture"},
      {30, 60, "Gesture practice: 1 min per picture"},
      {45, 60, "Gesture practice: 1 min per picture"},
      {300, 600, "Gesture practice: 10 min per picture"},
      {600, std::nullopt, "Gesture practice off"},
      {900, std::nullopt, "Gesture practice off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    state().gesture.reset();
    // Starts paused and with count 4, so the checks can tell that a new time ends the pause and
    // restarts the clock but keeps the count.
    if (c.from) state().gesture = GestureTimer{0.0, 5.0, *c.from, 4};
    cycle_gesture_time(app);
    EXPECT_EQ(hint(), c.hint);
    ASSERT_EQ(state().gesture.has_value(), c.to.has_value());
    if (!c.to) continue;
    EXPECT_EQ(timer().seconds, *c.to);
    EXPECT_EQ(timer().count, c.from ? 4u : 1u);
    EXPECT_EQ(timer().start, t.clock.time);
    EXPECT_FALSE(timer().paused_at);
  }
  // In Compare, G does nothing.
  add(picture(2, {200, 0}));
  state().gesture.reset();
  state().mode.value = FocusMode::Compare{2};
  cycle_gesture_time(app);
  EXPECT_FALSE(state().gesture);
}

TEST_F(Gesture, PauseResumeAndSkipWhilePaused) {
  add(picture(1));
  add(picture(2, {200, 0}));
  add(picture(3, {400, 0}));
  start_gesture_practice(app);
  t.clock.time += 12.5;
  toggle_gesture_pause(app);
  const float left = gesture_remaining(timer(), t.clock.time).left;
  t.clock.time += 20.0;
  gesture_tick(app);  // paused: no time-out
  toggle_gesture_pause(app);
  // 12.5 s are used before the pause, so 47.5 s are left, and the 20 s spent paused must not
  // change that.
  EXPECT_EQ(gesture_remaining(timer(), t.clock.time).left, left);

  toggle_gesture_pause(app);
  const std::uint64_t before = state().shown;
  // Skipping while paused keeps the pause, now dated to this moment: the new picture has its full
  // 60 s, and they do not run until practice is resumed.
  gesture_next(app);
  EXPECT_NE(state().shown, before);
  EXPECT_EQ(app.editing.selection, (IdSet{state().shown}));
  EXPECT_EQ(timer().paused_at, t.clock.time);
  EXPECT_EQ(gesture_remaining(timer(), t.clock.time + 100.0).left, 60.0f);
  EXPECT_EQ(timer().count, 2u);
}

TEST_F(Gesture, RingShowsThePause) {
  add(picture(1));
  start_gesture_practice(app);
  toggle_gesture_pause(app);
  RecordingPainter painter;
  paint_countdown_ring(app, painter, {{0, 0}, {800, 600}});
  std::vector<std::string> texts;
  for (const Text& text : painter.all<Text>())
    texts.push_back(text.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"\u275a\u275a", "paused"}));
  ASSERT_EQ(painter.all<Polyline>().size(), 1u);
  // Paused at the very start, nothing has elapsed: 64 segments and so 65 points, in the colour
  // used when time is not short.
  EXPECT_EQ(painter.all<Polyline>()[0].points.size(), 65u);  // a full ring
  EXPECT_EQ(painter.all<Polyline>()[0].color, PremulColor::opaque(90, 160, 255));
}

// ---------------------------------------------------------------------------------------
// The surprise picture

struct Surprise : Gesture {
  fs::path other = t.dir / "other";

  void SetUp() override {
    // Keeps the fixed random choice of the base fixture, which this override would otherwise
    // replace.
    Gesture::SetUp();
    app.board.items = {picture(1), picture(2, {200, 0})};
    // Both boards go to disk, because recent boards are read from their saved files and a switch
    // opens the other folder.
    ASSERT_TRUE(save_board(app.store, app.board).ok());
    Board board;
    board.items = {picture(7), picture(8, {200, 0})};
    auto store = open_board_folder(other);
    ASSERT_TRUE(store.ok());
    ASSERT_TRUE(save_board(*store, board).ok());
  }
  // recent.json as written by an earlier run, links and all.
  void recent(const std::vector<fs::path>& boards) {
    // Built by hand with the paths inserted unescaped, so they must not contain quotes or
    // backslashes.
    std::string json = "{\"boards\":[";
    for (std::size_t i = 0; i < boards.size(); ++i)
      json += (i ? ",\"" : "\"") + boards[i].string() + "\"";
    json += "]}";
    testing::write_file(user_folders()->config / "recent.json", json);
  }
};

TEST_F(Surprise, CandidatesOfThisBoardAndTheRecentOnes) {
  const fs::path alias = t.dir / "alias";
  fs::create_directory_symlink(app.store.path, alias);
  testing::write_file(t.dir / "broken" / "board.json", "{");
  // The first two entries are the open board under other spellings and must not add its pictures
  // twice. The broken and the missing board are skipped without an error.
  recent({alias, t.dir / "board" / ".", t.dir / "broken", t.dir / "gone", other});
  // The picture now shown is not a candidate, so of this board only 2 remains.
  open_focus(app, 1);
  const auto candidates = surprise_candidates(app);
  std::vector<std::pair<std::optional<fs::path>, std::uint64_t>> got;
  for (const SurpriseCandidate& c : candidates)
    got.emplace_back(c.folder, c.id);
  // A candidate without a folder belongs to the open board.
  const std::vector<std::pair<std::optional<fs::path>, std::uint64_t>> expected = {
      {std::nullopt, 2}, {other, 7}, {other, 8}};
  EXPECT_EQ(got, expected);
  // Reading the other boards wrote nothing.
  EXPECT_FALSE(fs::exists(t.dir / "broken" / "images"));
}

// Each press reads a recent board again only when its board.json is another file or changed.
TEST_F(Surprise, RecentBoardsAreReadAgainOnlyWhenTheyChanged) {
  recent({other});
  const auto ids_of_other = [&] {
    std::vector<std::uint64_t> ids;
    for (const SurpriseCandidate& c : surprise_candidates(app))
      if (c.folder) ids.push_back(c.id);
    return ids;
  };
  EXPECT_EQ(ids_of_other(), (std::vector<std::uint64_t>{7, 8}));
  // The same bytes' length and times: the file is taken as unchanged, so it is not read again.
  const fs::path json = other / "board.json";
  struct stat before {};
  ASSERT_EQ(::stat(json.c_str(), &before), 0);
  std::string bytes = testing::read_file(json);
  const std::size_t at = bytes.find("\"id\": 7");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 7] = '5';
  {
    // Opened for update, so the bytes are replaced in place and the file keeps its identity and
    // length; saving through a rename would make it another file.
    std::FILE* file = std::fopen(json.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  // Writing has changed the modification time, so both times are put back to the nanosecond.
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, json.c_str(), times, 0), 0);
  EXPECT_EQ(ids_of_other(), (std::vector<std::uint64_t>{7, 8}));
  // Saved again (a new file through a rename): read again.
  Board board;
  board.items = {picture(7), picture(9, {200, 0})};
  auto store = open_board_folder(other);
  ASSERT_TRUE(store.ok());
  ASSERT_TRUE(save_board(*store, board).ok());
  EXPECT_EQ(ids_of_other(), (std::vector<std::uint64_t>{7, 9}));
  // No longer recent: forgotten.
  recent({});
  EXPECT_TRUE(ids_of_other().empty());
  // The remembered pictures of a board go as soon as it leaves the recent list, so the store
  // cannot keep growing with old boards.
  EXPECT_TRUE(app.study.recent_pictures.empty());
}

TEST_F(Surprise, OpensAPictureOfAnotherBoard) {
  recent({other});
  surprise_me(app);
  EXPECT_EQ(app.store.path, other);
  ASSERT_TRUE(app.study.focus);
  // The candidates are 1 and 2 here, then 7 and 8 of the other board; the override takes the last.
  EXPECT_EQ(state().shown, 8u);
  EXPECT_EQ(hint(), "Surprise! From \u201cother\u201d");
}

TEST_F(Surprise, OnThisBoardWithoutHint) {
  // Picks the first candidate instead, which belongs to the open board, so there is no switch and
  // no need to say where it came from.
  random_index_override = [](std::size_t) { return 0; };
  surprise_me(app);
  ASSERT_TRUE(app.study.focus);
  EXPECT_EQ(state().shown, 1u);
  EXPECT_EQ(hint(), "");
}

TEST_F(Surprise, NothingToShow) {
  app.board.items = {picture(1)};
  // The board's one picture is already shown and therefore excluded, which leaves no candidates;
  // the view stays as it was.
  open_focus(app, 1);
  surprise_me(app);
  EXPECT_EQ(hint(), "Add some images first, then press S for a surprise");
  EXPECT_EQ(state().shown, 1u);
}

TEST_F(Surprise, AFailedSwitchOpensNothing) {
  // The open board has a picture 8 too, shown in the view; the other board's 8 is chosen.
  app.board.items = {picture(8)};
  open_focus(app, 8);
  // Both boards have a picture 8, so the shown id proves nothing. Opening would drop this timer,
  // so its survival is the evidence.
  state().gesture = GestureTimer{};
  recent({other});
  app.board.view.zoom = NAN;  // the save before the switch fails
  // Marks the board as having unsaved changes, so the switch has to save first and meets the
  // failure.
  app.dirty_since = t.clock.time;
  surprise_me(app);
  EXPECT_EQ(app.store.path, t.dir / "board");
  // Searching back from position 0 can match only at the start, so this tests the prefix and
  // leaves the reason open.
  EXPECT_EQ(hint().rfind("Save failed: ", 0), 0u);
  ASSERT_TRUE(app.study.focus);
  EXPECT_TRUE(state().gesture);  // not opened anew
}

// S on an empty board, as the window sends it: the other board's picture stays open in the
// frames after the switch.
TEST_F(Surprise, SFromAnEmptyBoardKeepsTheViewOpen) {
  app.board.items.clear();
  recent({other});
  testing::HeadlessImGui imgui;
  FrameInput input;
  input.window_size = {1280, 800};
  KeyEvent s;
  s.key = keys::letter('s');
  // The same press arrives as a key and as text, and both are cleared after the first frame so
  // that S is pressed once.
  input.keys = {s};
  input.text = "s";
  // Several frames, because the view could also be lost after the switch, when the new board is
  // updated for the first time.
  for (int frame = 0; frame < 5; ++frame) {
    input.now = t.clock.time;
    imgui.frame([&] { app.update(input); });
    input.keys.clear();
    input.text.clear();
    t.clock.time += 0.1;
  }
  EXPECT_EQ(app.store.path, other);
  ASSERT_TRUE(app.study.focus);
  EXPECT_EQ(state().shown, 8u);
}

}  // namespace
}  // namespace qv
