// A PDF reader that opens any file as three white pages and then, drawing the second page,
// crashes (QV_CRASH) or never returns (QV_HANG): what a hostile PDF does to poppler.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <thread>
#include <vector>

#include "pdf/pdf_module.h"

namespace {

qv::PdfStatus open_document(const char*, qv::PdfDocumentHandle** document, int* page_count) {
  static int any;
  *document = reinterpret_cast<qv::PdfDocumentHandle*>(&any);
  *page_count = 3;
  return qv::PdfStatus::Ok;
}

qv::PdfStatus page_boxes(qv::PdfDocumentHandle*, int, double crop[4], double media[4]) {
  for (double* box : {crop, media}) {
    box[0] = 0;
    box[1] = 0;
    box[2] = 20;
    box[3] = 20;
  }
  return qv::PdfStatus::Ok;
}

qv::PdfStatus draw_page(qv::PdfDocumentHandle*, int index, double dpi, qv::PdfPixelsSink sink, void* user) {
  if (index > 0) {
#ifdef QV_CRASH
    std::raise(SIGSEGV);
#else
    for (;;)
      std::this_thread::sleep_for(std::chrono::hours(1));
#endif
  }
  const int side = static_cast<int>(20 * dpi / 72);
  const std::vector<std::uint8_t> white(static_cast<std::size_t>(side) * side * 4, 255);
  sink(user, white.data(), side, side, side * 4);
  return qv::PdfStatus::Ok;
}

void close_document(qv::PdfDocumentHandle*) {}

}  // namespace

extern "C" __attribute__((visibility("default"))) const qv::PdfModule* quiverlen_pdf_module();
extern "C" const qv::PdfModule* quiverlen_pdf_module() {
  static const qv::PdfModule module{qv::PDF_MODULE_VERSION, open_document, page_boxes, draw_page,
                                    close_document};
  return &module;
}
