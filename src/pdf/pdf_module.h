#pragma once

// The PDF reader: poppler behind a small C interface, in a module beside the executable that
// the PDF helper process loads. poppler-cpp brings some sixteen libraries (NSS, gpgme, lcms …) that
// every start of the program would otherwise load and relocate. The module links none of our
// libraries and this header is all it shares with us; nothing thrown crosses it.

#include <cstdint>

namespace qv {

inline constexpr const char* PDF_MODULE_FILE = "quiverlen-pdf.so";
inline constexpr const char* PDF_MODULE_ENTRY = "quiverlen_pdf_module";
// Raised whenever PdfModule or a status changes meaning.
inline constexpr int PDF_MODULE_VERSION = 1;

enum class PdfStatus : int {
  Ok = 0,
  Unreadable = 1,  // not a PDF, damaged, or a page that cannot be had
  Locked = 2,      // a password is needed to open it
  NoPages = 3,
  NotDrawn = 4,  // the page's drawing came back empty
  OutOfMemory = 5,
};

// An open document, the module's own.
struct PdfDocumentHandle;

// A drawn page: B, G, R, X bytes per pixel, `stride` bytes a row, valid during the call only.
using PdfPixelsSink = void (*)(void* user, const std::uint8_t* pixels, int width, int height, int stride);

// The version comes first so that a module of another layout is still told apart.
struct PdfModule {
  int version = PDF_MODULE_VERSION;
  // By path, without a password; on Ok sets the document, to be closed, and its page count (> 0).
  PdfStatus (*open)(const char* path, PdfDocumentHandle** document, int* page_count) = nullptr;
  // The crop and media boxes of a page in points: left, bottom, right, top as the file gives them.
  PdfStatus (*page_boxes)(PdfDocumentHandle* document, int index, double crop[4], double media[4]) = nullptr;
  // Draws a page on white at `dpi` and hands its pixels to `sink` before returning Ok. Safe on
  // several documents on several threads at once.
  PdfStatus (*draw_page)(PdfDocumentHandle* document, int index, double dpi, PdfPixelsSink sink,
                         void* user) = nullptr;
  void (*close)(PdfDocumentHandle* document) = nullptr;
};

using PdfModuleEntry = const PdfModule* (*)();

}  // namespace qv
