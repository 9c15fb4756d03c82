/*
 * Shows the controls and panels that lie over the canvas and keeps stacked panels from covering
 * one another. show_overlays runs once a frame: it clears the top stack and then shows everything
 * in a fixed order. The zoom buttons hand back a number that apply_zoom_request turns into a fit
 * or a glide, and the help button flips a flag. The two panel stacks remember the edges of the
 * last frame as well as this one, because a panel may need the place of another before that one is
 * laid out again.
 */
#include "app/canvas/overlays.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/canvas/camera.h"
#include "app/canvas/drawing.h"
#include "app/canvas/loupe.h"
#include "app/canvas/minimap.h"
#include "app/editing/pointer.h"
#include "app/export/export.h"
#include "app/shell/app.h"
#include "app/sources/link_prompt.h"
#include "i18n/i18n.h"
#include "ui/areas.h"
#include "ui/fonts.h"
#include "ui/imgui_painter.h"

namespace qv {

namespace {

// Refers to the last ImGui item, so it has to follow its widget directly. The text goes in as an
// argument of "%s" so that a percent sign in it is not read as a format.
void tooltip(std::string_view text) {
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(text).c_str());
}

// A button whose label is drawn from `font` scaled by `scale` (the window's font when null), at
// least `min_size` large. Labels change (the zoom reading, ? and ✕): `id` keeps the button the
// same one across them, so a click is not lost mid-press.
bool sized_button(std::string_view label, const char* id, ImFont* font, float scale, ImVec2 min_size) {
  if (font != nullptr) {
    ImGui::PushFont(font);
    ImGui::SetWindowFontScale(scale);
  }
  // ImGui takes the identity from what follows "###" and shows what stands before it.
  const std::string shown = std::string(label) + "###" + id;
  // Measured after the font is pushed, so the size fits the face really used; `true` leaves the id
  // out of the width.
  const ImVec2 text = ImGui::CalcTextSize(shown.c_str(), nullptr, true);
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  const ImVec2 size(std::max(min_size.x, text.x + 2.0f * padding.x),
                    std::max(min_size.y, text.y + 2.0f * padding.y));
  const bool clicked = ImGui::Button(shown.c_str(), size);
  if (font != nullptr) {
    // The scale belongs to the window and would otherwise carry over to the widgets after this
    // one.
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
  }
  return clicked;
}

}  // namespace

std::string zoom_percent_text(float zoom) {
  // For example, zoom 0.125 is 12.5 and reads 12%.
  char text[32];
  // An exact half goes to the even neighbour.
  std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(zoom * 100.0f));
  return text;
}

void apply_zoom_request(App& app, const Rect& canvas, float request) {
  // The sign chooses the meaning: below 0 fits everything, exactly 0 goes to 100%, and above 0
  // multiplies the present zoom. A request of 1.25 at zoom 0.8 leads to 1, with the canvas's
  // centre as the fixed point.
  if (request < 0.0f) {
    fit_view(app, canvas);
    return;
  }
  const View view = sane_view(app.board.view);
  const float zoom = request == 0.0f ? 1.0f : std::clamp(view.zoom * request, MIN_ZOOM, MAX_ZOOM);
  glide_to_view(app, zoom_about_point(view, canvas.min, canvas.center(), zoom));
}

HelpButtonFace help_button_face(bool help_open, const std::optional<Rect>& help_rect, const Rect& canvas) {
  // With the help open but its rect not known yet, the button keeps its corner place and its
  // question mark.
  if (help_open && help_rect)
    return {{help_rect->max.x - 34.0f, help_rect->min.y + 6.0f}, "\u2715", "Close the help (H)"};
  return {{canvas.max.x - 46.0f, canvas.min.y + 12.0f}, "?", "Shortcuts and help (H)"};
}

