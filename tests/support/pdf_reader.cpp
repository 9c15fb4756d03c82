// The test programs load the PDF reader from the build, and run the build's program as the PDF
// helper, as they do not live beside them.

#include "pdf/pdf.h"
#include "platform/pdf_helper.h"

namespace {

[[maybe_unused]] const bool pdf_reader_chosen = (qv::use_pdf_module_file(QUIVERLEN_PDF_MODULE), true);
[[maybe_unused]] const bool pdf_helper_chosen = (qv::use_pdf_helper_command({QUIVERLEN_EXECUTABLE}), true);

}  // namespace
