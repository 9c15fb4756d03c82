#include "ui/layers.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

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

// A panel sized by its content is sized from the frame before: the frame after its text grew
// must come without waiting for input, and a panel held off its fit must not ask for ever.
TEST(Layers, PanelsSizedByTheirTextAskForTheFrameThatFitsThem) {
  testing::HeadlessImGui gui;
  std::string text = "Short";
  const auto panel = [&](float min_width) {
    ImGui::SetNextWindowSizeConstraints(ImVec2(min_width, 0.0f), ImVec2(min_width, FLT_MAX));
    ImGui::Begin("quiverlen-panel", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::End();
  };
  std::vector<bool> settling;
  const auto frames = [&](int n, float min_width) {
    settling.clear();
    for (int i = 0; i < n; ++i)
      gui.frame([&] {
        panel(min_width);
        settling.push_back(toolkit_windows_settling());
      });
  };
  frames(4, 200.0f);
  EXPECT_TRUE(settling[0]);  // new, hidden while it measures itself
  EXPECT_FALSE(settling[3]);
  text =
      "A much longer message that wraps over several lines in a panel of this width, as a "
      "translation can";
  frames(3, 200.0f);
  EXPECT_EQ(settling, (std::vector<bool>{true, false, false}));
  // Held wider than its text by the constraint: one frame at most, then quiet.
  text = "Short";
  frames(4, 400.0f);
  EXPECT_FALSE(settling[2]);
  EXPECT_FALSE(settling[3]);
}

}  // namespace
}  // namespace qv
