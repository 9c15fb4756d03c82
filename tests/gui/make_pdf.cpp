// Writes a PDF of A4 pages for the GUI scripts (Debian's ImageMagick refuses to write PDF).
// usage: make_pdf OUT PAGES

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support/pdfs.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_pdf OUT PAGES\n");
    return 2;
  }
  const long pages = std::strtol(argv[2], nullptr, 10);
  if (pages < 0 || pages > 1000) {
    std::fprintf(stderr, "make_pdf: PAGES must be 0 to 1000\n");
    return 2;
  }
  std::vector<qv::testing::PdfPageSpec> specs(static_cast<std::size_t>(pages));
  for (std::size_t i = 0; i < specs.size(); ++i)
    specs[i].shapes = static_cast<int>(i) + 1;  // pages that look apart
  const std::string bytes = qv::testing::make_pdf(specs);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out.good() ? 0 : 1;
}
