#pragma once

// PDF import: the job that turns a PDF's first pages into pictures for the board.

#include <cstdint>
#include <filesystem>

#include "base/vec2.h"

namespace qv {

class Desktop;
class WorkerPool;
struct PdfImport;

// The import job's one message for the PDF at `path`: the pages the desktop's PDF helper drew,
// or the reason none can be shown.
PdfImport import_pdf_pages(Desktop& desktop, const std::filesystem::path& path, std::uint64_t generation,
                           Vec2 board_point);

// Where the import jobs run. Each waits on a helper process for as long as its time limit, so
// they have workers of their own: a PDF that never ends must not hold up the pictures' decodes.
WorkerPool& pdf_pool();

}  // namespace qv
