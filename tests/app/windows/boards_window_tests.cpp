#include "app/shell/app.h"
#include "app/windows/boards_window.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app/editing/undo.h"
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

constexpr std::int32_t kEscape = 0x1B;

Item picture_item(std::uint64_t id, std::string file) {
  Item item;
  item.id = id;
  item.file = std::move(file);
  item.size = {10, 10};
  return item;
}

KeyEvent key(std::int32_t code, bool down = true, bool repeat = false) {
  KeyEvent event;
  event.key = code;
  event.down = down;
  event.repeat = repeat;
  return event;
}

std::vector<std::uint64_t> ids(const std::vector<Item>& items) {
  std::vector<std::uint64_t> out;
  for (const Item& item : items)
    out.push_back(item.id);
  return out;
}

struct BoardsWindow : ::testing::Test {
  testing::TempDir dir;
  testing::UserFoldersAt env{dir.path()};
  testing::ScopedEnv system_language{"LANGUAGE"};
  testing::FakeHost host;
  testing::FakeClock clock;
  std::shared_ptr<testing::FakeDesktop> desktop = std::make_shared<testing::FakeDesktop>();
  std::unique_ptr<App> app;
  fs::path folder;

  void SetUp() override {
    folder = boards_root() / "open";
    auto store = open_board_folder(folder);
    ASSERT_TRUE(store.ok());
    Board board;
    board.items = {picture_item(1, "a.png"), picture_item(2, "b.png")};
    board.next_id = 3;
    ASSERT_TRUE(save_board(*store, board).ok());
    app = std::make_unique<App>(std::move(*store), host, clock);
    app->desktop = desktop;
  }
  void TearDown() override { set_language(ENGLISH); }

  std::string hint() const { return app->canvas_state.hint ? app->canvas_state.hint->text : ""; }
  Settings saved_settings() const { return load_settings(); }

  // A backup of the open board for `day`, with its own view and watermark.
  void write_backup(const std::string& day, std::vector<Item> items, std::uint64_t next_id) {
    Board backup;
    backup.items = std::move(items);
    backup.next_id = next_id;
    backup.view.zoom = 4.0f;
    backup.watermark.text = "from the backup";
    auto json = board_to_json(backup);
    ASSERT_TRUE(json.ok());
    write_file(app->store.path / "backups" / (day + ".json"), *json);
  }
};

TEST(BoardsWindowRules, EscapeClosesOnAnyPressIncludingRepeats) {
  const struct {
    KeyEvent key;
    bool closes;
  } cases[] = {
      {key(kEscape), true},
      {key(kEscape, true, true), true},
      {key(kEscape, false), false},
      {key('q'), false},
  };
  for (const auto& c : cases) {
    FrameInput input;
    input.keys = {key('a'), c.key};
    EXPECT_EQ(escape_pressed(input), c.closes) << c.key.key << " " << c.key.down;
  }
  EXPECT_FALSE(escape_pressed(FrameInput{}));
}

TEST(BoardsWindowRules, OtherRecentBoardsLeaveOutOnlyTheOpenOne) {
  const fs::path open = "/boards/open";
  const std::vector<fs::path> recent = {"/boards/a", "/boards/open/", "/boards/./open", "/boards/Open",
                                        "/boards/b"};
  EXPECT_EQ(other_recent_boards(recent, open),
            (std::vector<fs::path>{"/boards/a", "/boards/Open", "/boards/b"}));
  EXPECT_TRUE(other_recent_boards({open}, open).empty());
}

