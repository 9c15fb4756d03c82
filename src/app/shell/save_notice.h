#pragma once

// The notice that stays over the board while its last save failed: the work since then is
// only in memory, which a timed hint would let the user forget.

#include <string>
#include <vector>

#include "base/rect.h"

namespace qv {

struct App;

// The notice's lines: none while the last save (if any) succeeded; else "Not saved: {}" with
// the reason, and after a refused close that closing again quits without saving.
std::vector<std::string> save_notice_lines(const App& app);

// The area "quiverlen-save-failed" at the canvas's top-left corner, in board and focus mode.
void show_save_notice(const App& app, Rect canvas);

}  // namespace qv
