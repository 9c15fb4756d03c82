#include "ui/layers.h"

#include <imgui.h>
#include <imgui_internal.h>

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

}  // namespace qv
