#pragma once

// The notice over the canvas while the open board's board.json could not be read: what
// happened, that the board is safe, the error, and three ways out.

#include <string_view>

#include "base/rect.h"

namespace qv {

struct App;

struct UnreadableNoticeClicks {
  bool check_for_updates = false;
  bool download_page = false;
  bool other_boards = false;
};

// Draws the notice for a load error in the area "quiverlen-unreadable", centred on the canvas
// and kept inside it; reports the buttons clicked.
UnreadableNoticeClicks unreadable_notice_area(std::string_view load_error, Rect canvas);

// What the notice's buttons do: a manual update check, the download page, the boards window.
void take_unreadable_notice_clicks(App& app, const UnreadableNoticeClicks& clicks);

// The overlay panel: shown while the open board has a load error, nothing otherwise.
void show_unreadable_notice(App& app, Rect canvas);

}  // namespace qv
