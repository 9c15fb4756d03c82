#pragma once

// PDF import: the job that turns a PDF's first pages into pictures for the board.

#include <cstdint>
#include <filesystem>

#include "base/vec2.h"

namespace qv {

struct PdfImport;

// The import job's one message for the PDF at `path`: its pages, or the reason none can be shown.
PdfImport import_pdf_pages(const std::filesystem::path& path, std::uint64_t generation, Vec2 board_point);

}  // namespace qv
