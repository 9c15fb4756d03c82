// Minimal forms of what the pointer hands to other areas: the measure and perspective tools.
// Each area's own file replaces its entry here.

#include "app/canvas/canvas.h"
#include "app/editing/pointer.h"
#include "app/shell/app.h"
#include "app/sources/sources.h"

namespace qv {

bool tool_press(App& app, Vec2, Vec2) {
  return !std::holds_alternative<ToolNone>(app.study.tool);
}

}  // namespace qv
