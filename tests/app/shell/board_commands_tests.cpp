/*
 * Checks the commands that change or copy the open board: switching folders, saving as a single
 * file, opening such a file and choosing a backup. Each test starts with an App on a saved
 * one-item board in the folder "old", with a fake desktop answering the file dialogs. Switching
 * saves the open board first and gives up if that fails, so the tests look at both the disk and
 * the state in memory. Board files are unpacked in the background, and their results take effect
 * only when poll_results collects them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "app/shell/app.h"
#include "storage/user_files.h"
#include "support/env.h"
#include "support/fake_desktop.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using testing::read_file;
using testing::write_file;

// The folder, host and clock are declared before app, so they are destroyed after it.
struct BoardCommands : ::testing::Test {
  testing::TempDir dir;
  testing::UserFoldersAt env{dir.path()};
  testing::FakeHost host;
  testing::FakeClock clock;
  std::shared_ptr<testing::FakeDesktop> desktop = std::make_shared<testing::FakeDesktop>();
  std::unique_ptr<App> app;
  std::string board_json;

  // Writes the board to disk before the App takes over the store, and keeps the file's text so a
  // test can show that it was not rewritten. The selection and undo list are filled so that a
  // switch that clears them, or a failed one that keeps them, can be seen.
  void SetUp() override {
    auto store = open_board_folder(dir / "old");
    ASSERT_TRUE(store.ok());
    Board board;
    Item item;
    item.id = 1;
    item.file = "a.png";
    item.size = {10, 10};
    board.items.push_back(item);
    board.next_id = 2;
    ASSERT_TRUE(save_board(*store, board).ok());
    board_json = read_file(dir / "old" / "board.json");
    app = std::make_unique<App>(std::move(*store), host, clock);
    app->desktop = desktop;
    app->editing.selection.insert(1);
    app->editing.undo.push_back({});
  }
  std::string hint() const { return app->canvas_state.hint ? app->canvas_state.hint->text : ""; }
  // Polls as the frame loop does until every board file asked for has come back.
  void wait_for_board_files() {
    app->check_updates = false;
    // Uses real time, not the fake clock, because the unpacking really runs elsewhere. The limit
    // turns a lost result into a failed check instead of an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (app->board_files.running > 0 && std::chrono::steady_clock::now() < deadline) {
      app->poll_results(Rect{{0, 0}, {1200, 800}});
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(app->board_files.running, 0u) << "the board file did not come back";
  }
};

TEST_F(BoardCommands, SwitchToAnEmptyFolderStartsAfresh) {
  write_file(dir / "old" / "images" / "000000000000000f.png", "x");
  // An entry left by the old board; the texture store must be empty after the switch, or its
  // pictures would carry over.
  app->pictures.textures.set("a.png", TextureLoading{});
  app->dirty_since = clock.time;
  const auto generation = app->generation;
  ASSERT_TRUE(app->switch_board(dir / "new"));

  EXPECT_TRUE(std::filesystem::is_directory(dir / "new" / "images"));
  EXPECT_FALSE(
      std::filesystem::exists(dir / "old" / "images" / "000000000000000f.png"));  // pruned after the save
  EXPECT_TRUE(std::filesystem::exists(dir / "old" / "board.json"));
  // The generation goes up with the switch, so a result asked for on the old board can be told
  // from one for the new board.
  EXPECT_EQ(app->generation, generation + 1);
  EXPECT_TRUE(app->board.items.empty());
  EXPECT_TRUE(app->canvas_state.help_open);
  EXPECT_TRUE(app->editing.selection.empty());
  EXPECT_TRUE(app->editing.undo.empty());
  EXPECT_EQ(app->pictures.textures.size(), 0u);
  EXPECT_FALSE(app->dirty_since);
  // Cleared so that the next frame sends the new board's window level to the host.
  EXPECT_FALSE(app->level_sent);
  ASSERT_FALSE(host.titles.empty());
  EXPECT_EQ(host.titles.back(), "Quiverlen 0.5.0 — " + (dir / "new").string());
  EXPECT_EQ(hint(), "Opened new");
  ASSERT_FALSE(load_recent().empty());
  EXPECT_EQ(load_recent().front(), dir / "new");
}

TEST_F(BoardCommands, SwitchThatCannotOpenOrCannotSaveKeepsTheOpenBoard) {
  write_file(dir / "file", "not a folder");
  // The path leads through a plain file, so the folder cannot be made, and the switch fails before
  // the open board is touched.
  EXPECT_FALSE(app->switch_board(dir / "file" / "board"));
  EXPECT_EQ(hint().rfind("Can't open " + (dir / "file" / "board").string() + ": ", 0), 0u);

  write_file(dir / "old" / "images" / "000000000000000f.png", "x");
  app->board.view.zoom = NAN;  // cannot be written
  app->dirty_since = clock.time;
  // The new folder itself could be opened; it is the failed save of the current board that stops
  // the switch. Path, items, selection, undo and the unsaved mark all stay, and the unused picture
  // is not pruned.
  EXPECT_FALSE(app->switch_board(dir / "new"));
  EXPECT_EQ(hint().rfind("Save failed: ", 0), 0u);
  EXPECT_EQ(app->store.path, dir / "old");
  EXPECT_EQ(app->board.items.size(), 1u);
  EXPECT_EQ(app->editing.selection.size(), 1u);
  EXPECT_EQ(app->editing.undo.size(), 1u);
  EXPECT_TRUE(app->dirty_since);
  EXPECT_TRUE(std::filesystem::exists(dir / "old" / "images" / "000000000000000f.png"));
}

TEST_F(BoardCommands, GuardedBoardIsLeftUnwrittenWhenSwitchingAway) {
  // This is valid JSON but not a board the app can load, so it is opened empty and guarded against
  // writing.
  write_file(dir / "bad" / "board.json", "{}");
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(app->switch_board(dir / "bad"));
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(app->store.load_error);
  EXPECT_FALSE(app->canvas_state.help_open);
  // No item uses this picture, so pruning would delete it. Its survival shows that leaving a
  // guarded board skips the prune as well as the save.
  write_file(dir / "bad" / "images" / "kept.png", "x");
  EXPECT_EQ(app->save_now(), App::SaveOutcome::Guarded);
  ASSERT_TRUE(app->switch_board(dir / "old"));
  EXPECT_EQ(read_file(dir / "bad" / "board.json"), "{}");
  EXPECT_TRUE(std::filesystem::exists(dir / "bad" / "images" / "kept.png"));

  app->show_save_outcome(App::SaveOutcome::Guarded);
  EXPECT_EQ(hint(), GUARDED_BOARD_HINT);
}

// A second window on the open board (another program run takes the same road) shows it,
// never writes it, and says why a save wrote nothing; the board is its own once the first
// window has left it and it is opened again.
TEST_F(BoardCommands, ASecondWindowOnTheBoardShowsItAndNeverWritesIt) {
  const std::string orphan = "000000000000000f.png";
  write_file(dir / "old" / "images" / orphan, "x");
  testing::FakeHost second_host;
  // Opening succeeds even though the first App holds the folder; the store is only marked as open
  // elsewhere.
  auto store = open_board_folder(dir / "old");
  ASSERT_TRUE(store.ok());
  ::testing::internal::CaptureStderr();
  App second(std::move(*store), second_host, clock);
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(second.store.open_elsewhere);
  EXPECT_EQ(second.board.items.size(), 1u);

  // Makes the second window's board differ from the disk, so that any write would show in the
  // comparison with board_json.
  second.board.items.clear();
  second.dirty_since = clock.time;
  EXPECT_EQ(second.save_now(), App::SaveOutcome::Guarded);
  second.show_save_outcome(App::SaveOutcome::Guarded);
  EXPECT_EQ(second.canvas_state.hint->text, OPEN_ELSEWHERE_HINT);
  FrameInput close;
  close.close_requested = true;
  // Called directly, since this fixture has no ImGui context for a whole frame. The close goes
  // through at once, without a refusal.
  second.save_step(close);
  EXPECT_TRUE(second_host.closed);
  EXPECT_EQ(read_file(dir / "old" / "board.json"), board_json);
  EXPECT_TRUE(std::filesystem::exists(dir / "old" / "images" / orphan));

  // The first window opening its own board again keeps it.
  ASSERT_TRUE(app->switch_board(dir / "old"));
  EXPECT_TRUE(board_writable(app->store));
  // The first window must leave the folder before the second opens it again; only that reopening
  // makes the second window's store writable.
  ASSERT_TRUE(app->switch_board(dir / "new"));
  ASSERT_TRUE(second.switch_board(dir / "old"));
  EXPECT_TRUE(board_writable(second.store));
  EXPECT_EQ(second.save_now(), App::SaveOutcome::Saved);
}

TEST_F(BoardCommands, SaveAsFileFixesTheExtension) {
  const struct {
    std::string chosen;
    std::string written;
  } cases[] = {
      {"notes.txt", "notes.quiverlen"}, {"Refs.QUIVERLEN", "Refs.QUIVERLEN"}, {"plain", "plain.quiverlen"}};
  for (const auto& c : cases) {
    desktop->answer = dir / c.chosen;
    app->save_board_as_file();
    EXPECT_TRUE(std::filesystem::exists(dir / c.written)) << c.chosen;
    // The item names a.png, but no such picture was ever put in the folder, so the count is 0.
    EXPECT_EQ(hint(), "Saved “" + c.written + "” with 0 pictures");
  }
  const FileDialog& asked = desktop->dialogs.back();
  EXPECT_EQ(asked.title, "Save board as a file");
  // The suggested name comes from the board's folder, not from the file chosen in the round
  // before.
  EXPECT_EQ(asked.file_name, "old.quiverlen");
  ASSERT_EQ(asked.filters.size(), 1u);
  EXPECT_EQ(asked.filters[0].extensions, std::vector<std::string>{"quiverlen"});
}

TEST_F(BoardCommands, CancelledSaveAsStillSavesTheFolder) {
  desktop->answer.reset();
  // Removed so that its return proves the folder was saved even though the dialog was cancelled.
  std::filesystem::remove(dir / "old" / "board.json");
  app->save_board_as_file();
  EXPECT_EQ(desktop->dialogs.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir / "old" / "board.json"));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
    EXPECT_NE(entry.path().extension(), ".quiverlen");
}

TEST_F(BoardCommands, OpeningABrokenBoardFileChangesNothing) {
  write_file(dir / "broken.quiverlen", "not a zip");
  app->open_board_file(dir / "broken.quiverlen");
  // The error is known only once the background work has been polled, so the hint cannot be
  // checked before this.
  wait_for_board_files();
  EXPECT_EQ(hint().rfind("Couldn't open that board file: ", 0), 0u);
  EXPECT_EQ(app->store.path, dir / "old");
}

TEST_F(BoardCommands, UnpackedBoardOpensOnlyWhenNothingElseWasChosenMeanwhile) {
  app->check_updates = false;  // polling would start one
  const struct {
    const char* what;
    bool switched_meanwhile;
    bool later_file_asked;
    bool opens;
  } cases[] = {
      {"another board was opened", true, false, false},
      {"a later board file was asked for", false, true, false},
      {"nothing else happened", false, false, true},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "unpacked " + std::to_string(++round);
    std::filesystem::create_directories(dir / name / "images");
    const auto asked_on = app->generation;
    // Plays the part of a request by hand: it takes the next number and counts as running, with no
    // real unpacking. The result opens only if the generation is unchanged and its number is still
    // the latest. Counting from 0, round one has number 1 but a newer generation, round two has
    // number 2 while the counter stands at 3, and round three has 4 for both, so it alone opens.
    const std::uint64_t request = ++app->board_files.requests;
    ++app->board_files.running;
    if (c.switched_meanwhile) {
      ASSERT_TRUE(app->switch_board(dir / "elsewhere"));
    }
    if (c.later_file_asked) ++app->board_files.requests;
    // Read after the possible switch, so in the first round it names the folder chosen meanwhile.
    const auto open_before = app->store.path;
    app->windows.boards_open = true;  // opened while the file was unpacked
    // A made-up day left from the earlier board; it must disappear when the new board opens with
    // the boards window showing.
    app->windows.backup_days = {"2020-01-01"};

    app->board_files.tx.send(BoardFileUnpacked{asked_on, request, dir / name});
    app->poll_results(Rect{{0, 0}, {1200, 800}});
    EXPECT_EQ(app->board_files.running, 0u);
    ASSERT_FALSE(load_recent().empty());
    EXPECT_EQ(load_recent().front(), dir / name);  // found again in the boards window
    if (c.opens) {
      EXPECT_EQ(app->store.path, dir / name);
      EXPECT_EQ(hint(), "Opened " + name);
      EXPECT_TRUE(app->windows.backup_days.empty());  // the new board's, which has none
    } else {
      EXPECT_EQ(app->store.path, open_before);
    }
  }
}

TEST_F(BoardCommands, BoardsWindowPreselectsTheNewestBackup) {
  app->open_boards_window();
  EXPECT_TRUE(app->windows.boards_open);
  EXPECT_FALSE(app->windows.restore_day);

  write_file(dir / "old" / "backups" / "2026-03-01.json", board_json);
  write_file(dir / "old" / "backups" / "2026-03-03.json", board_json);
  // Opening the window again reads the backups afresh. Of the 1st and 3rd of March the later one
  // is selected, where the first call, without backups, selected none.
  app->open_boards_window();
  EXPECT_EQ(app->windows.restore_day, "2026-03-03");
  EXPECT_EQ(app->windows.backup_days.size(), 2u);
}

}  // namespace
}  // namespace qv
