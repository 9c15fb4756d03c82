/*
 * Starts an App on a temporary board folder and checks what it loads, then drives whole frames to
 * check autosave, closing and the notices about failed saves. Each test owns its App, while the
 * fixture holds the folder, the fake host that records window calls and the fake clock. Time
 * stands still unless a test sets clock.time, so delays are exact and no test sleeps. The frame
 * tests mark the board changed through dirty_since, run a frame, then look at the disk, the host
 * and the app's state.
 */
#include "app/shell/app.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/shell/save_notice.h"
#include "i18n/i18n.h"
#include "support/env.h"
#include "support/fake_host.h"
#include "support/imgui_frame.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace qv {
namespace {

using testing::FakeClock;
using testing::FakeHost;
using testing::TempDir;
using testing::write_file;

// The member order matters: env is built from dir's path, and dir, as the first member, is removed
// last. The App is local to each test, so it is gone before the host and clock it was given.
struct AppFixture : ::testing::Test {
  TempDir dir;
  testing::UserFoldersAt env{dir.path()};
  FakeHost host;
  FakeClock clock;

  // With the default empty text no board.json is written, so the App starts on a new board. EXPECT
  // is used because ASSERT returns void and cannot stand in a function that returns a value.
  std::unique_ptr<App> open(const std::string& board_json = "") {
    if (!board_json.empty()) write_file(dir / "board" / "board.json", board_json);
    auto store = open_board_folder(dir / "board");
    EXPECT_TRUE(store.ok());
    return std::make_unique<App>(std::move(*store), host, clock);
  }
};

TEST_F(AppFixture, NewBoardOpensWithHelpShown) {
  auto app = open();
  EXPECT_TRUE(app->canvas_state.help_open);
  EXPECT_EQ(app->board.view.offset, (Vec2{0, 0}));
  EXPECT_EQ(app->board.view.zoom, 1.0f);
  EXPECT_FALSE(app->store.load_error);
  EXPECT_EQ(app->generation, 0u);
  EXPECT_EQ(app->study.loupe_zoom, 3.0f);
  EXPECT_EQ(app->editing.radial_ring, (std::array<std::uint8_t, 8>{8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(app->canvas_state.draw_tool, MarkShape::Arrow);
  EXPECT_TRUE(app->canvas_state.show_drawings);
  // The scan time and the animation epoch start at the clock's present time, not at zero, so both
  // count from the opening.
  EXPECT_EQ(app->sources.last_watch_scan, clock.time);
  EXPECT_EQ(app->pictures.anim.epoch, clock.time);
  EXPECT_EQ(App::auto_save_interval(), 30.0);
  EXPECT_EQ(app->clear_color(), (std::array<float, 4>{0, 0, 0, 0}));
}

TEST_F(AppFixture, DamagedBoardOpensEmptyWithHelpHidden) {
  ::testing::internal::CaptureStderr();
  // The JSON breaks off inside the array. The board ends up as empty as a new one, and load_error
  // is what tells the two apart; help stays hidden here.
  auto app = open("{\"items\": [");
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(app->board.items.empty());
  EXPECT_TRUE(app->store.load_error);
  EXPECT_FALSE(app->canvas_state.help_open);
}

TEST_F(AppFixture, BoardWithItemsOpensWithHelpHidden) {
  auto app =
      open(R"({"items": [{"id": 1, "file": "", "pos": [0, 0], "size": [1, 1]}], "view": {"offset": [5, 6],
      "zoom": 2}, "next_id": 2})");
  EXPECT_EQ(app->board.items.size(), 1u);
  EXPECT_FALSE(app->canvas_state.help_open);
  EXPECT_EQ(app->board.view.zoom, 2.0f);
}

TEST_F(AppFixture, SettingsAreReadAtStart) {
  // The file must exist before open(), because the App reads its settings while it is built. The
  // keys left out, minimap and check_updates, keep their default of true.
  write_file(dir / "config" / "quiverlen" / "settings.json", R"({"animations": false, "language": "ca"})");
  auto app = open();
  EXPECT_FALSE(app->animations);
  EXPECT_TRUE(app->minimap);
  EXPECT_TRUE(app->check_updates);
  EXPECT_EQ(app->language, "ca");
}

TEST_F(AppFixture, ChannelsCarryMessagesToTheFrameLoop) {
  auto app = open();
  // The copied sender still feeds the app's own receiver, which is how a worker can hold one of
  // its own. Once the single message is taken, try_recv comes back empty instead of waiting.
  Sender<TextureResult> worker = app->texture_tx;
  worker.send(TextureResult{"k", "f", 0, std::string("broken")});
  auto got = app->texture_rx.try_recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->key, "k");
  EXPECT_FALSE(app->texture_rx.try_recv());
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Adds an ImGui context without a real window, so that App::update can run whole frames. A test's
// App is destroyed before this context.
struct AppFrames : AppFixture {
  testing::HeadlessImGui imgui;

  // The input is taken by value and its time and size are overwritten here, so a test can pass the
  // same close request twice and each frame still gets the current clock.
  void run(App& app, FrameInput input) {
    input.now = clock.time;
    input.window_size = {1280, 800};
    imgui.frame([&] { app.update(input); });
  }
};

TEST_F(AppFrames, CloseSavesAndPrunesThenCloses) {
  auto app = open();
  // The board has no items, so nothing uses this picture and the prune that follows a good save
  // should delete it. The close also writes board.json although nothing was marked as changed.
  write_file(dir / "board" / "images" / "000000000000000f.png", "x");
  FrameInput close;
  close.close_requested = true;
  run(*app, close);
  EXPECT_TRUE(host.closed);
  EXPECT_TRUE(std::filesystem::exists(dir / "board" / "board.json"));
  EXPECT_FALSE(std::filesystem::exists(dir / "board" / "images" / "000000000000000f.png"));
}

TEST_F(AppFrames, FailedSaveRefusesTheFirstCloseAndNeverPrunes) {
  auto app = open();
  write_file(dir / "board" / "images" / "000000000000000f.png", "x");
  app->board.view.zoom = NAN;  // cannot be saved
  FrameInput close;
  close.close_requested = true;
  ::testing::internal::CaptureStderr();
  run(*app, close);
  EXPECT_FALSE(host.closed);
  ASSERT_TRUE(app->canvas_state.hint);
  // Searching backwards from position 0 can only match at the start, so this checks the prefix and
  // leaves the reason after it open.
  EXPECT_EQ(app->canvas_state.hint->text.rfind("Save failed: ", 0), 0u);
  // The same request a second time closes the window although the save still fails. The error goes
  // to stderr, and the unused picture stays, since pruning needs a good save first.
  run(*app, close);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(host.closed);
  EXPECT_NE(err.find("quiverlen: "), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "board" / "images" / "000000000000000f.png"));
}

// The board folder taken away while the board is open; `file` puts a file in its place.
void take_the_folder_away(const std::filesystem::path& folder, bool file = false) {
  std::filesystem::remove_all(folder);
  // While a plain file has this name, no directory can be created there. Without the file, a test
  // can bring the folder back with create_directories.
  if (file) write_file(folder, "a file where the board was");
}

// ImGui remembers a window after it stops being drawn, so finding it by name is not enough; Active
// tells whether the latest frame submitted it.
bool save_notice_shown() {
  const ImGuiWindow* window = ImGui::FindWindowByName("quiverlen-save-failed");
  return window != nullptr && window->Active;
}

TEST_F(AppFrames, AFailedSaveLeavesANoticeUntilASaveSucceeds) {
  auto app = open();
  app->board.items.push_back(Item{});
  app->dirty_since = clock.time;
  take_the_folder_away(dir / "board");
  // One second is past the 0.8 second autosave delay, so the next frame tries to save and fails on
  // the absent folder.
  clock.time += 1.0;
  run(*app, {});
  ASSERT_TRUE(app->save_error);
  EXPECT_EQ(save_notice_lines(*app), std::vector<std::string>{"Not saved: " + *app->save_error});
  EXPECT_EQ(testing::hint_text(*app), "Save failed: " + *app->save_error);

  // Long after the hint has gone, and while no try is due, the notice stays.
  for (const double later : {1.0, 10.0}) {
    // The steps add up to 11 seconds after the failure, still short of the 30 second wait before
    // the next try.
    clock.time += later;
    run(*app, {});
    EXPECT_TRUE(save_notice_shown()) << later;
  }
  EXPECT_FALSE(app->canvas_state.hint);
  std::filesystem::create_directories(dir / "board");
  // Now 41 seconds have passed since the failure, so a new try is due, and the folder is there
  // again to take it.
  clock.time += App::auto_save_interval();
  run(*app, {});
  EXPECT_TRUE(std::filesystem::exists(dir / "board" / "board.json"));
  EXPECT_FALSE(app->save_error);
  EXPECT_TRUE(save_notice_lines(*app).empty());
  // One more frame, which begins with no save error, is run before checking that the window has
  // gone.
  run(*app, {});
  EXPECT_FALSE(save_notice_shown());
}

TEST_F(AppFrames, ARefusedCloseSaysThatClosingAgainQuitsWithoutSaving) {
  auto app = open();
  take_the_folder_away(dir / "board", true);
  FrameInput close;
  close.close_requested = true;
  run(*app, close);
  EXPECT_FALSE(host.closed);
  ASSERT_TRUE(app->save_error);
  // Copied, because the app's own error may change with later saves, while the checks below need
  // the text of this refusal.
  const std::string reason = *app->save_error;
  const std::string refusal = "Save failed: " + reason + " · Closing again quits without saving";
  EXPECT_EQ(testing::hint_text(*app), refusal);
  EXPECT_EQ(save_notice_lines(*app),
            (std::vector<std::string>{"Not saved: " + reason, "Closing again quits without saving"}));
  clock.time += 1.0;
  run(*app, {});
  EXPECT_TRUE(save_notice_shown());
  EXPECT_EQ(testing::hint_text(*app), refusal);  // no autosave try replaces it at once
  // The notice lines are built anew at each call, so they follow the language without another
  // frame; the reason itself is not translated. The language is set for the whole process, so
  // English is put back below, and a failed EXPECT does not stop the test before that.
  set_language(SPANISH);
  EXPECT_EQ(
      save_notice_lines(*app),
      (std::vector<std::string>{"Sin guardar: " + reason, "Si vuelves a cerrar, se cierra sin guardar"}));
  set_language(CATALAN);
  EXPECT_EQ(save_notice_lines(*app),
            (std::vector<std::string>{"Sense desar: " + reason, "Si tornes a tancar, es tanca sense desar"}));
  set_language(ENGLISH);

  ::testing::internal::CaptureStderr();
  run(*app, close);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(host.closed);
  EXPECT_NE(err.find("quiverlen: closed without saving: " + reason), std::string::npos) << err;
}

TEST_F(AppFrames, AfterAGoodSaveTheNextFailedCloseIsRefusedAgain) {
  auto app = open();
  take_the_folder_away(dir / "board");
  FrameInput close;
  close.close_requested = true;
  run(*app, close);
  ASSERT_FALSE(host.closed);

  // Nothing was changed, yet what the disk holds is not this board: the autosave tries again.
  std::filesystem::create_directories(dir / "board");
  clock.time += App::auto_save_interval();
  run(*app, {});
  EXPECT_TRUE(std::filesystem::exists(dir / "board" / "board.json"));
  EXPECT_FALSE(app->save_error);

  take_the_folder_away(dir / "board");
  // The good save in between has used up the earlier refusal. Without that reset this close would
  // count as the second one and quit without saving.
  run(*app, close);
  EXPECT_FALSE(host.closed);
  // Two lines mean the reason plus the warning about closing again; a failed autosave alone gives
  // one.
  EXPECT_EQ(save_notice_lines(*app).size(), 2u);
}

TEST_F(AppFrames, AGoodSaveEndsTheWaitAfterAFailedOne) {
  auto app = open();
  app->board.view.zoom = NAN;  // cannot be saved
  app->dirty_since = clock.time;
  clock.time += 1.0;
  run(*app, {});
  ASSERT_TRUE(app->save_error);
  app->board.view.zoom = 1.0f;
  EXPECT_EQ(app->save_now(), App::SaveOutcome::Saved);  // as Ctrl+S does
  std::filesystem::remove(dir / "board" / "board.json");
  app->dirty_since = clock.time;
  // 0.8 seconds is the normal delay after a change. If the wait from the failed save still held,
  // nothing would be written for about 30 seconds. The file was removed first so that its return
  // proves a new save.
  clock.time += 0.8;
  run(*app, {});
  EXPECT_TRUE(std::filesystem::exists(dir / "board" / "board.json"));
}

TEST_F(AppFrames, BoardWithANumberPastTheFloatRangeStillSavesNewWork) {
  // 1e39 is beyond the largest float, about 3.4e38. Loading holds it to that maximum instead of
  // infinity, which JSON cannot express, so the board can be saved and the value reads back the
  // same.
  auto app = open(R"({"items": [{"id": 1, "file": "", "pos": [1e39, 0.0], "size": [10, 10]}],
      "view": {"offset": [0, 0], "zoom": 1}, "next_id": 2})");
  ASSERT_FALSE(app->store.load_error);
  app->add_note({0, 0}, {100, 100});
  ASSERT_EQ(app->board.items.size(), 2u);
  FrameInput close;
  close.close_requested = true;
  run(*app, close);
  EXPECT_TRUE(host.closed);
  EXPECT_FALSE(app->canvas_state.hint && app->canvas_state.hint->text.rfind("Save failed: ", 0) == 0);

