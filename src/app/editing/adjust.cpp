/*
 * Runs the adjust window over the App's adjust_window state, which holds the picture ids, the
 * working values and whether the undo step was pushed. Each frame adjust_window_step copies the
 * working values, lets the sliders and buttons change them and stores them back. apply_adjust
 * writes them to the items only when a slider is let go, on Reset, or at the end if they still
 * differ. Closing drops the state, so the next opening starts a new undo step.
 */
#include "app/editing/adjust.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/canvas/canvas.h"
#include "app/shell/app.h"
#include "i18n/i18n.h"
#include "ui/areas.h"

namespace qv {

namespace {

bool same_values(const Adjust& a, const Adjust& b) {
  return a.brightness == b.brightness && a.contrast == b.contrast && a.saturation == b.saturation;
}

// An integer slider over −100…100 without text of its own, on a signed byte.
bool adjust_slider(const char* id, std::int8_t& value) {
  // The slider works on an int, so the byte is widened and narrowed back; the clamp keeps the
  // value inside what a signed byte holds.
  int wide = value;
  ImGui::SetNextItemWidth(200.0f);
  ImGui::SliderInt(id, &wide, -100, 100, "", ImGuiSliderFlags_NoInput | ImGuiSliderFlags_AlwaysClamp);
  value = static_cast<std::int8_t>(std::clamp(wide, -100, 100));
  return ImGui::IsItemDeactivatedAfterEdit();
}

}  // namespace

void open_adjust_window(App& app) {
  std::vector<std::uint64_t> ids = selected_image_ids(app.board.items, app.editing.selection);
  const auto first = ids.empty() ? std::nullopt : find_item(app.board.items, ids.front());
  if (!first) {
    app.show_hint(std::string(tr("Select a picture to adjust")));
    return;
  }
  // The first picture's values stand for all of them until a change writes one set to every
  // picture listed.
  app.editing.adjust_window = AdjustWindow{std::move(ids), false, first->adjust};
}

void apply_adjust(App& app, Adjust values) {
  if (!app.editing.adjust_window) return;
  AdjustWindow& window = *app.editing.adjust_window;
  // Pushed before the first write and once per opening, so undo brings back each picture's own
  // earlier values however many changes followed.
  if (!window.undo_pushed) {
    window.undo_pushed = true;
    push_undo(app);
  }
  std::vector<std::string> files;
  for (Item& item : app.board.items) {
    if (std::find(window.items.begin(), window.items.end(), item.id) == window.items.end()) continue;
    item.adjust = values;
    files.push_back(item.file);
  }
  // The variant on screen stays until its replacement is ready.
  std::vector<std::string> shown;
  for (const auto& [id, key] : app.pictures.last_shown_keys)
    shown.push_back(key);
  stale_adjust_keys(app.pictures.textures, files, shown);
  stamp_change(app);
}

void adjust_sliders_ui(Adjust& values, bool& changed) {
  // The table reads its padding when it begins: 6 and 5 on each side of a cell.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6.0f, 5.0f));
  const bool shown = ImGui::BeginTable("adjust-sliders", 2, ImGuiTableFlags_SizingFixedFit);
  ImGui::PopStyleVar();
  if (!shown) return;
  struct Row {
    const char* label;
    const char* id;
    std::int8_t& value;
  };
  const Row rows[] = {{"Brightness", "##brightness", values.brightness},
                      {"Contrast", "##contrast", values.contrast},
                      {"Saturation", "##saturation", values.saturation}};
  for (const Row& row : rows) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(std::string(tr(row.label)).c_str());
    ImGui::TableNextColumn();
    if (adjust_slider(row.id, row.value)) changed = true;
  }
  ImGui::EndTable();
}

void adjust_window_buttons(Adjust& values, bool& changed, bool& done) {
  // ImGui takes the id from the part after ###, so the button keeps its identity when the language
  // changes.
  if (ImGui::Button((std::string(tr("Reset")) + "###reset").c_str())) {
    values = Adjust{};
    changed = true;
  }
  ImGui::SameLine();
  if (ImGui::Button((std::string(tr("Done")) + "###done").c_str())) done = true;
}

void show_adjust_window(std::size_t count, Adjust& values, bool& changed, bool& done) {
  if (count >= 2) weak_text(trf("{} pictures", count));
  adjust_sliders_ui(values, changed);
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
  adjust_window_buttons(values, changed, done);
  weak_text(tr("The picture file isn't changed. Ctrl+Z undoes."));
}

void adjust_window_step(App& app, const FrameInput& input) {
  if (!app.editing.adjust_window) return;
  const std::size_t count = app.editing.adjust_window->items.size();
  Adjust values = app.editing.adjust_window->working;
  bool changed = false;
  bool done = escape_pressed(input);
  // The pivot (1, 0) pins the window's top right corner, 16 points from the right edge, so it
  // grows to the left.
  ImGui::SetNextWindowPos(ImVec2(input.window_size.x - 16.0f, 56.0f), ImGuiCond_Always, ImVec2(1.0f, 0.0f));
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                                     ImGuiWindowFlags_NoSavedSettings;
  if (ImGui::Begin((std::string(tr("Adjust")) + "###quiverlen-adjust").c_str(), nullptr, flags))
    show_adjust_window(count, values, changed, done);
  // ImGui wants End after Begin even when Begin returned false.
  ImGui::End();
  if (app.editing.adjust_window) app.editing.adjust_window->working = values;
  if (changed) apply_adjust(app, values);
  if (done) {
    const AdjustWindow& window = *app.editing.adjust_window;
    const auto first = window.items.empty() ? std::nullopt : find_item(app.board.items, window.items.front());
    // Escape can end the window while a slider is still held, before it reported a change; the
    // difference from the first picture's stored values shows it. After an apply in this same
    // frame they are equal.
    if (first && !same_values(first->adjust, values)) apply_adjust(app, values);
    app.editing.adjust_window.reset();
  }
}

}  // namespace qv
