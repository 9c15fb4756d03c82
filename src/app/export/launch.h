#pragma once

// The PNG export as the window runs it: the launch that hands copies to a worker, its result,
// and the notice of the file written.

#include <filesystem>
#include <string>

#include "base/rect.h"
#include "base/vec2.h"

namespace qv {

struct App;
struct ExportResult;

// Exports the selection, or every item when nothing is selected, on a worker; nothing starts
// while an export runs. Closes the export window.
void launch_png_export(App& app);

// The export's result: the notice of the file written, or the failure in the hint.
void take_export_result(App& app, ExportResult result);

struct ExportNoticeClicks {
  bool open_folder = false;  // the label or "Open folder"
  bool close = false;
  float top = 0.0f;  // where the area stood in this frame
};

// The area "quiverlen-export-notice" with its bottom edge centred on `bottom_centre`.
ExportNoticeClicks show_export_notice_area(const std::string& name, const std::filesystem::path& path,
                                           Vec2 bottom_centre);

// Opens the folder that holds the exported file; a failure says why in the hint.
void open_export_folder(App& app, const std::filesystem::path& file);

// The notice while `export_notice` is set, 44 points above the bottom centre, and its clicks.
void show_export_notice(App& app, const Rect& canvas);

}  // namespace qv
