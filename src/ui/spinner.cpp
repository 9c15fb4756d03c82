/*
 * Draws an arc whose angle comes from ImGui's clock, then reserves its space with a Dummy item, as
 * draw-list calls alone do not move the layout.
 */
#include "ui/spinner.h"

#include <cmath>

namespace qv {

namespace {

void draw_arc(ImVec2 centre, float radius) {
  constexpr float kTurn = 6.2831853f;
  // The fraction is taken in double, so precision holds as time grows; 1.25 s gives a quarter
  // turn.
  const float start = static_cast<float>(std::fmod(ImGui::GetTime(), 1.0)) * kTurn;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->PathArcTo(centre, radius, start, start + 0.75f * kTurn, 16);
  draw->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, 2.0f);
}

}  // namespace

void spinner() {
  const float line = ImGui::GetTextLineHeight();
  const float radius = line * 0.4f;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  draw_arc(ImVec2(at.x + radius + 1.0f, at.y + line * 0.5f), radius);
  ImGui::Dummy(ImVec2(2.0f * radius + 2.0f, line));
}

void spinner_in_area(ImVec2 size) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  draw_arc(ImVec2(at.x + size.x * 0.5f, at.y + size.y * 0.5f), ImGui::GetTextLineHeight() * 0.4f);
  ImGui::Dummy(size);
}

}  // namespace qv
