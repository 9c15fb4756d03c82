/*
 * Opens undecorated, self-sizing ImGui windows at given points and supplies small helpers for what
 * goes in them. Both begin functions push style values, call Begin and pop them at once, leaving
 * the window open for the caller to fill and end. The row helper decides before each button
 * whether it continues the line or starts another.
 */
#include "ui/areas.h"

#include <imgui.h>

#include <string>

namespace qv {

void begin_bare_area(const char* id, Vec2 top_left, float margin) {
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                     ImGuiWindowFlags_NoBackground;
  // The window moves out by the same margin its padding adds: content meant for x = 100 with
  // margin 6 gets a window at 94.
  ImGui::SetNextWindowPos(ImVec2(top_left.x - margin, top_left.y - margin), ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margin, margin));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  // ImGui's default minimum size would make the window larger than very small content.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
  ImGui::Begin(id, nullptr, flags);
  // Begin has taken the values by now; popping here keeps them from windows opened inside. The
  // count must match the pushes.
  ImGui::PopStyleVar(3);
}

void begin_panel_area(const char* id, Vec2 at, Vec2 pivot) {
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  // A pivot of (1, 1) puts the panel's bottom-right corner at the point.
  ImGui::SetNextWindowPos(ImVec2(at.x, at.y), ImGuiCond_Always, ImVec2(pivot.x, pivot.y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10.0f, 8.0f));
  ImGui::Begin(id, nullptr, flags);
  ImGui::PopStyleVar(2);
}

Rect current_window_rect() {
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  return Rect::from_min_size({pos.x, pos.y}, {size.x, size.y});
}

void weak_text(std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
}

void item_tooltip(std::string_view text) {
  // The "%s" keeps a percent sign in the text from being read as a format.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(text).c_str());
}

// The row starts at the cursor's x, so construct it inside the window, just before the first
// button.
WrapRow::WrapRow(float max_width) : start_x_(ImGui::GetCursorPosX()), max_width_(max_width) {}

void WrapRow::next(std::string_view label) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const std::string text(label);
  // Small buttons drop the vertical padding only.
  const float width = ImGui::CalcTextSize(text.c_str(), nullptr, true).x + 2.0f * style.FramePadding.x;
  // With max_width 200 and spacing 8, widths 90, 90 and 60 use 90, then 188; the third would reach
  // 256, so it wraps and used_ restarts at 60. A button wider than the row still gets a line of
  // its own.
  if (!first_ && used_ + style.ItemSpacing.x + width <= max_width_) {
    ImGui::SameLine();
    used_ += style.ItemSpacing.x + width;
  } else {
    if (!first_) ImGui::SetCursorPosX(start_x_);
    used_ = width;
  }
  first_ = false;
}

}  // namespace qv
