/*
 * The export window is rebuilt every frame while `export_open` is set. Its rows write watermark,
 * opacity, column and paper choices straight into the board, while its main buttons only raise
 * flags. Once the window has been submitted, the frame step acts on those flags: it picks a
 * folder, launches the PNG export or the contact sheet, and closes. Closing by any of these routes
 * stamps the board as changed, because the settings were edited in place and there is no copy to
 * discard.
 */
#include "app/export/export_window.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/editing/editing.h"
#include "app/shell/app.h"
#include "base/utf8.h"
#include "codec/numeric.h"
#include "contact/contact_sheet.h"
#include "i18n/i18n.h"
#include "ui/text_field.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// ImGui wants null-terminated texts; tr gives views.
std::string owned(std::string_view view) {
  return std::string(view);
}

void label(std::string_view text) {
  ImGui::AlignTextToFramePadding();
  // Passing both ends lets a view without a terminating null be drawn, and percent signs in it are
  // not taken as format codes.
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

// SameLine measures this from the window's left edge, not from the end of the label, so labels of
// different lengths still leave the controls aligned.
constexpr float kLabelColumn = 90.0f;

// A row's label, then its control at a common left edge.
void row_label(std::string_view text) {
  label(text);
  ImGui::SameLine(kLabelColumn);
}

// With no folder chosen for the board, exports go to "exports" inside the board's own store; the
// contact sheet's dialog starts from the same choice.
fs::path export_folder(const App& app) {
  return app.board.export_dir ? *app.board.export_dir : app.store.path / "exports";
}

bool any_vanishing_points(const std::vector<Item>& items) {
  return std::any_of(items.begin(), items.end(), [](const Item& item) { return !item.vanishing.empty(); });
}

}  // namespace

// These are the untranslated English keys; callers pass them through tr before drawing. Tiled
// leaves the switch and shares the final return, so every path yields a text.
const char* position_label(WatermarkPosition position) {
  switch (position) {
    case WatermarkPosition::TopLeft:
      return "Top left";
    case WatermarkPosition::TopRight:
      return "Top right";
    case WatermarkPosition::BottomLeft:
      return "Bottom left";
    case WatermarkPosition::BottomRight:
      return "Bottom right";
    case WatermarkPosition::Center:
      return "Center";
    case WatermarkPosition::Tiled:
      break;
  }
  return "Tiled";
}

void watermark_position_choices(WatermarkPosition& position) {
  for (const WatermarkPosition choice : kPositionChoices) {
    if (ImGui::Selectable(owned(tr(position_label(choice))).c_str(), choice == position)) position = choice;
  }
}

void watermark_position_combo(WatermarkPosition& position) {
  row_label(tr("Position"));
  ImGui::SetNextItemWidth(160.0f);
  if (ImGui::BeginCombo("##watermark-position", owned(tr(position_label(position))).c_str())) {
    watermark_position_choices(position);
    ImGui::EndCombo();
  }
}

void export_opacity_row(float& opacity) {
  row_label(tr("Opacity"));
  // The stored value becomes a whole percentage within the slider's range.
  int percent = std::clamp(round_to<int>(opacity * 100.0f), 10, 100);
  ImGui::SetNextItemWidth(160.0f);
  ImGui::SliderInt("##opacity", &percent, 10, 100, "%d%%", ImGuiSliderFlags_AlwaysClamp);
  // Written back on every frame the row is drawn, even when the slider is untouched: a stored 0.05
  // becomes 5, is clamped to 10 and is stored as 0.1.
  opacity = static_cast<float>(std::clamp(percent, 10, 100)) / 100.0f;
}

void export_buttons(bool exporting, bool& export_requested, bool& close) {
  ImGui::BeginDisabled(exporting);
  // ImGui takes the button's identity from the part starting at "###", so it stays the same widget
  // when the visible text switches to the exporting one or to another language.
  if (ImGui::Button(owned(exporting ? tr("Exporting…") : tr("Export")).append("###export").c_str()))
    export_requested = true;
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (ImGui::Button(owned(tr("Cancel")).c_str())) close = true;
}

void export_folder_row(App& app, ExportWindowFlags& flags) {
  // A path may hold bytes that are not UTF-8, so a lossy copy is made for display only; the folder
  // itself is not altered.
  label(trf("Saved to {}", lossy_utf8(export_folder(app).string())));
  ImGui::SameLine();
  if (ImGui::Button(owned(tr("Change…")).c_str())) flags.pick_folder = true;
  // Reset is offered only while the board has its own folder; clearing it brings back the default
  // one on the next frame.
  if (!app.board.export_dir) return;
  ImGui::SameLine();
  if (ImGui::Button(owned(tr("Reset")).c_str())) app.board.export_dir.reset();
}

void contact_columns_row(std::uint32_t& columns) {
  row_label(tr("Per row"));
  for (std::uint32_t choice = 2; choice <= 5; ++choice) {
    // The row label has already kept the cursor on its line, so only the choices after the first
    // need SameLine.
    if (choice > 2) ImGui::SameLine();
    const std::string text = std::to_string(choice);
    // A Selectable without a width fills the rest of the line, so each gets its digit's width plus
    // 12 to let all four sit side by side.
    const ImVec2 size(ImGui::CalcTextSize(text.c_str()).x + 12.0f, 0.0f);
    if (ImGui::Selectable(text.c_str(), columns == choice, 0, size)) columns = choice;
  }
}

