#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace qv::testing {

// A toolkit context without a window: frames run headless, so the toolkit's own checks
// catch misuse.
class HeadlessImGui {
 public:
  HeadlessImGui() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 800);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  }
  ~HeadlessImGui() { ImGui::DestroyContext(); }
  HeadlessImGui(const HeadlessImGui&) = delete;
  HeadlessImGui& operator=(const HeadlessImGui&) = delete;

  template <class Body>
  void frame(Body&& body) {
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    body();
    ImGui::Render();
  }
};

// Moves the pointer over the left part of `window`, row by row from `left` points in, running
// `frame` at each place, until the item `id` is under it; then clicks it. False when no place
// hovers the item. (In a text field the place of the click sets the cursor.)
template <class Frame>
bool click_item(const ImGuiWindow& window, ImGuiID id, Frame&& frame, float left = 8.0f) {
  ImGuiIO& io = ImGui::GetIO();
  bool found = false;
  for (float y = window.Pos.y; y < window.Pos.y + window.Size.y && !found; y += 3.0f)
    for (float x = window.Pos.x + left; x < window.Pos.x + 140.0f && !found; x += 8.0f) {
      io.MousePos = ImVec2(x, y);
      frame();
      found = ImGui::GetCurrentContext()->HoveredId == id;
    }
  if (!found) return false;
  io.MouseDown[0] = true;
  frame();
  io.MouseDown[0] = false;
  frame();
  return true;
}

}  // namespace qv::testing
