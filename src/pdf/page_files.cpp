/*
 * Carries a PDF's rendered pages, or the reason there are none, between two processes through a
 * folder. The writing side notes each page file's length as it goes and lists the lengths in the
 * JSON; the reading side starts from that list and accepts a page only if its file agrees. A PDF
 * that cannot be shown is still a whole answer, so its reason travels in the inner Result, while
 * the outer one fails when the files are absent or contradict each other.
 */
#include "pdf/page_files.h"

#include <sys/prctl.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "i18n/i18n.h"
#include "storage/files.h"
#include "storage/json.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// pages.json.
struct PdfAnswer {
  // The whole document's pages, which can exceed the lengths listed: a PDF of 100 pages gives 100
  // here and 40 lengths.
  std::uint64_t page_count = 0;
  std::vector<std::uint64_t> page_bytes;  // the length of each page file, in page order
  std::optional<std::string> reason;
};

// Forty lengths of at most eight digits come to under 400 bytes, so nearly all of this is room for
// a reason.
constexpr std::size_t ANSWER_LIMIT = 64 * 1024;

// Index 0 is page-1.jpg. Writer and reader both name files through here, which keeps them in step.
fs::path page_file(const fs::path& folder, std::size_t index) {
  return folder / ("page-" + std::to_string(index + 1) + ".jpg");
}

}  // namespace

template <>
struct JsonSchema<PdfAnswer> {
  static constexpr std::string_view name = "PdfAnswer";
  static constexpr auto fields =
      std::make_tuple(defaulted("page_count", &PdfAnswer::page_count),
                      defaulted("page_bytes", &PdfAnswer::page_bytes, not_empty<std::vector<std::uint64_t>>),
                      defaulted("reason", &PdfAnswer::reason, has_value<std::string>));
};

Result<void> write_pdf_answer(const fs::path& folder, const Result<PdfPages>& answer) {
  PdfAnswer written;
  if (answer) {
    written.page_count = answer->page_count;
    for (std::size_t i = 0; i < answer->jpegs.size(); ++i) {
      const std::string& jpeg = answer->jpegs[i];
      if (auto put = write_file_atomically(page_file(folder, i), jpeg, {}, Durability::Cache); !put)
        return put;
      // Noted only after the file is written, so entry i belongs to page file i.
      written.page_bytes.push_back(jpeg.size());
    }
  } else {
    written.reason = answer.error().text;
  }
  auto json = to_json(written, JsonLayout::Compact);
  if (!json) return std::move(json).error();
  return write_file_atomically(folder / PDF_ANSWER_FILE, *json, {}, Durability::Cache);
}

Result<Result<PdfPages>> read_pdf_answer(const fs::path& folder) {
  auto bytes = read_file_start(folder / PDF_ANSWER_FILE, ANSWER_LIMIT);
  if (!bytes) return Error{std::string(PDF_ANSWER_FILE) + ": " + bytes.error().text};
  auto answer = from_json<PdfAnswer>(*bytes);
  if (!answer) return Error{std::string(PDF_ANSWER_FILE) + ": " + answer.error().text};
  // A reason settles the answer, whatever pages stand beside it. It is wrapped in Result<PdfPages>
  // because a bare Error would become the outer failure.
  if (answer->reason) {
    if (answer->reason->empty()) return Error{std::string(PDF_ANSWER_FILE) + " gives an empty reason"};
    return Result<PdfPages>(Error{std::move(*answer->reason)});
  }
  // As many pages as render_pdf_pages gives for that count, no more and no fewer.
  const std::size_t count = answer->page_bytes.size();
  // With a limit of 40, a count of 3 needs 3 lengths and a count of 100 needs 40.
  if (answer->page_count == 0 || count != std::min<std::uint64_t>(answer->page_count, PDF_MAX_PAGES))
    return Error{std::string(PDF_ANSWER_FILE) + " does not list the pages"};
  PdfPages pages;
  pages.page_count = static_cast<std::size_t>(answer->page_count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t length = answer->page_bytes[i];
    const fs::path file = page_file(folder, i);
    // Checked before reading, so the length bounds the memory used and the + 1 below cannot
    // overflow.
    if (length > PDF_PAGE_FILE_LIMIT) return Error{file.filename().string() + " is too long"};
    // One byte more than listed, to notice a longer file: for 1000 it asks for 1001, and getting
    // 1001 or fewer than 1000 is refused.
    auto jpeg = read_file_start(file, static_cast<std::size_t>(length) + 1);
    if (!jpeg) return Error{file.filename().string() + ": " + jpeg.error().text};
    if (jpeg->size() != length) return Error{file.filename().string() + " is not of the length given"};
    pages.jpegs.push_back(std::move(*jpeg));
  }
  return Result<PdfPages>(std::move(pages));
}

int run_pdf_renderer(const std::string& pdf, const std::string& folder, const std::string& language) {
  // Without a folder the files would land in the current one.
  std::error_code ec;
  if (pdf.empty() || folder.empty() || !fs::is_directory(folder, ec)) {
    std::fprintf(stderr, "usage: quiverlen %s PDF FOLDER LANGUAGE\n", PDF_HELPER_SWITCH);
    return 2;
  }
  // Once the board window has gone nobody stops a PDF that never ends, nor reads the answer.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // Set before rendering, since reasons are translated as they are made. An unknown code gives
  // English.
  set_language(language_of_code(language).value_or(ENGLISH));
  const Result<PdfPages> pages = render_pdf_pages(pdf);
  if (auto written = write_pdf_answer(folder, pages); !written) {
    std::fprintf(stderr, "quiverlen: PDF pages: %s\n", written.error().text.c_str());
    return 1;
  }
  return 0;
}

}  // namespace qv
