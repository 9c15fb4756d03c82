// The PDF reader module: the program's only use of poppler, loaded by the PDF helper process.
// What the pages become (their scale, JPEG, the texts the user reads) is decided by the caller.

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "pdf/pdf_module.h"

namespace qv {

struct PdfDocumentHandle {
  std::unique_ptr<poppler::document> document;
  poppler::page_renderer renderer;
  // The page last asked for: its boxes are read just before it is drawn.
  int page_index = -1;
  std::unique_ptr<poppler::page> page;
};

namespace {

// poppler reports damage it works around on standard error; the user sees the caller's reason.
void drop_poppler_message(const std::string&, void*) {}

// poppler's rectangles name the smaller y "top" although PDF's y grows upwards.
void put_box(const poppler::rectf& r, double box[4]) {
  box[0] = r.left();
  box[1] = r.top();
  box[2] = r.right();
  box[3] = r.bottom();
}

const poppler::page* page_of(PdfDocumentHandle& d, int index) {
  if (index < 0 || index >= d.document->pages()) return nullptr;
  if (d.page_index != index) {
    d.page.reset(d.document->create_page(index));
    d.page_index = d.page ? index : -1;
  }
  return d.page.get();
}

PdfStatus open_document(const char* path, PdfDocumentHandle** document, int* page_count) {
  *document = nullptr;
  *page_count = 0;
  try {
    std::unique_ptr<poppler::document> opened(poppler::document::load_from_file(path));
    if (!opened) return PdfStatus::Unreadable;
    // Locked means a password is needed to open it; restrictions alone do not lock it.
    if (opened->is_locked()) return PdfStatus::Locked;
    const int count = opened->pages();
    if (count <= 0) return PdfStatus::NoPages;
    auto d = std::make_unique<PdfDocumentHandle>();
    d->document = std::move(opened);
    d->renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    d->renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    d->renderer.set_paper_color(0xffffffff);
    d->renderer.set_image_format(poppler::image::format_argb32);  // B, G, R, A in memory
    *document = d.release();
    *page_count = count;
    return PdfStatus::Ok;
  } catch (const std::bad_alloc&) {
    return PdfStatus::OutOfMemory;
  } catch (...) {
    return PdfStatus::Unreadable;
  }
}

PdfStatus page_boxes(PdfDocumentHandle* document, int index, double crop[4], double media[4]) {
  try {
    const poppler::page* page = page_of(*document, index);
    if (!page) return PdfStatus::Unreadable;
    put_box(page->page_rect(poppler::crop_box), crop);
    put_box(page->page_rect(poppler::media_box), media);
    return PdfStatus::Ok;
  } catch (const std::bad_alloc&) {
    return PdfStatus::OutOfMemory;
  } catch (...) {
    return PdfStatus::Unreadable;
  }
}

PdfStatus draw(PdfDocumentHandle& d, int index, double dpi, PdfPixelsSink sink, void* user) {
  const poppler::page* page = page_of(d, index);
  if (!page) return PdfStatus::Unreadable;
  const poppler::image image = d.renderer.render_page(page, dpi, dpi);
  if (!image.is_valid() || image.width() <= 0 || image.height() <= 0 || image.bytes_per_row() <= 0)
    return PdfStatus::NotDrawn;
  sink(user, reinterpret_cast<const std::uint8_t*>(image.const_data()), image.width(), image.height(),
       image.bytes_per_row());
  return PdfStatus::Ok;
}

// poppler makes the colour profile that every page's drawing shares when it draws its first
// page, without a lock: two first pages at once free each other's profile. So pages are drawn
// one at a time until one has been drawn.
PdfStatus draw_page(PdfDocumentHandle* document, int index, double dpi, PdfPixelsSink sink, void* user) {
  static std::mutex first_drawing;
  static std::atomic<bool> set_up{false};
  try {
    if (set_up.load(std::memory_order_acquire)) return draw(*document, index, dpi, sink, user);
    const std::lock_guard lock(first_drawing);
    const PdfStatus drawn = draw(*document, index, dpi, sink, user);
    if (drawn == PdfStatus::Ok) set_up.store(true, std::memory_order_release);
    return drawn;
  } catch (const std::bad_alloc&) {
    return PdfStatus::OutOfMemory;
  } catch (...) {
    return PdfStatus::NotDrawn;
  }
}

void close_document(PdfDocumentHandle* document) {
  delete document;
}

}  // namespace
}  // namespace qv

extern "C" __attribute__((visibility("default"))) const qv::PdfModule* quiverlen_pdf_module();
extern "C" const qv::PdfModule* quiverlen_pdf_module() {
  static const qv::PdfModule module = [] {
    poppler::set_debug_error_function(qv::drop_poppler_message, nullptr);
    return qv::PdfModule{qv::PDF_MODULE_VERSION, qv::open_document, qv::page_boxes, qv::draw_page,
                         qv::close_document};
  }();
  return &module;
}
