#include "app/shell/app.h"
#include "app/windows/unreadable_notice.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "app/shell/web_pages.h"
#include "app/windows/boards_window.h"
#include "i18n/i18n.h"
#include "storage/user_files.h"
#include "support/env.h"
#include "support/fake_desktop.h"
#include "support/fake_host.h"
#include "support/imgui_frame.h"
#include "support/temp_dir.h"
#include "ui/fonts.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// A board.json whose one item has a kind this version does not define.
std::string board_from_a_newer_version() {
  Board board;
  Item item;
  item.id = 1;
  item.file = "a.png";
  item.size = {10, 10};
  board.items.push_back(item);
  board.next_id = 2;
  std::string json = board_to_json(board).value();
  const std::string known = "\"Image\"";
  json.replace(json.find(known), known.size(), "\"Hologram\"");
  return json;
}

struct UnreadableNotice : ::testing::Test {
  testing::TempDir dir;
  testing::UserFoldersAt env{dir.path()};
  testing::FakeHost host;
  testing::FakeClock clock;
  std::shared_ptr<testing::FakeDesktop> desktop = std::make_shared<testing::FakeDesktop>();
  std::unique_ptr<App> app;
  fs::path folder;
  std::string unreadable = board_from_a_newer_version();

  void open(const fs::path& board_folder) {
    auto store = open_board_folder(board_folder);
    ASSERT_TRUE(store.ok());
    ::testing::internal::CaptureStderr();
    app = std::make_unique<App>(std::move(*store), host, clock);
    ::testing::internal::GetCapturedStderr();
    app->desktop = desktop;
  }
  void SetUp() override {
    folder = dir / "newer";
    write_file(folder / "board.json", unreadable);
    open(folder);
  }
  void TearDown() override { set_language(ENGLISH); }

  // The notice's area after a few frames on this canvas; none when it was not drawn.
  std::optional<Rect> notice_rect(testing::HeadlessImGui& ui, Rect canvas) {
    for (int frame = 0; frame < 3; ++frame)
      ui.frame([&] { show_unreadable_notice(*app, canvas); });
    const ImGuiWindow* window = ImGui::FindWindowByName("quiverlen-unreadable");
    if (window == nullptr || !window->WasActive) return std::nullopt;
    return Rect::from_min_size({window->Pos.x, window->Pos.y}, {window->Size.x, window->Size.y});
  }
};

TEST_F(UnreadableNotice, ABoardFromANewerVersionIsGuardedAndExplained) {
  ASSERT_TRUE(app->store.load_error);
  EXPECT_NE(app->store.load_error->find(" at line "), std::string::npos);
  EXPECT_NE(app->store.load_error->find(" column "), std::string::npos);
  EXPECT_TRUE(app->board.items.empty());
  EXPECT_EQ(read_file(folder / "board.json.unreadable-backup"), unreadable);

  // Edited, saved, restored and left: board.json stays as the newer version wrote it.
  Item note;
  note.id = 1;
  app->board.items.push_back(note);
  app->dirty_since = clock.time;
  EXPECT_EQ(app->save_now(), App::SaveOutcome::Guarded);
  write_file(folder / "backups" / "2026-03-01.json", board_to_json(Board{}).value());
  app->restore_backup_day("2026-03-01");
  ASSERT_TRUE(app->switch_board(dir / "other"));
  EXPECT_EQ(read_file(folder / "board.json"), unreadable);

  // A later, different unreadable board.json keeps the first copy.
  write_file(folder / "board.json", "{\"items\": 1}");
  open(folder);
  EXPECT_EQ(read_file(folder / "board.json.unreadable-backup"), unreadable);
}

TEST_F(UnreadableNotice, DrawsInEveryLanguageOnlyWhileTheBoardIsUnreadable) {
  for (const bool ui_fonts : {false, true}) {
    testing::HeadlessImGui ui;
    if (ui_fonts) load_ui_fonts(ImGui::GetIO());
    for (const std::uint8_t language : {ENGLISH, SPANISH, CATALAN}) {
      set_language(language);
      EXPECT_TRUE(notice_rect(ui, Rect{{0, 0}, {1280, 800}})) << int(language);
    }
  }
  set_language(ENGLISH);
  testing::HeadlessImGui ui;
  ASSERT_TRUE(app->switch_board(dir / "new"));  // no board.json: a new board, no notice
  EXPECT_FALSE(app->store.load_error);
  EXPECT_FALSE(notice_rect(ui, Rect{{0, 0}, {1280, 800}}));
}

TEST_F(UnreadableNotice, StaysCentredAndInsideTheCanvas) {
  const Rect canvases[] = {
      {{0, 0}, {1280, 800}},
      {{100, 60}, {900, 700}},
      {{0, 0}, {2400, 1400}},
      {{0, 0}, {260, 150}},  // smaller than the notice
  };
  testing::HeadlessImGui ui;
  for (const Rect& canvas : canvases) {
    ImGui::GetIO().DisplaySize = ImVec2(canvas.max.x, canvas.max.y);
    const std::optional<Rect> notice = notice_rect(ui, canvas);
    ASSERT_TRUE(notice);
    EXPECT_NEAR(notice->center().x, canvas.center().x, 1.0f) << canvas.max.x;
    EXPECT_NEAR(notice->center().y, canvas.center().y, 1.0f) << canvas.max.x;
    EXPECT_GE(notice->min.x, canvas.min.x - 0.5f);
    EXPECT_GE(notice->min.y, canvas.min.y - 0.5f);
    EXPECT_LE(notice->max.x, canvas.max.x + 0.5f);
    EXPECT_LE(notice->max.y, canvas.max.y + 0.5f);
    EXPECT_LE(notice->width(), 440.0f + 2 * 18.0f + 1.0f);
  }
}

TEST_F(UnreadableNotice, ButtonsCheckOnceOpenThePageAndTheBoardsWindow) {
  take_unreadable_notice_clicks(*app, {.check_for_updates = true});
  EXPECT_TRUE(app->updates.checking);
  EXPECT_EQ(app->updates.status->shown(), "Checking…");
  app->updates.status = later_trf("You're up to date ({})", "0.5.0");
  take_unreadable_notice_clicks(*app, {.check_for_updates = true});  // still running
  EXPECT_EQ(app->updates.status->shown(), "You're up to date (0.5.0)");

  take_unreadable_notice_clicks(*app, {.download_page = true});
  EXPECT_EQ(desktop->addresses, std::vector<std::string>{download_page_address()});
  EXPECT_FALSE(app->windows.boards_open);

  // The window opens with the lists of its last opening: none yet, whatever is on disk.
  write_file(folder / "backups" / "2026-03-01.json", board_to_json(Board{}).value());
  add_recent(dir / "elsewhere");
  take_unreadable_notice_clicks(*app, {.other_boards = true});
  EXPECT_TRUE(app->windows.boards_open);
  EXPECT_TRUE(app->windows.recent_boards.empty());
  EXPECT_TRUE(app->windows.backup_days.empty());
  EXPECT_TRUE(app->store.load_error);  // the notice stays until a readable board opens

  BoardsShowing showing;
  showing.chosen_folder = dir / "readable";
  carry_out_boards_showing(*app, showing);
  EXPECT_FALSE(app->store.load_error);
  EXPECT_EQ(read_file(folder / "board.json"), unreadable);
}

}  // namespace
}  // namespace qv
