#include "app/sources/pdfs.h"

#include <utility>

#include "app/sources/sources.h"
#include "pdf/pdf.h"

namespace qv {

PdfImport import_pdf_pages(const std::filesystem::path& path, std::uint64_t generation, Vec2 board_point) {
  PdfImport import{generation, path, board_point, {}, 0, std::nullopt};
  auto pages = render_pdf_pages(path);
  if (!pages) {
    import.reason = std::move(pages).error().text;
    return import;
  }
  import.pages = std::move(pages->jpegs);
  import.page_count = pages->page_count;
  return import;
}

}  // namespace qv
