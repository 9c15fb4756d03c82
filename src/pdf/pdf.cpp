#include "pdf/pdf.h"

#include <fcntl.h>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>

#include "base/fd.h"
#include "codec/codec.h"
#include "i18n/i18n.h"

namespace qv {

namespace {

constexpr int JPEG_QUALITY = 90;

// poppler reports damage it works around on standard error; the user sees our reason instead.
void drop_poppler_message(const std::string&, void*) {}

void quiet_poppler() {
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function(drop_poppler_message, nullptr); });
}

// poppler's rectangles name the smaller y "top" although PDF's y grows upwards.
PdfBox box_of(const poppler::rectf& r) {
  return PdfBox{r.left(), r.top(), r.right(), r.bottom()};
}

// The system's reason when the file cannot be opened for reading; poppler's own failure would
// only say that the document is bad.
Result<void> check_readable(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return Error{std::generic_category().message(errno)};
  return {};
}

Result<std::string> render_page(const poppler::page_renderer& renderer, const poppler::page& page) {
  const PdfBox crop = box_of(page.page_rect(poppler::crop_box));
  const PdfBox media = box_of(page.page_rect(poppler::media_box));
  const double dpi = 72.0 * page_scale(visible_size(crop, media));
  const poppler::image image = renderer.render_page(&page, dpi, dpi);
  if (!image.is_valid() || image.width() <= 0 || image.height() <= 0 || image.bytes_per_row() <= 0)
    return Error{"the page couldn't be drawn"};
  return encode_jpeg_bgrx(reinterpret_cast<const std::uint8_t*>(image.const_data()),
                          static_cast<std::uint32_t>(image.width()),
                          static_cast<std::uint32_t>(image.height()),
                          static_cast<std::size_t>(image.bytes_per_row()), JPEG_QUALITY);
}

// poppler makes the colour profile that every page's drawing shares when it draws its first
// page, without a lock: two first pages at once free each other's profile. So pages are drawn
// one at a time until one has been drawn.
Result<std::string> render_page_guarded(const poppler::page_renderer& renderer, const poppler::page& page) {
  static std::mutex first_drawing;
  static std::atomic<bool> set_up{false};
  if (set_up.load(std::memory_order_acquire)) return render_page(renderer, page);
  const std::lock_guard lock(first_drawing);
  auto jpeg = render_page(renderer, page);
  if (jpeg) set_up.store(true, std::memory_order_release);
  return jpeg;
}

}  // namespace

PdfPageSize visible_size(const PdfBox& crop, const PdfBox& media) {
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
  const double longest =
      size.width <= tiny || size.height <= tiny ? A4_LONG_SIDE : std::max({size.width, size.height, 1.0});
  return std::min(PDF_LONGEST_SIDE / longest, PDF_MAX_SCALE);
}

Result<PdfPages> render_pdf_pages(const std::filesystem::path& path) {
  quiet_poppler();
  if (auto readable = check_readable(path); !readable) return std::move(readable).error();
  try {
    // By path, so a large scan is not held in memory, and its length needs no int.
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path.native()));
    if (!document) return Error{std::string(tr("it couldn't be read"))};
    // Locked means a password is needed to open it; restrictions alone do not lock it.
    if (document->is_locked()) return Error{std::string(tr("it's password-protected"))};
    const int count = document->pages();
    if (count <= 0) return Error{std::string(tr("it has no pages"))};

    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_paper_color(0xffffffff);
    renderer.set_image_format(poppler::image::format_argb32);

    PdfPages pages;
    pages.page_count = static_cast<std::size_t>(count);
    const int shown = static_cast<int>(std::min(PDF_MAX_PAGES, pages.page_count));
    for (int i = 0; i < shown; ++i) {
      std::unique_ptr<poppler::page> page(document->create_page(i));
      if (!page) return Error{std::string(tr("it couldn't be read"))};
      auto jpeg = render_page_guarded(renderer, *page);
      if (!jpeg) return std::move(jpeg).error();
      pages.jpegs.push_back(std::move(*jpeg));
    }
    return pages;
  } catch (const std::bad_alloc&) {
    return Error{"not enough memory to draw the pages"};
  }
}

}  // namespace qv
