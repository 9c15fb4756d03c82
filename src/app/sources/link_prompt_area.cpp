// The add-a-link prompt's panel and its step among the overlays.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <utility>

#include "app/shell/app.h"
#include "app/sources/link_prompt.h"
#include "i18n/i18n.h"
#include "ui/areas.h"
#include "ui/text_field.h"
#include "ui/widgets.h"

namespace qv {

namespace {

constexpr const char* kAreaId = "quiverlen-link-prompt";

}  // namespace

LinkPromptActions link_prompt_buttons(bool submitted) {
  LinkPromptActions actions;
  actions.add = ImGui::Button(std::string(tr("Add")).c_str()) || submitted;
  ImGui::SameLine();
  actions.cancel = ImGui::Button(std::string(tr("Cancel")).c_str());
  return actions;
}

LinkPromptActions link_prompt_ui(std::string& text, bool& focus) {
  strong_text(tr("Add a link"));
  TextFieldOptions options;
  options.hint = tr("Paste or type a web address");
  options.width = 300.0f;
  options.focus = std::exchange(focus, false);
  const TextFieldResult field = text_field("##link-address", text, options);
  LinkPromptActions actions = link_prompt_buttons(field.entered);
  // Escape leaves the field; with the panel still open the user would have to reach for Cancel.
  actions.cancel = actions.cancel || field.escaped;
  weak_text(tr("Double-click the card to open the page."));
  return actions;
}

Vec2 kept_inside(Vec2 point, Vec2 size, const Rect& canvas) {
  const float x = std::max(canvas.min.x, std::min(point.x, canvas.max.x - size.x));
  const float y = std::max(canvas.min.y, std::min(point.y, canvas.max.y - size.y));
  return {x, y};
}

LinkPromptActions show_link_prompt_area(Vec2 screen_point, const Rect& canvas, std::string& text,
                                        bool& focus) {
  // Placed before it begins with last frame's size, or the toolkit finds the pointer over the
  // unplaced panel and no click reaches it.
  Vec2 last_size{};
  if (const ImGuiWindow* shown = ImGui::FindWindowByName(kAreaId)) last_size = {shown->Size.x, shown->Size.y};
  const Vec2 placed = kept_inside(screen_point, last_size, canvas);
  const Vec2 room = canvas.size();
  begin_framed_area(kAreaId, ImVec2(placed.x, placed.y), ImVec2(0.0f, 0.0f), ImGui::GetStyle().WindowPadding,
                    ImVec2(room.x, room.y));
  // A panel that just grew (its first frames) moves in now, content and all.
  const ImVec2 size = ImGui::GetWindowSize();
  const Vec2 at = kept_inside(screen_point, {size.x, size.y}, canvas);
  if (at.x != placed.x || at.y != placed.y) ImGui::SetWindowPos(ImVec2(at.x, at.y));
  const LinkPromptActions actions = link_prompt_ui(text, focus);
  end_framed_area();
  return actions;
}

void show_link_prompt(App& app, const Rect& canvas) {
  if (!app.editing.link_prompt) return;
  LinkPrompt prompt = std::exchange(app.editing.link_prompt, std::nullopt).value();
  const LinkPromptActions actions =
      show_link_prompt_area(prompt.screen_point, canvas, prompt.text, prompt.focus);
  if (actions.cancel) return;
  if (actions.add) {
    add_from_link_prompt(app, canvas.min, std::move(prompt));
    return;
  }
  app.editing.link_prompt = std::move(prompt);
}

}  // namespace qv
