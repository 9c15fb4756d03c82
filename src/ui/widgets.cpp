/*
 * Wraps ImGui calls so that panels share a popup-like frame and a strong font. The frame is split
 * in two: begin_framed_area pushes style values and opens a window, and end_framed_area closes it
 * and pops them, so the push and pop counts must stay equal.
 */
#include "ui/widgets.h"

#include <algorithm>
#include <string>

#include "ui/fonts.h"

namespace qv {

bool begin_framed_area(const char* id, ImVec2 pos, ImVec2 pivot, ImVec2 padding, ImVec2 max_size) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // Placed anew each frame: with pivot (1, 1), a window of 80 by 30 at (200, 100) has its top left
  // corner at (120, 70).
  ImGui::SetNextWindowPos(pos, ImGuiCond_Always, pivot);
  // The floor of 1 keeps the upper limit positive when the caller has no room left.
  ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f),
                                      ImVec2(std::max(max_size.x, 1.0f), std::max(max_size.y, 1.0f)));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, style.Colors[ImGuiCol_PopupBg]);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, style.PopupRounding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, style.PopupBorderSize);
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  return ImGui::Begin(id, nullptr, flags);
}

void end_framed_area() {
  ImGui::End();
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
}

void strong_text(std::string_view shown) {
  ImFont* font = strong_font();
  if (font != nullptr) ImGui::PushFont(font);
  ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
  if (font != nullptr) ImGui::PopFont();
}

// The caption is copied to get a terminating null. It also serves as the ImGui id, so two equal
// captions in one id scope would clash.
bool strong_button(std::string_view caption) {
  ImFont* font = strong_font();
  if (font != nullptr) ImGui::PushFont(font);
  const bool clicked = ImGui::Button(std::string(caption).c_str());
  if (font != nullptr) ImGui::PopFont();
  return clicked;
}

}  // namespace qv
