#pragma once

// The export room: writing the board out as a picture, the launch that hands copies to a
// worker, and the notice of the file written.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "base/rect.h"
#include "base/vec2.h"

namespace qv {

struct App;

struct ExportResult {
  std::variant<std::filesystem::path, std::string> result;  // the written file, or an error text
};

struct ExportState {
  bool export_open = false;
  bool exporting = false;
  std::optional<std::filesystem::path> export_notice;
};

// Exports the selection, or every item when nothing is selected, on a worker; nothing starts
// while an export runs. Closes the export window.
void launch_png_export(App& app);

struct ExportNoticeClicks {
  bool open_folder = false;  // the label or "Open folder"
  bool close = false;
};

// The area "quiverlen-export-notice" with its bottom edge centred on `bottom_centre`.
ExportNoticeClicks show_export_notice_area(const std::string& name, const std::filesystem::path& path,
                                           Vec2 bottom_centre);

// Opens the folder that holds the exported file; a failure says why in the hint.
void open_export_folder(App& app, const std::filesystem::path& file);

// The notice while `export_notice` is set, 44 points above the bottom centre, and its clicks.
void show_export_notice(App& app, const Rect& canvas);

// Ends the running export: its notice, or the hint of why it failed.
void take_export_result(App& app, ExportResult result);

}  // namespace qv
