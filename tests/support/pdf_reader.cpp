// The test programs load the PDF reader from the build, as they do not live beside it.

#include "pdf/pdf.h"

namespace {

[[maybe_unused]] const bool pdf_reader_chosen = (qv::use_pdf_module_file(QUIVERLEN_PDF_MODULE), true);

}  // namespace
