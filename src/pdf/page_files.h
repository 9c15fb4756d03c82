#pragma once

// PDF pages are drawn in a helper process, this program run with PDF_HELPER_SWITCH, so that a PDF
// that crashes poppler or never ends takes that process with it and not the board window. The
// helper hands its answer back as files in a private folder the caller made: page-1.jpg,
// page-2.jpg … and then pages.json, which gives the PDF's page count and each page file's
// length, or the reason no page can be shown. A folder without a whole pages.json holds no
// answer: the helper crashed or was stopped first.

#include <filesystem>
#include <string>

#include "base/result.h"
#include "pdf/pdf.h"

namespace qv {

// `PROGRAM --render-pdf PDF FOLDER LANGUAGE`, the language as settings.json codes it ("en", "es",
// "ca"), so the helper's reasons read as the board window's.
inline constexpr const char* PDF_HELPER_SWITCH = "--render-pdf";
inline constexpr const char* PDF_ANSWER_FILE = "pages.json";
// Far above what a page of 1800 pixels becomes at quality 90.
inline constexpr std::size_t PDF_PAGE_FILE_LIMIT = 64 * 1024 * 1024;

// The page files first, pages.json last, each whole or not at all.
Result<void> write_pdf_answer(const std::filesystem::path& folder, const Result<PdfPages>& answer);

// The helper's answer, its pages or its reason. The outer error says why the folder holds no
// whole answer, for a log.
Result<Result<PdfPages>> read_pdf_answer(const std::filesystem::path& folder);

// The helper process's body: renders the PDF with render_pdf_pages and writes the answer into
// the folder. Its exit code: 0 once the answer is written.
int run_pdf_renderer(const std::string& pdf, const std::string& folder, const std::string& language);

}  // namespace qv
