// A PDF reader the program must refuse: of another version, or (QV_NO_ENTRY) without the entry.

#include "pdf/pdf_module.h"

#ifdef QV_NO_ENTRY
extern "C" __attribute__((visibility("default"))) int quiverlen_not_a_pdf_reader();
extern "C" int quiverlen_not_a_pdf_reader() {
  return 0;
}
#else
extern "C" __attribute__((visibility("default"))) const qv::PdfModule* quiverlen_pdf_module();
extern "C" const qv::PdfModule* quiverlen_pdf_module() {
  static const qv::PdfModule module{qv::PDF_MODULE_VERSION + 1, nullptr, nullptr, nullptr, nullptr};
  return &module;
}
#endif
