/*
 * Runs a PNG export as a background job and reports how it ended. launch_png_export gathers the
 * items, folders and watermark into the job and raises `exporting`; the job's result travels
 * through `export_tx`. take_export_result lowers the flag and either stores the written path or
 * hints the error text. While that path is set, show_export_notice draws the notice every frame,
 * places it among the bottom panels and acts on its clicks.
 */
#include "app/export/launch.h"

#include <imgui.h>

#include <algorithm>
#include <thread>
#include <unordered_set>
#include <vector>

#include "app/shell/app.h"
#include "base/jobs.h"
#include "export/png_export.h"
#include "i18n/i18n.h"

namespace qv {

namespace fs = std::filesystem;

void launch_png_export(App& app) {
  // The flag stays up until take_export_result runs, so a second request before then is dropped,
  // not queued.
  if (app.export_state.exporting) return;
  // The job gets its own list of items, so its thread never reads `app.board` while the main
  // thread edits it.
  std::vector<Item> items;
  for (const Item& item : app.board.items)
    if (app.editing.selection.empty() || app.editing.selection.contains(item.id))
      items.push_back(item.clone());
  fs::path images = app.store.path / "images";
  fs::path folder = app.board.export_dir ? *app.board.export_dir : app.store.path / "exports";
  Watermark watermark = app.board.watermark;
  app.export_state.exporting = true;
  app.show_hint(std::string(tr("Exporting…")));
  // The job holds one worker of the pool and shares its pictures out to the others; it runs
  // them itself when they are busy.
  const std::size_t workers = std::max(1u, std::thread::hardware_concurrency());
  start_job(
      cpu_pool(), app.export_tx,
      [images = std::move(images), folder = std::move(folder), items = std::move(items),
       watermark = std::move(watermark), workers] {
        Result<fs::path> written =
            export_png(images, folder, items, watermark, RenderOptions{&cpu_pool(), workers});
        // The error stays a string and the written file a path: take_export_result tells failure
        // from success by the type held.
        if (!written) return ExportResult{std::move(written).error().text};
        return ExportResult{std::move(*written)};
      },
      [](std::string error) { return ExportResult{std::move(error)}; },
      [repaint = app.repainter] { repaint->request_repaint(); });
  app.export_state.export_open = false;
}

void take_export_result(App& app, ExportResult result) {
  app.export_state.exporting = false;
  if (auto* path = std::get_if<fs::path>(&result.result)) {
    app.export_state.export_notice = std::move(*path);
  } else {
    app.show_hint(trf("Export failed: {}", std::get<std::string>(result.result)));
  }
}

ExportNoticeClicks show_export_notice_area(const std::string& name, const fs::path& path,
                                           Vec2 bottom_centre) {
  ExportNoticeClicks clicks;
  // The pivot (0.5, 1.0) pins the bottom centre, so a longer name widens the area evenly to both
  // sides.
  ImGui::SetNextWindowPos(ImVec2(bottom_centre.x, bottom_centre.y), ImGuiCond_Always, ImVec2(0.5f, 1.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14.0f, 10.0f));
  ImGui::Begin("quiverlen-export-notice", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                   ImGuiWindowFlags_NoNav);
  // Begin has already read the padding, and popping here keeps it off the tooltips below.
  ImGui::PopStyleVar();
  clicks.top = ImGui::GetWindowPos().y;
  ImGui::AlignTextToFramePadding();
  const std::string label = trf("✓ Exported {}", name);
  ImGui::TextUnformatted(label.c_str());
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", path.string().c_str());
  if (ImGui::IsItemClicked()) clicks.open_folder = true;
  ImGui::SameLine();
  // The part after ### alone makes the button's ID, so it stays the same in every language.
  if (ImGui::Button((std::string(tr("Open folder")) + "###open-folder").c_str())) clicks.open_folder = true;
  ImGui::SameLine();
  if (ImGui::Button("\u2715###close")) clicks.close = true;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(tr("Close")).c_str());
  ImGui::End();
  return clicks;
}

void open_export_folder(App& app, const fs::path& file) {
  // A bare file name has no parent and is opened itself.
  const fs::path target = file.has_parent_path() ? file.parent_path() : file;
  if (app.desktop->open_path(target)) return;
  const std::optional<std::string> why = app.desktop->take_error();
  app.show_hint(trf("Couldn't open it: {}", why ? *why : std::string(tr("no program could open it"))));
}

void show_export_notice(App& app, const Rect& canvas) {
  if (!app.export_state.export_notice) return;
  const fs::path path = *app.export_state.export_notice;
  BottomPanels& stack = app.canvas_state.bottom_panels;
  const float bottom = bottom_panel_bottom(stack, BottomPanel::ExportNotice, canvas.max.y - 44.0f);
  const ExportNoticeClicks clicks =
      show_export_notice_area(path.filename().string(), path, {canvas.center().x, bottom});
  // The top is known only after drawing, so it is reported to the stack here.
  bottom_panel_shown(stack, BottomPanel::ExportNotice, clicks.top);
  if (clicks.open_folder) open_export_folder(app, path);
  if (clicks.close) app.export_state.export_notice.reset();
}

}  // namespace qv
