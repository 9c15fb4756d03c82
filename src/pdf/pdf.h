#pragma once

// The pages of a PDF as JPEG pictures, rendered by poppler. Nothing here knows the board: the
// import job gives a path and gets pictures or the reason to show.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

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
// no pages", or the failing step's. Safe to call on several threads at once.
Result<PdfPages> render_pdf_pages(const std::filesystem::path& path);

}  // namespace qv