void show_help_button(Vec2 top_left, std::string_view label, std::string_view tip, bool& help_open) {
  begin_bare_area("quiverlen-help-button", top_left);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 14.0f);
  // The strong face is baked to match the 15-point interface text at its own size.
  const bool clicked = sized_button(label, "help", strong_font(), 1.0f, ImVec2(28.0f, 28.0f));
  ImGui::PopStyleVar();
  tooltip(tip);
  ImGui::End();
  if (clicked) help_open = !help_open;
}

std::optional<float> zoom_controls_ui(float zoom) {
  struct Button {
    std::string label;
    const char* id;
    float px;
    ImVec2 min_size;
    bool frame;
    std::string_view tooltip;
    float request;
  };
  const Button buttons[] = {
      {"\u2212", "zoom-out", 16.0f, {28.0f, 24.0f}, true, "Zoom out", ZOOM_OUT_REQUEST},
      {zoom_percent_text(zoom), "zoom-100", 12.5f, {52.0f, 24.0f}, false, "Back to 100%", ZOOM_100_REQUEST},
      {"+", "zoom-in", 16.0f, {28.0f, 24.0f}, true, "Zoom in", ZOOM_IN_REQUEST},
      {"\u2922", "zoom-fit", 16.0f, {28.0f, 24.0f}, true, "Fit everything (F)", ZOOM_FIT_REQUEST},
  };
  // None means no click, which differs from a request of 0, the one that sets 100%.
  std::optional<float> request;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, 4.0f));
  bool first = true;
  for (const Button& button : buttons) {
    if (!first) ImGui::SameLine();
    first = false;
    // Clears the resting fill alone; the hover and press colours stay, so the reading still
    // answers the pointer. The matching pop below depends on the same flag.
    if (!button.frame) ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
    ImFont* font = ui_font_for_size(button.px);
    // Brings the font's baked size to the wanted one: 12.5 from a 15-point face is a scale of
    // about 0.83.
    const float scale = font != nullptr ? button.px / font->FontSize : 1.0f;
    if (sized_button(button.label, button.id, font, scale, button.min_size)) request = button.request;
    if (!button.frame) ImGui::PopStyleColor();
    tooltip(tr(button.tooltip));
  }
  ImGui::PopStyleVar();
  return request;
}

std::optional<float> show_zoom_controls_area(Vec2 top_left, float zoom) {
  begin_bare_area("quiverlen-zoom", top_left);
  const std::optional<float> request = zoom_controls_ui(zoom);
  ImGui::End();
  return request;
}

Vec2 zoom_controls_origin(const Rect& canvas) {
  return {canvas.min.x + 6.0f, canvas.max.y - 32.0f};
}

void top_panels_new_frame(TopPanels& stack) {
  // The copy must come before the fill, or last frame's edges would be lost and panels would fall
  // back to their own offsets.
  stack.last_bottom = stack.bottom;
  stack.bottom.fill(TopPanels::NOT_SHOWN);
  stack.above.reset();
}

float top_panel_y(const TopPanels& stack, TopPanel, float offset_y) {
  if (!stack.above) return offset_y;
  // The panel shown just before this one in the frame decides the place, using its bottom from
  // last frame. A bottom of 60 with an offset of 12 gives 68; with an offset of 100 the panel
  // stays at 100.
  const float above = stack.last_bottom[static_cast<std::size_t>(*stack.above)];
  // Not shown last frame: its height is not known yet; it is the next frame.
  return std::isnan(above) ? offset_y : std::max(offset_y, above + 8.0f);
}

void top_panel_shown(TopPanels& stack, TopPanel panel, float bottom_y) {
  // To be called after the panel has asked for its own place. The order of these calls is the
  // stacking order, whatever the enum's order.
  stack.bottom[static_cast<std::size_t>(panel)] = bottom_y;
  stack.above = panel;
}

