#pragma once

// The board window's side of the PDF helper (pdf/page_files.h): it runs the helper under a time
// limit on the calling thread and takes its pages back from a private folder. poppler is never
// loaded into the board window.

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "pdf/pdf.h"

namespace qv {

// As long as the screenshot tool may run.
inline constexpr double PDF_TIME_LIMIT = 120.0;

struct PdfHelper {
  // The program, and any arguments it takes before the switch.
  std::vector<std::string> command;
  double seconds = PDF_TIME_LIMIT;
  std::filesystem::path temp_root;  // where the private folder is made
};

// This executable, unless use_pdf_helper_command named another, in TMPDIR else /tmp.
Result<PdfHelper> system_pdf_helper();
// For tests and benchmarks, whose programs are not this one: the helper to run instead.
void use_pdf_helper_command(std::vector<std::string> command);

// The PDF's first pages as the helper draws them, or its reason why none can be shown. A helper
// that crashes or runs out of time gives "the PDF couldn't be read in time" (and why on stderr).
// The private folder is gone when this returns.
Result<PdfPages> render_pdf_in_helper(const std::filesystem::path& pdf, const PdfHelper& helper);
// The same with system_pdf_helper().
Result<PdfPages> render_pdf_in_helper(const std::filesystem::path& pdf);

}  // namespace qv
