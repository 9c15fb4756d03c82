#include "ui/layers.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

namespace qv {

std::vector<Rect> floating_panel_rects(std::string_view board_window) {
  std::vector<Rect> rects;
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  for (const ImGuiWindow* window : g.Windows) {
    // Until this frame's Begin calls, Active and WasActive still describe the last frame.
    if (!(window->Active || window->WasActive) || window->Hidden || window->IsFallbackWindow) continue;
    if ((window->Flags & ImGuiWindowFlags_ChildWindow) != 0 || board_window == window->Name) continue;
    // A window that takes no input (the focus view's painting) is not over the board; a tooltip is.
    if ((window->Flags & ImGuiWindowFlags_NoMouseInputs) != 0 &&
        (window->Flags & ImGuiWindowFlags_Tooltip) == 0)
      continue;
    rects.push_back(Rect{{window->Pos.x, window->Pos.y},
                         {window->Pos.x + window->Size.x, window->Pos.y + window->Size.y}});
  }
  return rects;
}

bool toolkit_windows_settling() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  bool settling = false;  // every window is looked at, so each keeps its last fit
  for (ImGuiWindow* window : g.Windows) {
    if (!window->Active || window->IsFallbackWindow) continue;
    if (window->HiddenFramesCannotSkipItems > 0 || window->HiddenFramesCanSkipItems > 0) settling = true;
    if ((window->Flags & ImGuiWindowFlags_AlwaysAutoResize) == 0) continue;
    // Only a fit that changed counts: size constraints, unknown here, can keep a window off its
    // fit for good, and that must not ask for frames for ever.
    const ImVec2 next = ImGui::CalcWindowNextAutoFitSize(window);
    ImGuiStorage& kept = window->StateStorage;
    const ImGuiID kept_x = ImHashStr("quiverlen-fit-x");
    const ImGuiID kept_y = ImHashStr("quiverlen-fit-y");
    const bool changed = kept.GetFloat(kept_x, -1.0f) != next.x || kept.GetFloat(kept_y, -1.0f) != next.y;
    kept.SetFloat(kept_x, next.x);
    kept.SetFloat(kept_y, next.y);
    if (changed &&
        (std::fabs(next.x - window->SizeFull.x) >= 1.0f || std::fabs(next.y - window->SizeFull.y) >= 1.0f))
      settling = true;
  }
  return settling;
}

}  // namespace qv
