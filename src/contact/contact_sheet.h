#pragma once

// The contact sheet: the board's pictures in a grid on Letter or A4 pages, each with its
// caption, every page headed by the board's name, the date and the page number.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/result.h"
#include "storage/board.h"
#include "storage/item.h"

namespace qv {

// Points (1/72 inch).
struct PageSize {
  float width = 0.0f;
  float height = 0.0f;
};
PageSize page_size(Paper paper);  // Auto counts as A4 here: resolve it first

struct SheetLayout {
  PageSize page;
  std::uint32_t cols = 1;
  std::uint32_t rows = 1;
  std::uint32_t per_page = 1;
  float cell_w = 0.0f;
  float box_h = 0.0f;
  float row_h = 0.0f;
  std::uint32_t px_w = 0;  // the largest picture stored, pixels
  std::uint32_t px_h = 0;
  std::size_t max_chars = 4;  // characters of a caption line
};
// `columns` 0 gives one column, more than 6 gives six.
SheetLayout sheet_layout(std::uint32_t columns, Paper paper);

// At most two lines; a caption cut short ends in "…". Empty or blank: none.
std::vector<std::string> caption_lines(std::string_view caption, std::size_t max_chars);

// One byte per character for Helvetica with WinAnsiEncoding; what it lacks becomes "?".
std::string encode_pdf_text(std::string_view utf8);

// The listed ids that are in `keep`, in the listed order, as copies; unknown ids are passed over.
std::vector<Item> collect_selected_items(const std::vector<std::uint64_t>& order,
                                         const std::unordered_set<std::uint64_t>& keep,
                                         const std::vector<Item>& items);

// The paper of a locale name such as "en_US.UTF-8", "de_DE@euro" or "es-MX": Letter in the
// United States, Canada, Mexico and the Philippines, else A4.
Paper paper_for_locale(std::string_view name);
// The locale that decides paper: LC_ALL, else LC_PAPER, else LANG (empty counts as unset),
// read on each call.
std::string paper_locale_name();
// Letter and A4 stand; Auto from the locale.
Paper resolve_paper(Paper paper);
// "Automatic (A4)", "Letter", "A4" in the interface language.
std::string paper_label(Paper paper);

// The file to write for a chosen path: its extension becomes "pdf" (added when it has none),
// unless it already is pdf in any letter case.
std::filesystem::path contact_sheet_target(const std::filesystem::path& chosen);

// The whole document, pictures loaded one at a time with each item's own filter.
struct ContactSheet {
  std::string pdf;
  std::uint64_t pages = 0;
};
Result<ContactSheet> make_contact_sheet(const std::filesystem::path& images, const std::vector<Item>& items,
                                        const std::string& title, const std::string& date,
                                        std::uint32_t columns, Paper paper);

// Makes the sheet, writes it beside the target as "<name>.pdf.tmp-…" and renames it over the
// target. Gives the page count; nothing is left behind on failure.
Result<std::uint64_t> write_contact_sheet(const std::filesystem::path& images, const std::vector<Item>& items,
                                          const std::string& title, const std::string& date,
                                          std::uint32_t columns, Paper paper,
                                          const std::filesystem::path& target);

}  // namespace qv
