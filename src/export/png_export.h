#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "export/render.h"
#include "storage/board.h"
#include "storage/item.h"

namespace qv {

// "quiverlen-YYYY-MM-DD-HHMMSS.png" for a UTC time; times before 1970 count as 1970-01-01.
std::string export_file_name(std::int64_t unix_seconds);

// Renders the items and writes them as a PNG into the export folder (made when missing), named
// by the UTC time. A name already taken in that second gets "-2", "-3" … before ".png": no
// file is ever replaced, and a failure leaves no file behind.
Result<std::filesystem::path> export_png(const std::filesystem::path& images,
                                         const std::filesystem::path& folder, const std::vector<Item>& items,
                                         const Watermark& watermark, const RenderOptions& options = {});
// The same at a given time.
Result<std::filesystem::path> export_png(const std::filesystem::path& images,
                                         const std::filesystem::path& folder, const std::vector<Item>& items,
                                         const Watermark& watermark, const RenderOptions& options,
                                         std::int64_t unix_seconds);

}  // namespace qv
