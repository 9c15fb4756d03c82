/*
 * Turns the leading pages of a PDF into JPEG strings through a reader module loaded at run time.
 * render_pdf_pages checks that the file opens, gets the module, opens the document and goes page
 * by page: the boxes give a visible size, the size a resolution, and the module passes the drawn
 * pixels to encode_page. Calls share the named module path, kept under a lock, and the one load
 * result, so a path named after the first load changes nothing. Module statuses become error texts
 * in reason.
 */
#include "pdf/pdf.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>

#include "base/fd.h"
#include "base/shared_library.h"
#include "codec/codec.h"
#include "i18n/i18n.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr int JPEG_QUALITY = 90;
constexpr const char* NOT_DRAWN = "the page couldn't be drawn";
constexpr const char* OUT_OF_MEMORY = "not enough memory to draw the pages";

std::mutex module_file_lock;

// Hands out the variable itself, so callers hold module_file_lock while they use it. Empty means
// that no file was named.
fs::path& chosen_module_file() {
  static fs::path file;
  return file;
}

Result<fs::path> module_file() {
  {
    const std::lock_guard lock(module_file_lock);
    if (!chosen_module_file().empty()) return chosen_module_file();
  }
  auto exe = running_executable();
  if (!exe) return std::move(exe).error();
  return exe->parent_path() / PDF_MODULE_FILE;
}

// Loaded with the first call and never unloaded; a reader that failed to load is not tried
// again.
const Result<const PdfModule*>& pdf_module() {
  // A function's static is initialised once even when several threads arrive together: the others
  // wait, then share the same result, success or failure.
  static const Result<const PdfModule*> loaded = []() -> Result<const PdfModule*> {
    auto file = module_file();
    if (!file) {
      std::fprintf(stderr, "quiverlen: PDF reader: %s\n", file.error().text.c_str());
      return Error{trf("the PDF reader {} can't be loaded", PDF_MODULE_FILE)};
    }
    return load_pdf_module(*file);
  }();
  return loaded;
}

// Callers pass failures only; Ok is listed to make the switch complete. A number from the module
// outside the enum also reaches the last line.
Error reason(PdfStatus status) {
  switch (status) {
    case PdfStatus::Locked:
      return Error{std::string(tr("it's password-protected"))};
    case PdfStatus::NoPages:
      return Error{std::string(tr("it has no pages"))};
    case PdfStatus::NotDrawn:
      return Error{NOT_DRAWN};
    case PdfStatus::OutOfMemory:
      return Error{OUT_OF_MEMORY};
    case PdfStatus::Ok:
    case PdfStatus::Unreadable:
      break;
  }
  return Error{std::string(tr("it couldn't be read"))};
}

// The module fills the array as left, bottom, right, top, which is the order of PdfBox's fields.
PdfBox box_of(const double corners[4]) {
  return PdfBox{corners[0], corners[1], corners[2], corners[3]};
}

// The system's reason when the file cannot be opened for reading; poppler's own failure would
// only say that the document is bad.
Result<void> check_readable(const fs::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return Error{std::generic_category().message(errno)};
  return {};
}

// The module's sink: nothing may be thrown back through it.
void encode_page(void* user, const std::uint8_t* pixels, int width, int height, int stride) {
  // The `jpeg` variable of render_page, passed through the module as a plain pointer.
  auto& jpeg = *static_cast<Result<std::string>*>(user);
  try {
    jpeg = encode_jpeg_bgrx(pixels, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                            static_cast<std::size_t>(stride), JPEG_QUALITY);
  } catch (const std::bad_alloc&) {
    jpeg = Error{OUT_OF_MEMORY};
  }
}

Result<std::string> render_page(const PdfModule& reader, PdfDocumentHandle* document, int index) {
  double crop[4] = {};
  double media[4] = {};
  if (const PdfStatus read = reader.page_boxes(document, index, crop, media); read != PdfStatus::Ok)
    return reason(read);
  // A point is 1/72 inch, so scale 1 is 72 dpi. A4 upright, 841.89 points long, gets 1800 / 841.89
  // = 2.138, or about 153.9 dpi.
  const double dpi = 72.0 * page_scale(visible_size(box_of(crop), box_of(media)));
  // Starts as a failure that encode_page overwrites, so a module that returned Ok without calling
  // the sink would still count as not drawn. A failed encoding comes back the same way, under an
  // Ok status.
  Result<std::string> jpeg = Error{NOT_DRAWN};
  if (const PdfStatus drawn = reader.draw_page(document, index, dpi, encode_page, &jpeg);
      drawn != PdfStatus::Ok)
    return reason(drawn);
  return jpeg;
}

}  // namespace

