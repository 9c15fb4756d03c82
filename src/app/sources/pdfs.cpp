/*
 * Runs a PDF import as one job with one message as its answer: the generation and board point pass
 * through unchanged, and a failed read leaves `pages` empty with `reason` set.
 */
#include "app/sources/pdfs.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "app/shell/desktop.h"
#include "app/sources/sources.h"
#include "base/jobs.h"

namespace qv {

PdfImport import_pdf_pages(Desktop& desktop, const std::filesystem::path& path, std::uint64_t generation,
                           Vec2 board_point) {
  PdfImport import{generation, path, board_point, {}, 0, std::nullopt};
  auto pages = desktop.read_pdf_pages(path);
  if (!pages) {
    import.reason = std::move(pages).error().text;
    return import;
  }
  import.pages = std::move(pages->jpegs);
  import.page_count = pages->page_count;
  return import;
}

WorkerPool& pdf_pool() {
  // hardware_concurrency() may return 0, hence the floor of one worker.
  static auto* pool = new WorkerPool(std::max(1u, std::thread::hardware_concurrency()));
  return *pool;
}

}  // namespace qv