  const std::string saved = testing::read_file(dir / "board" / "board.json");
  EXPECT_NE(saved.find("3.4028235e+38"), std::string::npos);
  EXPECT_NE(saved.find("\"Note\""), std::string::npos);
  auto back = parse_board(saved);
  ASSERT_TRUE(back.ok()) << back.error().text;
  ASSERT_EQ(back->items.size(), 2u);
  EXPECT_EQ(back->items[0].pos.x, std::numeric_limits<float>::max());
  EXPECT_TRUE(back->items[1].kind.is<Kind::Note>());
}

TEST_F(AppFrames, AutosaveAfterTheDelayAndBackOffAfterAFailure) {
  auto app = open();
  // The first frames ask for more while the toolkit's new windows measure themselves.
  run(*app, {});
  run(*app, {});
  app->dirty_since = clock.time;
  run(*app, {});
  EXPECT_FALSE(std::filesystem::exists(dir / "board" / "board.json"));
  // The frame asks to be woken when the save falls due, 0.8 seconds on; without that, an idle
  // window would not draw the frame that saves.
  EXPECT_GE(host.repaint->last_delay.load(), 0.79);
  clock.time += 0.8;
  run(*app, {});
  EXPECT_TRUE(std::filesystem::exists(dir / "board" / "board.json"));
  EXPECT_FALSE(app->dirty_since);

  app->board.view.zoom = NAN;
  app->dirty_since = clock.time;
  clock.time += 1.0;
  run(*app, {});
  EXPECT_TRUE(app->dirty_since);
  const double hint_at = app->canvas_state.hint->at;
  clock.time += 1.0;
  run(*app, {});  // no new try (and no new hint) before the back-off ends
  clock.time += 0.1;
  run(*app, {});  // the frame after the "Not saved" notice first measured itself
  EXPECT_EQ(app->canvas_state.hint->at, hint_at);
  // With a retry 30 seconds after the failure and 1.1 seconds gone, about 28.9 remain. The lower
  // bound of 27 leaves some room.
  EXPECT_GE(host.repaint->last_delay.load(), 27.0);
}

