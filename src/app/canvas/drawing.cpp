/*
 * Switches drawing mode, clears drawings and runs the toolbar that offers both. Each frame
 * show_draw_toolbar places the window, the nested toolbar functions draw it, and shape, colour and
 * visibility are written straight into the canvas state through references. Clear and Done only
 * set flags in DrawToolbarClicks; they are acted on once the window has been closed and its bottom
 * edge recorded. An empty selection means the whole board throughout.
 */
#include "app/canvas/drawing.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <string>

#include "app/canvas/overlays.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "i18n/i18n.h"
#include "looks/marks.h"
#include "ui/areas.h"

namespace qv {

namespace {

// `english` is the lookup key for the translation, so callers pass the untranslated text.
void hint(App& app, std::string_view english) {
  app.show_hint(std::string(tr(english)));
}

bool targeted(const App& app, const Item& item) {
  return app.editing.selection.empty() || app.editing.selection.contains(item.id);
}

ImU32 opaque(const Color& c) {
  return IM_COL32(c[0], c[1], c[2], 255);
}

// A 20 × 20 cell drawn as a disc in the colour, ringed white when chosen.
bool swatch(std::size_t index, bool chosen) {
  // The buttons share the name "swatch"; the pushed index is what gives each its own ImGui ID, and
  // without it they would collide.
  ImGui::PushID(static_cast<int>(index));
  const bool clicked = ImGui::InvisibleButton("swatch", ImVec2(20.0f, 20.0f));
  ImGui::PopID();
  const ImVec2 lo = ImGui::GetItemRectMin();
  const ImVec2 center(lo.x + 10.0f, lo.y + 10.0f);
  ImDrawList& draw = *ImGui::GetWindowDrawList();
  draw.AddCircleFilled(center, 8.0f, opaque(MARK_COLORS[index]), 24);
  if (chosen)
    draw.AddCircle(center, 9.5f, IM_COL32(255, 255, 255, 255), 24, 2.0f);
  else
    draw.AddCircle(center, 9.5f, IM_COL32(90, 90, 90, 255), 24, 1.0f);
  return clicked;
}

void vertical_separator() {
  ImGui::SameLine();
  ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
  ImGui::SameLine();
}

void tooltip(std::string_view text) {
  // IsItemHovered refers to the last widget submitted, so this must be called before the next one.
  // The "%s" keeps a percent sign in a translation from being read as a format, and the
  // std::string supplies the terminating zero that a string_view may lack.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(text).c_str());
}

}  // namespace

void toggle_drawing_mode(App& app) {
  CanvasState& canvas = app.canvas_state;
  canvas.draw_mode = !canvas.draw_mode;
  if (!canvas.draw_mode) {
    hint(app, "Drawing done");
    return;
  }
  // Only entering the mode gets here. An open text edit is committed and crop mode ended first,
  // and hidden drawings are shown again so that new strokes can be seen.
  app.commit_text_edit();
  app.study.crop_mode.reset();
  // A tool takes every press first: no stroke could start while one is on.
  app.study.tool = ToolNone{};
  canvas.show_drawings = true;
  hint(app, "Draw: drag anywhere \u00b7 Esc or D when done");
}

void remove_drawings_in(std::vector<Item>& items, const std::unordered_set<std::uint64_t>& ids) {
  std::erase_if(items,
                [&](const Item& item) { return item.kind.is<Kind::Drawing>() && ids.contains(item.id); });
}

void clear_drawings(App& app) {
  const auto has_drawing = [&](const Item& item) {
    return targeted(app, item) && (!item.marks.empty() || item.kind.is<Kind::Drawing>());
  };
  // Tested before push_undo, so a click with nothing to clear adds no undo step and stamps no
  // change.
  if (std::none_of(app.board.items.begin(), app.board.items.end(), has_drawing)) return;
  // A copy, because an empty selection is widened here to every item's id without selecting
  // anything in the app.
  std::unordered_set<std::uint64_t> ids = app.editing.selection;
  if (ids.empty())
    for (const Item& item : app.board.items)
      ids.insert(item.id);
  push_undo(app);
  // Drawing items are erased whole, whereas other items stay and only lose their marks in the loop
  // below.
  remove_drawings_in(app.board.items, ids);
  for (Item& item : app.board.items)
    if (ids.contains(item.id)) item.marks.clear();
  hint(app, "Drawings cleared");
  stamp_change(app);
}

std::string_view clear_tooltip(const App& app) {
  return app.editing.selection.empty() ? tr("Remove every drawing on the board")
                                       : tr("Remove the drawings on the selected images");
}

void draw_toolbar_ui(MarkShape& tool, std::uint8_t& color, bool& show_drawings, std::string_view clear_tip,
                     DrawToolbarClicks& clicks) {
  struct Shape {
    const char* label;
    MarkShape shape;
  };
  static constexpr std::array<Shape, 4> kShapes{{{"Pen", MarkShape::Pen},
                                                 {"Arrow", MarkShape::Arrow},
                                                 {"Circle", MarkShape::Circle},
                                                 {"Box", MarkShape::Box}}};
  bool first = true;
  for (const Shape& shape : kShapes) {
    if (!first) ImGui::SameLine();
    first = false;
    const std::string label(tr(shape.label));
    // Selectable stretches across the remaining width when its size is zero, which would leave no
    // room for the next shape on the same line; the measured text size keeps it as wide as its
    // label.
    const ImVec2 size = ImGui::CalcTextSize(label.c_str());
    if (ImGui::Selectable(label.c_str(), tool == shape.shape, 0, size)) tool = shape.shape;
  }
  vertical_separator();
  for (std::size_t i = 0; i < MARK_COLORS.size(); ++i) {
    if (i > 0) ImGui::SameLine();
    if (swatch(i, color == i)) color = static_cast<std::uint8_t>(i);
  }
  vertical_separator();
  if (ImGui::Button(std::string(tr("Clear")).c_str())) clicks.clear = true;
  tooltip(clear_tip);
  ImGui::SameLine();
  const std::string shown(tr(show_drawings ? "Hide" : "Show"));
  // ImGui takes the ID only from what follows "###", so the button stays the same widget while its
  // label changes between Hide and Show.
  if (ImGui::Button((shown + "###show-drawings").c_str())) show_drawings = !show_drawings;
  tooltip(tr("Show or hide all drawings (Shift+D)"));
  ImGui::SameLine();
  if (ImGui::Button(std::string(tr("Done")).c_str())) clicks.done = true;
  tooltip(tr("Esc or D"));
}

void draw_toolbar_frame(MarkShape& tool, std::uint8_t& color, bool& show_drawings, std::string_view clear_tip,
                        DrawToolbarClicks& clicks) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 4.0f));
  draw_toolbar_ui(tool, color, show_drawings, clear_tip, clicks);
  ImGui::PopStyleVar();
}

