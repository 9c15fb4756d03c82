// Minimal forms of what the pointer hands to other areas: the radial menu, the measure and
// perspective tools, the link prompt, opening a card and the text editor.
// Each area's own file replaces its entry here.

#include "app/canvas/canvas.h"
#include "app/editing/pointer.h"
#include "app/shell/app.h"

namespace qv {

void radial_press(App& app, Vec2, Vec2) {
  app.editing.radial_center.reset();  // a press into the canvas closes the ring
}

bool tool_press(App& app, Vec2, Vec2) {
  return !std::holds_alternative<ToolNone>(app.study.tool);
}

void open_link_prompt(App& app, Vec2 canvas_origin, Vec2 screen_point) {
  app.editing.link_prompt =
      LinkPrompt{std::string(), screen_to_board(app.board.view, canvas_origin, screen_point)};
}

void open_item(App&, std::uint64_t) {}

void start_text_edit(App& app, std::uint64_t id) {
  const auto item = find_item(app.board.items, id);
  if (!item || item->kind.is<Kind::Palette>() || item->kind.is<Kind::Drawing>()) return;
  app.commit_text_edit();
  app.editing.text_edit = id;
  app.editing.edit_before = *item;
  app.editing.editor_focus_request = true;
}

}  // namespace qv
