#pragma once

// The export window: the board's watermark, export folder and contact-sheet settings, edited
// in place, with the buttons that start the PNG export and the contact sheet.

#include <cstdint>
#include <string>

#include "storage/board.h"

namespace qv {

struct App;
struct FrameInput;

// What the window's controls asked for in one frame.
struct ExportWindowFlags {
  bool export_requested = false;
  bool contact_requested = false;
  bool close = false;
  bool pick_folder = false;  // "Change…"
};

// The window's contents, top to bottom.
void show_export_window(const std::string& summary, App& app, ExportWindowFlags& flags);

void watermark_position_combo(WatermarkPosition& position);
void watermark_position_choices(WatermarkPosition& position);
void export_opacity_row(float& opacity);
void export_buttons(bool exporting, bool& export_requested, bool& close);
void export_folder_row(App& app, ExportWindowFlags& flags);
void contact_columns_row(std::uint32_t& columns);
void contact_paper_combo(Paper& paper);
void contact_paper_choices(Paper& paper);

// The positions in the order the combo lists them, and their English labels.
inline constexpr WatermarkPosition kPositionChoices[] = {
    WatermarkPosition::BottomRight, WatermarkPosition::BottomLeft, WatermarkPosition::TopRight,
    WatermarkPosition::TopLeft,     WatermarkPosition::Center,     WatermarkPosition::Tiled};
const char* position_label(WatermarkPosition position);

// "{} selected image(s)" or "all {} images", every kind of item counted.
std::string export_summary(const App& app);

// The frame's export step while the window is open: the window, then the launches it asked for;
// closing marks the board changed, so its settings are saved.
void export_window_step(App& app, const FrameInput& input);

// "Change…": a folder from the folder dialog becomes the export folder. A folder whose path is
// not UTF-8 is refused (the board could not be saved with it), and the old one stays.
void pick_export_folder(App& app);

}  // namespace qv
