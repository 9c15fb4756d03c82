#pragma once

// The boards window: whole boards (new, recent, a folder, one-file boards, earlier days), the
// watched folder, the settings, updates, problem reports and the language.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/frame_input.h"
#include "storage/board.h"

namespace qv {

struct App;

// What one showing of the window asked for; made fresh in every frame it is shown.
struct BoardsShowing {
  std::filesystem::path current_folder;  // the open board's folder, canonical when possible
  std::optional<std::filesystem::path> chosen_folder;
  bool save_as_requested = false;
  bool open_file_requested = false;
  bool close_requested = false;
};

// The folder made canonical the way recent.json stores it; the path as given when that fails.
std::filesystem::path canonical_or_stored(const std::filesystem::path& folder);

BoardsShowing begin_boards_showing(const App& app, const FrameInput& input);

// The recent boards other than the open one, in list order (paths compared as add_recent does).
std::vector<std::filesystem::path> other_recent_boards(const std::vector<std::filesystem::path>& recent,
                                                       const std::filesystem::path& current);

// The folder "Create" opens for a typed name: under boards_root; none when no usable name is
// left of the text.
std::optional<std::filesystem::path> new_board_folder(std::string_view typed);

// The folder a typed path names, trimmed, when it is an existing folder.
std::optional<std::filesystem::path> typed_watch_folder(std::string_view typed);

// A click on the day entry `day`; true when it changed the chosen day.
bool pick_backup_day(std::optional<std::string>& chosen, const std::string& day);

// The entries of the open "restore-day" combo box, newest first; true when the choice changed.
bool show_backup_days(const std::vector<std::string>& days, std::optional<std::string>& chosen);

// The rows of the watched folder: the picker while none is watched, the controls while one is.
void watch_folder_picker(App& app);
void watch_folder_controls(const WatchFolder& watch, App& app);

// The window's content, top to bottom; records the clicks that the step carries out after it.
void boards_window_content(App& app, BoardsShowing& showing);

// What the step does after the content: switch, save as a file, open a board file, close.
void carry_out_boards_showing(App& app, const BoardsShowing& showing);

// The boards-window step of the frame: shows the window while `boards_open` and carries out
// what was asked in it.
void show_boards_window(App& app, const FrameInput& input);

}  // namespace qv
