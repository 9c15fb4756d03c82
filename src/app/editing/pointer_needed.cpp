// Minimal forms of what the pointer hands to other areas: the measure and perspective tools
// and the link prompt.
// Each area's own file replaces its entry here.

#include "app/canvas/canvas.h"
#include "app/editing/pointer.h"
#include "app/shell/app.h"
#include "app/sources/sources.h"

namespace qv {

bool tool_press(App& app, Vec2, Vec2) {
  return !std::holds_alternative<ToolNone>(app.study.tool);
}

void open_link_prompt(App& app, Vec2 canvas_origin, Vec2 screen_point) {
  app.editing.link_prompt =
      LinkPrompt{std::string(), screen_to_board(app.board.view, canvas_origin, screen_point)};
}

}  // namespace qv
