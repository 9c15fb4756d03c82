#include "ui/layers.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

#include "support/imgui_frame.h"

namespace qv {
namespace {

void window_at(const char* name, ImVec2 pos, ImVec2 size, ImGuiWindowFlags flags = 0) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::Begin(name, nullptr, flags);
  ImGui::End();
}

bool has(const std::vector<Rect>& rects, const Rect& r) {
  return std::find(rects.begin(), rects.end(), r) != rects.end();
}

TEST(Layers, PanelsOfTheLastFrameButNotTheBoardsWindow) {
  testing::HeadlessImGui gui;
  // Two frames: the toolkit hides a new tooltip in its first frame while it measures it.
  for (int i = 0; i < 2; ++i)
    gui.frame([] {
      window_at("canvas", {0, 0}, {1280, 800}, ImGuiWindowFlags_NoDecoration);
      window_at("quiverlen-search", {100, 100}, {200, 150});
      ImGui::SetTooltip("a tooltip");
    });
  std::vector<Rect> rects;
  gui.frame([&] {
    rects = floating_panel_rects("canvas");
    window_at("canvas", {0, 0}, {1280, 800}, ImGuiWindowFlags_NoDecoration);
  });
  EXPECT_TRUE(has(rects, Rect{{100, 100}, {300, 250}}));
  EXPECT_FALSE(has(rects, Rect{{0, 0}, {1280, 800}}));
  EXPECT_EQ(rects.size(), 2u);  // the panel and the tooltip
  // The panel was not shown in the frame before: it no longer counts.
  gui.frame([&] { rects = floating_panel_rects("canvas"); });
  EXPECT_TRUE(rects.empty());
}

// A window painted over the board that takes no input (the focus view) is no panel.
TEST(Layers, WindowsWithoutInputAreNotPanels) {
  testing::HeadlessImGui gui;
  gui.frame([] { window_at("painting", {0, 0}, {1280, 800}, ImGuiWindowFlags_NoInputs); });
  std::vector<Rect> rects;
  gui.frame([&] { rects = floating_panel_rects(""); });
  EXPECT_TRUE(rects.empty());
}

}  // namespace
}  // namespace qv
