#pragma once

// The export room: writing the board out as a picture.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "app/export/launch.h"

namespace qv {

struct ExportResult {
  std::variant<std::filesystem::path, std::string> result;  // the written file, or an error text
};

struct ExportState {
  bool export_open = false;
  bool exporting = false;
  std::optional<std::filesystem::path> export_notice;
};

}  // namespace qv
