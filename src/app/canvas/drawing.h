#pragma once

// Drawing mode and its toolbar: the shape and colour of the next mark, clearing drawings,
// showing or hiding them, and leaving the mode.

#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/rect.h"
#include "storage/item.h"
#include "storage/kind.h"

namespace qv {

struct App;

// D, Esc while drawing and the toolbar's Done: drawing mode on or off.
void toggle_drawing_mode(App& app);

// Removes the Drawing items whose id is in the set, keeping the order of the rest.
void remove_drawings_in(std::vector<Item>& items, const std::unordered_set<std::uint64_t>& ids);

// The toolbar's Clear: the selection's drawings and marks, or the whole board's when nothing
// is selected, as one undo step. Nothing to clear changes nothing.
void clear_drawings(App& app);

// Clear's tooltip for the selection as it is.
std::string_view clear_tooltip(const App& app);

// The toolbar's row: the shape and colour choices and Hide/Show change in place; Clear and
// Done are reported.
struct DrawToolbarClicks {
  bool clear = false;
  bool done = false;
};
void draw_toolbar_ui(MarkShape& tool, std::uint8_t& color, bool& show_drawings, std::string_view clear_tip,
                     DrawToolbarClicks& clicks);
// The row laid out in one line; the rest as draw_toolbar_ui.
void draw_toolbar_frame(MarkShape& tool, std::uint8_t& color, bool& show_drawings, std::string_view clear_tip,
                        DrawToolbarClicks& clicks);
// The area "quiverlen-draw" with its top centre at `top_center`; its bottom edge.
float show_draw_toolbar_area(Vec2 top_center, MarkShape& tool, std::uint8_t& color, bool& show_drawings,
                             std::string_view clear_tip, DrawToolbarClicks& clicks);

// The host's step: the toolbar while drawing mode is on, under the search bar when that is
// open, with its clicks applied.
void show_draw_toolbar(App& app, const Rect& canvas);

}  // namespace qv