bool bottom_panels_new_frame(BottomPanels& stack) {
  bool moved = false;
  for (std::size_t i = 0; i < stack.top.size(); ++i) {
    const float was = stack.last_top[i];
    const float is = stack.top[i];
    // True when a panel appeared, vanished or moved. NaN marks a panel not shown and is unequal
    // even to itself, so without the isnan tests a hidden panel would count as moved in every
    // frame.
    if (std::isnan(was) != std::isnan(is) || (!std::isnan(is) && was != is)) moved = true;
  }
  stack.last_top = stack.top;
  stack.top.fill(BottomPanels::NOT_SHOWN);
  return moved;
}

float bottom_panel_bottom(const BottomPanels& stack, BottomPanel panel, float own_bottom) {
  // Looks through the panels with lower enum values, nearest first; for the first value the loop
  // does not run. One not yet shown this frame counts with last frame's top, so a panel just
  // closed still holds its space for one frame. With an own bottom of 700 and a top of 650 below,
  // the result is 642.
  for (std::size_t i = static_cast<std::size_t>(panel); i-- > 0;) {
    const float top = std::isnan(stack.top[i]) ? stack.last_top[i] : stack.top[i];
    if (!std::isnan(top)) return std::min(own_bottom, top - 8.0f);
  }
  return own_bottom;
}

void bottom_panel_shown(BottomPanels& stack, BottomPanel panel, float top_y) {
  stack.top[static_cast<std::size_t>(panel)] = top_y;
}

namespace {

// On the toolkit's foreground layer: over the board and the panels, taking no input there (the
// ring is chosen through the board's input).
void show_radial_menu(App& app, const FrameInput& input) {
  if (!app.editing.radial_center) return;
  ImGuiPainter painter(*ImGui::GetForegroundDrawList());
  // Outside the window there is no pointer to pass on, so the menu gets none rather than a stale
  // position.
  paint_radial_menu(app, painter, input.pointer_inside ? std::optional<Vec2>(input.pointer) : std::nullopt);
}
// Drawing mode and the tools show the crosshair over the board, where no panel lies.
void board_cursor(App& app, const FrameInput& input, const Rect& canvas) {
  const bool marking = app.canvas_state.draw_mode || !std::holds_alternative<ToolNone>(app.study.tool);
  if (marking && input.pointer_inside && canvas.contains(input.pointer) &&
      !any_contains(app.editing.panel_rects, input.pointer))
    app.cursor = Cursor::Crosshair;
}

void show_help_and_zoom(App& app, const Rect& canvas) {
  // The face is chosen before the button can flip the flag, so a click changes the label and place
  // in the next frame.
  const HelpButtonFace face =
      help_button_face(app.canvas_state.help_open, app.canvas_state.help_rect, canvas);
  show_help_button(face.top_left, face.label, tr(face.tooltip), app.canvas_state.help_open);
  if (const auto request = show_zoom_controls_area(zoom_controls_origin(canvas), app.board.view.zoom))
    apply_zoom_request(app, canvas, *request);
}

}  // namespace

void show_overlays(App& app, const FrameInput& input, const Rect& canvas) {
  // Read once and handed by value of a constant to the search bar and the tags window, so both
  // learn of the same press.
  const bool escape = escape_pressed(input);
  // Must come before the first panel that asks for a place in the top stack. From here on the
  // order of the calls decides which of those panels stands above which.
  top_panels_new_frame(app.canvas_state.top_panels);
  show_text_editor(app, canvas);         // 1
  show_find_more(app, canvas);           // 2
  show_search_bar(app, canvas, escape);  // 3
  show_draw_toolbar(app, canvas);        // 4
  board_cursor(app, input, canvas);
  show_tags_window(app, canvas, escape);  // 5
  show_align_bar(app, canvas);            // 6
  show_radial_menu(app, input);           // 7
  show_link_prompt(app, canvas);          // 8
  minimap_step(app, canvas);              // 9
  show_help_and_zoom(app, canvas);        // 10, 11
  show_export_notice(app, canvas);        // 12
  show_magnifier(app, input, canvas);     // 13
  show_update_dialog_area(app);           // 14
  show_unreadable_notice(app, canvas);    // 15
  show_read_only_notice(app, canvas);
}

}  // namespace qv
