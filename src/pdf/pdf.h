#pragma once

// The pages of a PDF as JPEG pictures, drawn by poppler in the PDF reader module (pdf_module.h),
// which the first call loads. Nothing here knows the board. The board window does not call this
// itself: its PDF helper process does (page_files.h).

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "pdf/pdf_module.h"

namespace qv {

inline constexpr std::size_t PDF_MAX_PAGES = 40;
inline constexpr double PDF_LONGEST_SIDE = 1800.0;  // pixels
inline constexpr double PDF_MAX_SCALE = 4.0;
inline constexpr double A4_LONG_SIDE = 841.8898;  // points

// A page box in points, corners as the file gives them.
struct PdfBox {
  double left = 0.0;
  double bottom = 0.0;
  double right = 0.0;
  double top = 0.0;
};

struct PdfPageSize {
  double width = 0.0;
  double height = 0.0;
};

// The extents of what a page shows: its crop box clipped to its media box, 0 where empty.
PdfPageSize visible_size(const PdfBox& crop, const PdfBox& media);
// Pixels per point for a page of that size: its longest side becomes 1800 pixels, never more
// than 4 times its size; an empty page is taken as A4.
double page_scale(PdfPageSize size);

struct PdfPages {
  std::vector<std::string> jpegs;  // the first pages, in order
  std::size_t page_count = 0;      // of the whole document
};

// Renders the first PDF_MAX_PAGES pages on white as JPEG at quality 90. The error text is the
// reason the user sees: the system's, "it's password-protected", "it couldn't be read", "it has
// no pages", that the PDF reader cannot be loaded, or the failing step's. Safe to call on several
// threads at once.
Result<PdfPages> render_pdf_pages(const std::filesystem::path& path);

// The PDF reader in `file`, if it loads and is of this version; the error is the reason an
// import shows. Loading it again gives the same module.
Result<const PdfModule*> load_pdf_module(const std::filesystem::path& file);
// Where the first call loads the reader from: beside the running program, unless tests or
// benchmarks, whose programs live elsewhere, name the file before that call.
void use_pdf_module_file(std::filesystem::path file);

}  // namespace qv
