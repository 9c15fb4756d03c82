#pragma once

// The export room: the export window, the PNG export and the contact sheet.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "app/export/contact_launch.h"
#include "app/export/export_window.h"
#include "app/export/launch.h"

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

// Ctrl+E and the board menu: opens the export window when the board has items.
void open_export_window(App& app);

}  // namespace qv