float show_draw_toolbar_area(Vec2 top_center, MarkShape& tool, std::uint8_t& color, bool& show_drawings,
                             std::string_view clear_tip, DrawToolbarClicks& clicks) {
  begin_panel_area("quiverlen-draw", top_center, {0.5f, 0.0f});
  draw_toolbar_frame(tool, color, show_drawings, clear_tip, clicks);
  // Read before End, after which this is no longer the current window.
  const float bottom = current_window_rect().max.y;
  ImGui::End();
  return bottom;
}

void show_draw_toolbar(App& app, const Rect& canvas) {
  CanvasState& state = app.canvas_state;
  if (!state.draw_mode) return;
  TopPanels& stack = state.top_panels;
  DrawToolbarClicks clicks;
  const float bottom = show_draw_toolbar_area(
      {canvas.center().x, top_panel_y(stack, TopPanel::Draw, canvas.min.y + 10.0f)}, state.draw_tool,
      state.draw_color, state.show_drawings, clear_tooltip(app), clicks);
  top_panel_shown(stack, TopPanel::Draw, bottom);
  // Applied last, so the toolbar is drawn from one consistent state for the whole frame. Drawing
  // mode was on at the check above, so toggling for Done leaves it.
  if (clicks.clear) clear_drawings(app);
  if (clicks.done) toggle_drawing_mode(app);
}

}  // namespace qv
