#pragma once

// What the toolkit shows above the board, for telling presses on the board from presses on a
// panel.

#include <string_view>
#include <vector>

#include "base/rect.h"

namespace qv {

// The screen rects of the toolkit windows shown in the last frame (floating panels, windows,
// popups, tooltips) except the board's own window, which counts as the board. Child windows
// lie within their parents and are left out. Needs a current toolkit context.
std::vector<Rect> floating_panel_rects(std::string_view board_window);

}  // namespace qv
