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

// Whether a window of this frame shows less than it will in the next one: one hidden while it
// measures itself, or one sized by its content that has outgrown (or outsized) it. The toolkit
// sizes such windows from the frame before, so without another frame soon a panel whose text
// just grew (a change of language) stays cut off until the next input. Call after the frame's
// windows have ended.
bool toolkit_windows_settling();

}  // namespace qv
