// Minimal forms of what the pointer hands to other areas: the radial menu, the measure and
// perspective tools, and opening a card.
// Each area's own file replaces its entry here.

#include "app/canvas/canvas.h"
#include "app/editing/pointer.h"
#include "app/shell/app.h"
#include "app/sources/sources.h"

namespace qv {

void radial_press(App& app, Vec2, Vec2) {
  app.editing.radial_center.reset();  // a press into the canvas closes the ring
}

bool tool_press(App& app, Vec2, Vec2) {
  return !std::holds_alternative<ToolNone>(app.study.tool);
}

void open_item(App& app, std::uint64_t id) {
  if (const auto item = find_item(app.board.items, id)) open_video_card(app, *item);
}

}  // namespace qv
