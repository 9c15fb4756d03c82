// The align bar: a strip of buttons at the bottom of the canvas while two or more movable
// items are selected.

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/shell/app.h"
#include "app/study/organize.h"
#include "i18n/i18n.h"

namespace qv {

namespace {

// One button of the bar. An entry fills either `align` or `space` and leaves the other empty,
// which tells bar_buttons what a press writes; `keys` is just drawn beside the label.
struct BarButton {
  std::string_view label;
  std::string_view keys;
  std::optional<AlignKind> align;
  std::optional<bool> space;
};

constexpr std::array<BarButton, 6> kAlignButtons{{
    {"Left", "Alt+\u2190", AlignKind::Left, {}},
    {"Center", "Alt+C", AlignKind::Center, {}},
    {"Right", "Alt+\u2192", AlignKind::Right, {}},
    {"Top", "Alt+\u2191", AlignKind::Top, {}},
    {"Middle", "Alt+M", AlignKind::Middle, {}},
    {"Bottom", "Alt+\u2193", AlignKind::Bottom, {}},
}};
constexpr std::array<BarButton, 2> kSpaceButtons{{
    {"Across", "Alt+H", {}, true},
    {"Down", "Alt+V", {}, false},
}};

// Writes to an output when one of its buttons was pressed and leaves both alone otherwise, so the
// two rows can share one pair of outputs, one call after the other.
void bar_buttons(std::span<const BarButton> buttons, std::optional<AlignKind>& align,
                 std::optional<bool>& space) {
  for (const BarButton& button : buttons) {
    ImGui::SameLine();
    // The id stays the English label, so a language switch keeps the button the same one.
    const std::string text =
        std::string(tr(button.label)) + "  " + std::string(button.keys) + "###" + std::string(button.label);
    if (ImGui::Button(text.c_str())) {
      if (button.align) align = button.align;
      // Tests whether a value is present, not the value itself: Down carries false and must still
      // count as a press.
      if (button.space) space = button.space;
    }
  }
}

}  // namespace

void align_bar_ui(std::optional<AlignKind>& align, std::optional<bool>& space) {
  // Lowers the plain text to the baseline of the framed buttons that follow on the same row.
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(std::string(tr("Align")).c_str());
  bar_buttons(kAlignButtons, align, space);
  ImGui::SameLine();
  ImGui::TextUnformatted(std::string(tr("Space")).c_str());
  bar_buttons(kSpaceButtons, align, space);
}

void show_align_bar_area(Vec2 top_left, std::optional<AlignKind>& align, std::optional<bool>& space) {
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  ImGui::SetNextWindowPos(ImVec2(top_left.x, top_left.y), ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f, 6.0f));
  ImGui::Begin("quiverlen-align", nullptr, flags);
  // Begin has read the rounding and padding by now; popping them here keeps both from reaching
  // what is drawn inside.
  ImGui::PopStyleVar(2);
  align_bar_ui(align, space);
  ImGui::End();
}

void show_align_bar(App& app, const Rect& canvas) {
  if (!align_bar_shown(app)) return;
  std::optional<AlignKind> align;
  std::optional<bool> space;
  // Its height is the frame before's; one row of buttons until it has been shown.
  const ImGuiWindow* shown = ImGui::FindWindowByName("quiverlen-align");
  // The 12 is the window's own padding, 6 above and 6 below the row.
  const float height = shown != nullptr ? shown->Size.y : ImGui::GetFrameHeight() + 12.0f;
  Vec2 top_left = align_bar_origin(canvas);
  BottomPanels& stack = app.canvas_state.bottom_panels;
  // The stack is asked in bottom edges, so the height goes on before the call and comes off after
  // it.
  top_left.y = bottom_panel_bottom(stack, BottomPanel::AlignBar, top_left.y + height) - height;
  show_align_bar_area(top_left, align, space);
  bottom_panel_shown(stack, BottomPanel::AlignBar, top_left.y);
  // A press is held back until the window has ended and its place is reported; then the board
  // changes.
  if (align) align_selection(app, *align);
  if (space) space_evenly(app, *space);
}

}  // namespace qv
