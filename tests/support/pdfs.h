#pragma once

// A small PDF writer for fixtures: pages of a given media box and crop box, each with filled
// shapes so that a render is never blank, optionally a JPEG drawn over the page. Shared by the
// unit tests, the GUI scripts' fixture program and the benchmark.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace qv::testing {

struct PdfRect {
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
};

inline constexpr PdfRect A4_MEDIA{0.0, 0.0, 595.28, 841.89};

struct PdfPageSpec {
  PdfRect media = A4_MEDIA;
  std::optional<PdfRect> crop;
  int shapes = 1;  // filled shapes in a grid: more makes a heavier vector page
  // A baseline JPEG drawn over the whole media box, when given.
  std::string jpeg;
  int jpeg_width = 0;
  int jpeg_height = 0;
};

namespace pdf_detail {

inline std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4f", v);
  return buffer;
}

inline std::string rect_array(const PdfRect& r) {
  std::string out = "[";
  for (double v : {r.x0, r.y0, r.x1, r.y1}) {
    if (out.size() > 1) out += ' ';
    out += number(v);
  }
  return out + "]";
}

inline std::string page_content(const PdfPageSpec& page, bool with_image) {
  const double w = page.media.x1 - page.media.x0;
  const double h = page.media.y1 - page.media.y0;
  std::string out;
  if (with_image)
    out += "q " + number(w) + " 0 0 " + number(h) + " " + number(page.media.x0) + " " +
           number(page.media.y0) + " cm /Im0 Do Q\n";
  int side = 1;
  while (side * side < page.shapes)
    ++side;
  const double cw = w / side;
  const double ch = h / side;
  for (int i = 0; i < page.shapes; ++i) {
    const double x = page.media.x0 + (i % side) * cw;
    const double y = page.media.y0 + (i / side) * ch;
    out += number(0.1 + 0.8 * (i % 7) / 6.0) + " 0.3 0.7 rg\n";
    // A rectangle and a curved blob in each cell.
    out += number(x + cw * 0.1) + " " + number(y + ch * 0.1) + " " + number(cw * 0.35) + " " +
           number(ch * 0.35) + " re f\n";
    out += number(x + cw * 0.55) + " " + number(y + ch * 0.5) + " m " + number(x + cw * 0.9) + " " +
           number(y + ch * 0.95) + " " + number(x + cw * 0.95) + " " + number(y + ch * 0.2) + " " +
           number(x + cw * 0.6) + " " + number(y + ch * 0.15) + " c f\n";
  }
  return out;
}

}  // namespace pdf_detail

// A complete PDF 1.4 file with a correct cross-reference table. No pages gives a page tree
// with none.
inline std::string make_pdf(const std::vector<PdfPageSpec>& pages) {
  using namespace pdf_detail;
  std::vector<std::string> objects;  // object n is objects[n - 1]
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("");  // the page tree, once the kids are known
  std::string kids;
  for (const PdfPageSpec& page : pages) {
    const bool with_image = !page.jpeg.empty();
    const std::size_t page_number = objects.size() + 1;
    const std::size_t content_number = page_number + 1;
    const std::size_t image_number = page_number + 2;
    kids += std::to_string(page_number) + " 0 R ";
    std::string dict = "<< /Type /Page /Parent 2 0 R /MediaBox " + rect_array(page.media);
    if (page.crop) dict += " /CropBox " + rect_array(*page.crop);
    dict += " /Contents " + std::to_string(content_number) + " 0 R";
    if (with_image) dict += " /Resources << /XObject << /Im0 " + std::to_string(image_number) + " 0 R >> >>";
    dict += " >>";
    objects.push_back(dict);
    const std::string content = page_content(page, with_image);
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
    if (with_image)
      objects.push_back("<< /Type /XObject /Subtype /Image /Width " + std::to_string(page.jpeg_width) +
                        " /Height " + std::to_string(page.jpeg_height) +
                        " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " +
                        std::to_string(page.jpeg.size()) + " >>\nstream\n" + page.jpeg + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";

  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// `count` A4 pages with one shape each.
inline std::string make_a4_pdf(std::size_t count) {
  return make_pdf(std::vector<PdfPageSpec>(count));
}

}  // namespace qv::testing