TEST_F(BoardsWindow, NewBoardNamesNeedSomethingUsable) {
  const struct {
    std::string typed;
    std::optional<fs::path> folder;
  } cases[] = {
      {"../", std::nullopt},
      {"???", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"Character refs", boards_root() / "Character refs"},
      {"../up", boards_root() / "up"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(new_board_folder(c.typed), c.folder) << c.typed;
}

TEST_F(BoardsWindow, TypedWatchFolderMustBeAnExistingFolder) {
  write_file(dir / "shots" / "a.png", "x");
  const struct {
    std::string typed;
    std::optional<fs::path> folder;
  } cases[] = {
      {(dir / "shots").string(), dir / "shots"},
      {"  " + (dir / "shots").string() + "\t\n", dir / "shots"},
      {(dir / "shots" / "a.png").string(), std::nullopt},
      {(dir / "missing").string(), std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(typed_watch_folder(c.typed), c.folder) << c.typed;
}

TEST(BoardsWindowRules, PickingTheChosenDayChangesNothing) {
  std::optional<std::string> chosen;
  EXPECT_TRUE(pick_backup_day(chosen, "2026-03-03"));
  EXPECT_EQ(chosen, "2026-03-03");
  EXPECT_FALSE(pick_backup_day(chosen, "2026-03-03"));
  EXPECT_TRUE(pick_backup_day(chosen, "2026-03-01"));
  EXPECT_EQ(chosen, "2026-03-01");
}

TEST_F(BoardsWindow, AChosenFolderIsOpenedAndClosesTheWindow) {
  // Typing the name of an existing board opens it; no second folder is made.
  auto other = open_board_folder(boards_root() / "refs");
  ASSERT_TRUE(other.ok());
  Board refs;
  refs.items = {picture_item(7, "r.png")};
  ASSERT_TRUE(save_board(*other, refs).ok());
  const auto folders_before = std::distance(fs::directory_iterator(boards_root()), fs::directory_iterator());

  app->windows.boards_open = true;
  BoardsShowing showing;
  showing.chosen_folder = new_board_folder("refs");
  carry_out_boards_showing(*app, showing);
  EXPECT_FALSE(app->windows.boards_open);
  EXPECT_EQ(app->store.path, boards_root() / "refs");
  EXPECT_EQ(ids(app->board.items), std::vector<std::uint64_t>{7});
  EXPECT_EQ(std::distance(fs::directory_iterator(boards_root()), fs::directory_iterator()), folders_before);
}

TEST_F(BoardsWindow, ChoosingTheOpenFolderReloadsItWithoutUndo) {
  app->board.items.push_back(picture_item(3, "c.png"));
  push_undo(*app);
  app->dirty_since = clock.time;
  app->windows.boards_open = true;
  BoardsShowing showing;
  showing.chosen_folder = folder;
  carry_out_boards_showing(*app, showing);
  EXPECT_FALSE(app->windows.boards_open);
  EXPECT_EQ(ids(app->board.items), (std::vector<std::uint64_t>{1, 2, 3}));  // saved, then read again
  EXPECT_TRUE(app->editing.undo.empty());
}

TEST_F(BoardsWindow, OpenBoardFileDialogClosesTheWindowEvenWhenCancelled) {
  app->windows.boards_open = true;
  BoardsShowing showing;
  showing.open_file_requested = true;
  carry_out_boards_showing(*app, showing);
  EXPECT_FALSE(app->windows.boards_open);
  EXPECT_EQ(app->store.path, folder);
  ASSERT_EQ(desktop->dialogs.size(), 1u);
  EXPECT_EQ(desktop->dialogs[0].title, "Open a board file");
  EXPECT_TRUE(desktop->dialogs[0].start_folder.empty());
  ASSERT_EQ(desktop->dialogs[0].filters.size(), 1u);
  EXPECT_EQ(desktop->dialogs[0].filters[0].name, "Quiverlen");
  EXPECT_EQ(desktop->dialogs[0].filters[0].extensions, std::vector<std::string>{"quiverlen"});
}

TEST_F(BoardsWindow, SavingAsAFileLeavesTheWindowOpen) {
  app->windows.boards_open = true;
  desktop->answer = dir / "copy.quiverlen";
  BoardsShowing showing;
  showing.save_as_requested = true;
  carry_out_boards_showing(*app, showing);
  EXPECT_TRUE(app->windows.boards_open);
  EXPECT_TRUE(fs::exists(dir / "copy.quiverlen"));
}

TEST_F(BoardsWindow, RestoreTakesOnlyTheItemsAndUndoBringsThemBack) {
  write_backup("2026-03-01", {picture_item(5, "old.png")}, 9);
  app->board.view.zoom = 2.0f;
  app->board.watermark.text = "mine";
  app->editing.selection = {1};
  app->windows.boards_open = true;

  app->restore_backup_day("2026-03-01");
  EXPECT_EQ(ids(app->board.items), std::vector<std::uint64_t>{5});
  EXPECT_EQ(app->board.next_id, 9u);
  EXPECT_EQ(app->board.view.zoom, 2.0f);
  EXPECT_EQ(app->board.watermark.text, "mine");
  EXPECT_TRUE(app->editing.selection.empty());
  EXPECT_FALSE(app->windows.boards_open);
  EXPECT_FALSE(app->dirty_since);  // saved
  EXPECT_NE(read_file(folder / "board.json").find("old.png"), std::string::npos);
  EXPECT_EQ(hint(), "Back to how it was on 2026-03-01. Ctrl+Z undoes it.");
  ASSERT_EQ(app->editing.undo.size(), 1u);
  EXPECT_EQ(ids(app->editing.undo.back()), (std::vector<std::uint64_t>{1, 2}));

  // next_id never goes back.
  write_backup("2026-02-01", {picture_item(1, "a.png")}, 2);
  app->restore_backup_day("2026-02-01");
  EXPECT_EQ(app->board.next_id, 9u);
}

TEST_F(BoardsWindow, UnreadableBackupChangesNothing) {
  write_file(folder / "backups" / "2026-03-01.json", "{\"items\": [");
  app->windows.boards_open = true;
  app->restore_backup_day("2026-03-01");
  app->restore_backup_day("2026-03-02");  // no such day
  EXPECT_EQ(hint(), "That backup couldn't be read");
  EXPECT_TRUE(app->windows.boards_open);
  EXPECT_EQ(ids(app->board.items), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_TRUE(app->editing.undo.empty());
  EXPECT_FALSE(app->dirty_since);
}

TEST_F(BoardsWindow, RestoreOnAGuardedBoardSaysNothingWasWritten) {
  write_file(folder / "board.json", "{}");
  auto store = open_board_folder(folder);
  ASSERT_TRUE(store.ok());
  ::testing::internal::CaptureStderr();
  app = std::make_unique<App>(std::move(*store), host, clock);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(app->store.load_error);
  write_backup("2026-03-01", {picture_item(5, "old.png")}, 9);
  app->windows.boards_open = true;

  app->restore_backup_day("2026-03-01");
  EXPECT_EQ(hint(), GUARDED_BOARD_HINT);
  EXPECT_EQ(read_file(folder / "board.json"), "{}");
  EXPECT_EQ(ids(app->board.items), std::vector<std::uint64_t>{5});  // shown, never saved
  EXPECT_FALSE(app->windows.boards_open);
}

TEST_F(BoardsWindow, SettingsAreWrittenAtOnce) {
  app->animations = false;
  app->animations_toggled();
  EXPECT_FALSE(saved_settings().animations);
  app->minimap = false;
  app->settings_changed();
  app->check_updates = false;
  app->settings_changed();
  EXPECT_EQ(saved_settings(),
            (Settings{.animations = false, .minimap = false, .check_updates = false, .language = "auto"}));
}

TEST_F(BoardsWindow, TurningAnimationsOffStopsAGlideWhereItIs) {
  app->board.view = View{{40.0f, 20.0f}, 1.5f};
  app->canvas_state.motion.glide = Glide{View{}, View{{500.0f, 500.0f}, 3.0f}, clock.time};
  app->canvas_state.motion.pops[1] = clock.time;
  app->canvas_state.motion.flick = Flick{{}, {100.0f, 0.0f}};
  app->animations = false;
  app->animations_toggled();
  EXPECT_FALSE(app->canvas_state.motion.glide);
  EXPECT_FALSE(app->canvas_state.motion.flick);
  EXPECT_TRUE(app->canvas_state.motion.pops.empty());
  EXPECT_EQ(app->board.view.offset, (Vec2{40.0f, 20.0f}));
  EXPECT_EQ(app->board.view.zoom, 1.5f);

  // Turning them on again leaves the motion alone.
  app->canvas_state.motion.pops[1] = clock.time;
  app->animations = true;
  app->animations_toggled();
  EXPECT_EQ(app->canvas_state.motion.pops.size(), 1u);
}

TEST_F(BoardsWindow, LanguageChangeSwitchesTheInterfaceAndIsSaved) {
  const struct {
    std::string code;
    std::string system;  // the LANGUAGE variable
    std::uint8_t shown;
  } cases[] = {
      {"es", "ca_ES", SPANISH},         {"ca", "es_ES", CATALAN},   {"en", "es_ES", ENGLISH},
      {"auto", "ca_ES.UTF-8", CATALAN}, {"auto", "de_DE", ENGLISH},
  };
  for (const auto& c : cases) {
    system_language.set(c.system);
    app->language = c.code;
    app->language_changed();
    EXPECT_EQ(current_language(), c.shown) << c.code << " " << c.system;
    EXPECT_EQ(saved_settings().language, c.code);
  }
  app->language = "es";
  app->language_changed();
  EXPECT_EQ(tr("Close"), "Cerrar");
}

TEST_F(BoardsWindow, WatchedFolderRows) {
  write_file(dir / "shots" / "one.png", "x");
  desktop->answer.reset();
  app->pick_watch_folder();
  ASSERT_EQ(desktop->dialogs.size(), 1u);
  EXPECT_EQ(desktop->dialogs[0].title, "Folder to watch");
  EXPECT_FALSE(app->board.watch);

  desktop->answer = dir / "shots";
  app->pick_watch_folder();
  ASSERT_TRUE(app->board.watch);
  EXPECT_EQ(app->board.watch->path, dir / "shots");
  EXPECT_EQ(app->board.watch->skipped, std::vector<std::string>{"one.png"});

  app->add_skipped_watched_pictures();
  EXPECT_TRUE(app->board.watch->skipped.empty());

  // "Watch" with a typed folder starts over there and empties the field; a field that names
  // no folder does nothing and keeps its text.
  write_file(dir / "renders" / "r.png", "x");
  app->windows.watch_path_text = (dir / "nowhere").string();
  app->watch_typed_folder();
  EXPECT_EQ(app->board.watch->path, dir / "shots");
  EXPECT_EQ(app->windows.watch_path_text, (dir / "nowhere").string());
  app->windows.watch_path_text = " " + (dir / "renders").string() + " ";
  app->watch_typed_folder();
  EXPECT_EQ(app->board.watch->path, dir / "renders");
  EXPECT_TRUE(app->windows.watch_path_text.empty());

  app->sources.watch_pending["two.png"] = WatchCandidate{3, clock.time};
  app->sources.watch_error = "gone";
  app->dirty_since.reset();
  app->stop_watching();
  EXPECT_FALSE(app->board.watch);
  EXPECT_TRUE(app->sources.watch_pending.empty());
  EXPECT_FALSE(app->sources.watch_error);
  EXPECT_EQ(app->dirty_since, clock.time);
}

// The window drawn headless in every language and state: the toolkit's own checks catch
// unbalanced pushes, clashing ids and misuse.
TEST_F(BoardsWindow, DrawsInEveryLanguageAndState) {
  for (const bool ui_fonts : {false, true}) {
    testing::HeadlessImGui ui;
    if (ui_fonts) load_ui_fonts(ImGui::GetIO());
    for (const std::uint8_t language : {ENGLISH, SPANISH, CATALAN}) {
      set_language(language);
      for (const bool busy : {false, true}) {
        app->windows.boards_open = true;
        app->windows.backup_days =
            busy ? std::vector<std::string>{"2026-03-03", "2026-03-01"} : std::vector<std::string>{};
        app->windows.restore_day = busy ? std::optional<std::string>("2026-03-03") : std::nullopt;
        app->windows.recent_boards = {folder, dir / "a" / "refs", dir / "b" / "refs"};  // two share a name
        app->updates.status = busy ? std::optional<LaterText>(later_trf("Checking…")) : std::nullopt;
        app->updates.checking = busy;
        app->updates.dismissed = busy;
        app->updates.latest.reset();
        if (busy) app->updates.latest.emplace().version = "9.0.0";
        if (busy) {
          WatchFolder watch;
          watch.path = dir / "shots";
          watch.skipped = {"a.png", "b.png"};
          app->board.watch = watch;
          app->sources.watch_error = "Permission denied";
        } else {
          app->board.watch.reset();
          app->sources.watch_error.reset();
        }
        for (int frame = 0; frame < 2; ++frame) {
          ui.frame([&] {
            show_boards_window(*app, FrameInput{});
            ImGui::Begin("days");
            show_backup_days(app->windows.backup_days, app->windows.restore_day);
            ImGui::End();
          });
        }
        EXPECT_TRUE(app->windows.boards_open);
      }
    }
  }
}

TEST_F(BoardsWindow, EscapeClosesTheWindowAtTheEndOfTheFrame) {
  testing::HeadlessImGui ui;
  app->windows.boards_open = true;
  app->windows.new_board_name = "half typed";
  FrameInput input;
  input.keys.push_back(key(kEscape));
  ui.frame([&] { show_boards_window(*app, input); });
  EXPECT_FALSE(app->windows.boards_open);
  EXPECT_EQ(app->windows.new_board_name, "half typed");  // kept for the next opening
  EXPECT_EQ(app->store.path, folder);

  // Closed, it draws nothing and asks nothing.
  ui.frame([&] { show_boards_window(*app, FrameInput{}); });
  EXPECT_TRUE(desktop->dialogs.empty());
}

// Typing into the new-board field through the toolkit, as a user would.
struct NewBoardField : BoardsWindow {
  static constexpr int kEnterIndex = 40;  // SDL scancodes, as the host maps them
  static constexpr int kEscapeIndex = 41;
  testing::HeadlessImGui ui;

  void SetUp() override {
    BoardsWindow::SetUp();
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = kEnterIndex;
    io.KeyMap[ImGuiKey_Escape] = kEscapeIndex;
    app->windows.boards_open = true;
  }
  void frame(const FrameInput& input = {}) {
    ui.frame([&] { show_boards_window(*app, input); });
  }
  // Moves the pointer down the window until the field is under it, then clicks into it.
  void click_into_field() {
    frame();
    const ImGuiWindow* window = ImGui::FindWindowByName("###quiverlen-boards");
    ASSERT_NE(window, nullptr);
    const ImGuiID field = const_cast<ImGuiWindow*>(window)->GetID("##new-board");
    ASSERT_TRUE(testing::click_item(
        *window, field, [&] { frame(); }, 40.0f));
    ASSERT_EQ(ImGui::GetActiveID(), field);
  }
  void type(const char* text) {
    ImGui::GetIO().AddInputCharactersUTF8(text);
    frame();
  }
  void press(int index, const FrameInput& input = {}) {
    ImGui::GetIO().KeysDown[index] = true;
    frame(input);
    ImGui::GetIO().KeysDown[index] = false;
    frame();
  }
};

TEST_F(NewBoardField, EnterOpensTheTypedBoard) {
  click_into_field();
  type("Character refs");
  EXPECT_EQ(app->windows.new_board_name, "Character refs");
  press(kEnterIndex);
  EXPECT_FALSE(app->windows.boards_open);
  EXPECT_EQ(app->store.path, boards_root() / "Character refs");
  EXPECT_TRUE(app->windows.new_board_name.empty());  // the switch empties it
}

TEST_F(NewBoardField, PickingALanguageKeepsTheWindowOpenAndItself) {
  frame();
  ImGuiWindow* window = ImGui::GetCurrentContext()->NavWindow;  // the one shown
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(testing::click_item(
      *window, window->GetID("##language"), [&] { frame(); }, 60.0f));
  ImGuiWindow* list = ImGui::FindWindowByName("##Combo_00");
  ASSERT_NE(list, nullptr);
  const std::string spanish = language_label("es", language_name(qv::system_language()));
  ASSERT_TRUE(testing::click_item(*list, list->GetID(spanish.c_str()), [&] { frame(); }));
  for (int i = 0; i < 5; ++i)
    frame();
  EXPECT_EQ(current_language(), SPANISH);
  EXPECT_TRUE(app->windows.boards_open);
  EXPECT_TRUE(window->WasActive);  // a window under the new title would be another one
}

TEST_F(NewBoardField, EnterOnANameWithNothingUsableDoesNothing) {
  click_into_field();
  type("../???");
  press(kEnterIndex);
  EXPECT_TRUE(app->windows.boards_open);
  EXPECT_EQ(app->store.path, folder);
}

TEST_F(NewBoardField, EscapeWhileTypingClosesAndKeepsTheText) {
  app->windows.new_board_name = "Ref";
  click_into_field();
  type("s");
  press(kEscapeIndex, [] {
    FrameInput input;
    input.keys.push_back(key(kEscape));
    return input;
  }());
  EXPECT_FALSE(app->windows.boards_open);
  EXPECT_EQ(app->windows.new_board_name, "Refs");
  EXPECT_EQ(app->store.path, folder);
}

}  // namespace
}  // namespace qv
