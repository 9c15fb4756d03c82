#pragma once

// The PNG export as the window runs it: the launch that hands copies to a worker, and the
// notice of the file written. The result itself is taken by App::take_export_result.

#include <filesystem>
#include <string>

#include "base/rect.h"
#include "base/vec2.h"

namespace qv {

struct App;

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

}  // namespace qv
