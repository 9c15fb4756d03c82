// Minimal forms of what the pointer hands to other areas: the radial menu, the colour picker,
// the measure and perspective tools, the link prompt, opening a card and the text editor.
// Each area's own file replaces its entry here.

#include "app/app.h"
#include "app/camera.h"
#include "app/video_cards.h"

namespace qv {

void App::radial_press(Vec2, Vec2) {
  radial_center.reset();  // a press into the canvas closes the ring
}

bool App::copy_picked_color(Vec2, Vec2) {
  return false;
}

bool App::tool_press(Vec2, Vec2) {
  return !std::holds_alternative<ToolNone>(tool);
}

void App::open_link_prompt(Vec2 canvas_origin, Vec2 screen_point) {
  link_prompt = LinkPrompt{std::string(), screen_to_board(board.view, canvas_origin, screen_point)};
}

void App::open_item(std::uint64_t id) {
  if (const auto item = find_item(board.items, id)) open_video_card(*this, *item);
}

void App::start_text_edit(std::uint64_t id) {
  const auto item = find_item(board.items, id);
  if (!item || item->kind.is<Kind::Palette>() || item->kind.is<Kind::Drawing>()) return;
  commit_text_edit();
  text_edit = id;
  edit_before = *item;
  editor_focus_request = true;
}

}  // namespace qv
