// The PDF helper with a PDF reader of the test's choosing:
//   standin_pdf_helper READER --render-pdf PDF FOLDER LANGUAGE

#include <cstdio>
#include <string>

#include "pdf/page_files.h"
#include "pdf/pdf.h"

int main(int argc, char** argv) {
  if (argc != 6 || std::string(argv[2]) != qv::PDF_HELPER_SWITCH) {
    std::fprintf(stderr, "usage: standin_pdf_helper READER %s PDF FOLDER LANGUAGE\n", qv::PDF_HELPER_SWITCH);
    return 2;
  }
  qv::use_pdf_module_file(argv[1]);
  return qv::run_pdf_renderer(argv[3], argv[4], argv[5]);
}