TEST_F(AppFrames, GuardedBoardClosesAtOnceAndIsNeverWritten) {
  ::testing::internal::CaptureStderr();
  auto app = open("[");
  ::testing::internal::GetCapturedStderr();
  // The change is five seconds old, far past the delay, yet a board that failed to load is not
  // saved. Closing is not refused either, and the damaged file keeps its exact content.
  app->dirty_since = clock.time - 5.0;
  run(*app, {});
  FrameInput close;
  close.close_requested = true;
  run(*app, close);
  EXPECT_TRUE(host.closed);
  EXPECT_EQ(testing::read_file(dir / "board" / "board.json"), "[");
}

TEST_F(AppFrames, WindowLevelIsSentInTheFirstFrameAndAgainWhenCleared) {
  auto app = open();
  // Starts at the opposite of the board's level, so that sending the normal level shows. Later
  // changes to the board's setting go out only after level_sent is cleared.
  host.on_top = true;
  run(*app, {});
  EXPECT_FALSE(host.on_top);  // the normal level, sent even so
  app->board.window.always_on_top = true;
  run(*app, {});
  EXPECT_FALSE(host.on_top);  // once only
  app->level_sent = false;
  run(*app, {});
  EXPECT_TRUE(host.on_top);
}

TEST_F(AppFrames, AutosaveFollowsTheFirstUnsavedChange) {
  auto app = open();
  const double start = clock.time;
  const auto saved = [&] { return std::filesystem::exists(dir / "board" / "board.json"); };
  // Keeps the time of the first unsaved change. Edits at 0.5 and 0.7 therefore do not push back
  // the save due at 0.8, and steady editing cannot put it off for ever.
  const auto edit = [&] {
    if (!app->dirty_since) app->dirty_since = clock.time;
  };
  for (double at : {0.0, 0.5, 0.7}) {
    clock.time = start + at;
    edit();
    run(*app, {});
    EXPECT_FALSE(saved()) << at;
  }
  clock.time = start + 0.8;
  run(*app, {});
  EXPECT_TRUE(saved());
  std::filesystem::remove(dir / "board" / "board.json");
  clock.time = start + 0.9;
  edit();
  run(*app, {});
  // The edit at 0.9 makes the save due at 1.7, so at 1.69 nothing is written and the requested
  // wake-up is 0.01 seconds away.
  clock.time = start + 1.69;
  run(*app, {});
  EXPECT_FALSE(saved());
  EXPECT_NEAR(host.repaint->last_delay.load(), 0.01, 1e-6);
  clock.time = start + 1.7;
  run(*app, {});
  EXPECT_TRUE(saved());
}

}  // namespace
}  // namespace qv