void contact_paper_choices(Paper& paper) {
  for (const Paper choice : {Paper::Auto, Paper::Letter, Paper::A4}) {
    if (ImGui::Selectable(paper_label(choice).c_str(), choice == paper)) paper = choice;
  }
}

void contact_paper_combo(Paper& paper) {
  row_label(tr("Paper"));
  ImGui::SetNextItemWidth(160.0f);
  if (ImGui::BeginCombo("##contact-paper", paper_label(paper).c_str())) {
    contact_paper_choices(paper);
    ImGui::EndCombo();
  }
}

void show_export_window(const std::string& summary, App& app, ExportWindowFlags& flags) {
  Board& board = app.board;
  label(trf("Exports {} as one PNG.", summary));
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
  label(tr("Watermark text (leave empty for none):"));
  TextFieldOptions field;
  field.hint = tr("e.g. © Your Name");
  field.width = 260.0f;
  // Enter in the text field counts as pressing Export. The field is not disabled during an export,
  // so the frame step checks `exporting` again before launching.
  if (text_field("##watermark-text", board.watermark.text, field).entered) flags.export_requested = true;
  watermark_position_combo(board.watermark.position);
  export_opacity_row(board.watermark.opacity);
  // The checkbox appears only when some item on the board has vanishing points, whether or not it
  // is selected; while it is hidden the stored choice is kept.
  if (any_vanishing_points(board.items))
    ImGui::Checkbox(owned(tr("Include perspective lines")).c_str(), &board.watermark.perspective_lines);
  ImGui::Dummy(ImVec2(0.0f, 8.0f));
  export_buttons(app.export_state.exporting, flags.export_requested, flags.close);
  export_folder_row(app, flags);
  ImGui::Separator();
  label(tr("Contact sheet (PDF)"));
  // The text goes through "%s" because TextDisabled takes a format string, and a percent sign in a
  // translation would otherwise be read as a code.
  ImGui::TextDisabled(
      "%s", owned(tr("The pictures in a neat grid with their captions, ready to print or send.")).c_str());
  contact_columns_row(board.contact.columns);
  contact_paper_combo(board.contact.paper);
  ImGui::BeginDisabled(app.export_state.exporting);
  if (ImGui::Button(owned(tr("Save PDF…")).c_str())) flags.contact_requested = true;
  ImGui::EndDisabled();
}

std::string export_summary(const App& app) {
  if (!app.editing.selection.empty()) return trf("{} selected image(s)", app.editing.selection.size());
  return trf("all {} images", app.board.items.size());
}

void pick_export_folder(App& app) {
  FileDialog dialog;
  dialog.title = tr("Folder for exports");
  dialog.start_folder = export_folder(app);
  const std::optional<fs::path> chosen = app.desktop->pick_folder(dialog);
  if (!chosen) {
    if (auto why = app.desktop->take_error()) app.show_hint(std::move(*why));  // no dialog program
    return;
  }
  // The lossy conversion changes a name only where its bytes are not valid UTF-8, so any
  // difference rejects the folder and the previous choice stays.
  if (lossy_utf8(chosen->native()) != chosen->native()) {
    app.show_hint(std::string(tr("That folder's name isn't valid UTF-8, so the board couldn't keep it")));
    return;
  }
  app.board.export_dir = *chosen;
}

void export_window_step(App& app, const FrameInput& input) {
  if (!app.export_state.export_open) return;
  const std::string summary = export_summary(app);
  ExportWindowFlags flags;
  flags.close = escape_pressed(input);
  const ImGuiIO& io = ImGui::GetIO();
  // The 0.5 pivot puts the window's middle at the display's middle, and setting it every frame
  // keeps it centred as its size follows its content.
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  constexpr ImGuiWindowFlags window_flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                            ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                                            ImGuiWindowFlags_NoSavedSettings;
  if (ImGui::Begin(owned(tr("Export")).append("###quiverlen-export").c_str(), nullptr, window_flags))
    show_export_window(summary, app, flags);
  // End must follow Begin even when Begin returns false and the contents are skipped.
  ImGui::End();
  // Dialogs and launches wait until after End, so none of them runs halfway through building the
  // window.
  if (flags.pick_folder) pick_export_folder(app);
  if (flags.export_requested && !app.export_state.exporting) {
    launch_png_export(app);
    flags.close = true;
  }
  // Tested after the PNG export: one started in this frame wins.
  if (flags.contact_requested && !app.export_state.exporting && launch_contact_sheet(app)) flags.close = true;
  // A cancelled save dialog does not set `close`, so the window stays open for another try. Cancel
  // and Escape do, but they keep the settings already changed.
  if (flags.close) {
    app.export_state.export_open = false;
    stamp_change(app);
  }
}

void open_export_window(App& app) {
  if (app.board.items.empty()) return;
  // Ending the text edit first settles the item list, for example by removing a new note left
  // blank, before the window counts the items.
  app.commit_text_edit();
  app.export_state.export_open = true;
}

}  // namespace qv
