#pragma once

// The windows room: the boards window (boards, settings, backups, the watched folder) and the
// notices over a board that could not be read or is read-only here.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/windows/boards_window.h"
#include "app/windows/read_only_notice.h"
#include "app/windows/unreadable_notice.h"

namespace qv {

struct BoardsWindowState {
  bool boards_open = false;
  std::string new_board_name;
  std::string watch_path_text;
  std::vector<std::filesystem::path> recent_boards;
  std::vector<std::string> backup_days;
  std::optional<std::string> restore_day;
};

}  // namespace qv