// The exact cause goes to standard error; the caller gets the same general text for each of them.
Result<const PdfModule*> load_pdf_module(const fs::path& file) {
  const Error failed{trf("the PDF reader {} can't be loaded", file.filename().string())};
  auto handle = open_module(file);
  if (!handle) {
    std::fprintf(stderr, "quiverlen: PDF reader: %s\n", handle.error().text.c_str());
    return failed;
  }
  PdfModuleEntry entry = nullptr;
  if (!find_function(*handle, entry, PDF_MODULE_ENTRY)) {
    std::fprintf(stderr, "quiverlen: PDF reader: %s has no %s\n", file.c_str(), PDF_MODULE_ENTRY);
    return failed;
  }
  const PdfModule* reader = entry();
  // The version is tested before the function pointers: in a module of another layout the fields
  // after it could mean something else.
  if (!reader || reader->version != PDF_MODULE_VERSION || !reader->open || !reader->page_boxes ||
      !reader->draw_page || !reader->close) {
    std::fprintf(stderr, "quiverlen: PDF reader: %s is not the reader of this version\n", file.c_str());
    return failed;
  }
  return reader;
}

void use_pdf_module_file(fs::path file) {
  const std::lock_guard lock(module_file_lock);
  chosen_module_file() = std::move(file);
}

PdfPageSize visible_size(const PdfBox& crop, const PdfBox& media) {
  // Corners may come in either order, so each pair is sorted first. Crop 600 to 0 against media 50
  // to 550 gives low 50, high 550 and an extent of 500.
  const auto extent = [](double a0, double a1, double b0, double b1) {
    const double low = std::max(std::min(a0, a1), std::min(b0, b1));
    const double high = std::min(std::max(a0, a1), std::max(b0, b1));
    return high > low ? high - low : 0.0;  // also 0 for NaN
  };
  return PdfPageSize{extent(crop.left, crop.right, media.left, media.right),
                     extent(crop.bottom, crop.top, media.bottom, media.top)};
}

double page_scale(PdfPageSize size) {
  constexpr double tiny = 1.0 / 4096.0;
  // One side of almost nothing is enough to use A4's length. Otherwise 300 by 200 points gives
  // 1800 / 300 = 6, cut to 4, so 1200 by 800 pixels; the cap applies to pages under 450 points
  // long.
  const double longest =
      size.width <= tiny || size.height <= tiny ? A4_LONG_SIDE : std::max({size.width, size.height, 1.0});
  return std::min(PDF_LONGEST_SIDE / longest, PDF_MAX_SCALE);
}

Result<PdfPages> render_pdf_pages(const fs::path& path) {
  if (auto readable = check_readable(path); !readable) return std::move(readable).error();
  const Result<const PdfModule*>& loaded = pdf_module();
  if (!loaded) return loaded.error();
  const PdfModule& reader = **loaded;
  try {
    // By path, so a large scan is not held in memory, and its length needs no int.
    PdfDocumentHandle* opened = nullptr;
    int count = 0;
    if (const PdfStatus open = reader.open(path.c_str(), &opened, &count); open != PdfStatus::Ok)
      return reason(open);
    // Owned from here on, so every return below, and an exception too, closes the document with
    // the module's own function.
    const std::unique_ptr<PdfDocumentHandle, void (*)(PdfDocumentHandle*)> document(opened, reader.close);

    PdfPages pages;
    pages.page_count = static_cast<std::size_t>(count);
    const int shown = static_cast<int>(std::min(PDF_MAX_PAGES, pages.page_count));
    for (int i = 0; i < shown; ++i) {
      auto jpeg = render_page(reader, document.get(), i);
      // One failing page fails the whole PDF; the pages already made are dropped.
      if (!jpeg) return std::move(jpeg).error();
      pages.jpegs.push_back(std::move(*jpeg));
    }
    return pages;
  } catch (const std::bad_alloc&) {
    return Error{OUT_OF_MEMORY};
  }
}

}  // namespace qv
