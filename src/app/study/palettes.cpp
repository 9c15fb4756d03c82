/*
 * Extracts a colour palette from each selected picture on the CPU pool. start_palette_extraction
 * copies what a job needs into a PaletteJob first, so palette_job works without touching the app.
 * Each result carries the generation and item id it was started with, and holds either colours or
 * an error text, so failures take the same channel as successes.
 */
#include "app/study/palettes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "app/shell/app.h"
#include "base/jobs.h"
#include "codec/codec.h"
#include "codec/numeric.h"
#include "filters/palette.h"
#include "i18n/i18n.h"
#include "storage/files.h"
#include "storage/store.h"

namespace qv {

namespace {

// ⌊f · side⌋, kept in 0..side; NaN gives 0.
std::uint32_t edge(float f, std::uint32_t side) {
  return std::min(saturating_cast<std::uint32_t>(std::floor(f * static_cast<float>(side))), side);
}

std::uint32_t extent(float from, float to, std::uint32_t side) {
  // Measured from the length of the crop, not from two rounded edges; a crop too thin for a pixel,
  // or turned round, still gives 1.
  return std::max<std::uint32_t>(edge(to - from, side), 1);
}

}  // namespace

Picture crop_picture(const Picture& picture, const Rect4& crop) {
  // Also keeps the `- 1` below from wrapping round on a zero side.
  if (picture.empty()) return picture;
  // A crop that starts at the far edge is pulled back onto the last pixel: 1.0 of a width of 100
  // gives 100, then 99. That leaves at least one pixel for the width below.
  const std::uint32_t x = std::min(edge(crop[0], picture.width), picture.width - 1);
  const std::uint32_t y = std::min(edge(crop[1], picture.height), picture.height - 1);
  const std::uint32_t w = std::min(extent(crop[0], crop[2], picture.width), picture.width - x);
  const std::uint32_t h = std::min(extent(crop[1], crop[3], picture.height), picture.height - y);
  if (x == 0 && y == 0 && w == picture.width && h == picture.height) return picture;
  Picture out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
  // Copies row by row, as the source rows are longer than the cropped ones when the width shrinks;
  // a pixel takes 4 bytes.
  for (std::uint32_t row = 0; row < h; ++row)
    std::memcpy(out.rgba.data() + static_cast<std::size_t>(row) * w * 4,
                picture.rgba.data() + (static_cast<std::size_t>(y + row) * picture.width + x) * 4,
                static_cast<std::size_t>(w) * 4);
  return out;
}

PaletteResult palette_job(const PaletteJob& job) {
  PaletteResult result{job.generation, job.item, std::string()};
  try {
    auto bytes = read_whole_file(job.path);
    if (!bytes) {
      result.result = bytes.error().text;
      return result;
    }
    // The codec reads the header first and refuses a picture over the decode budget.
    auto decoded = decode_picture(*bytes);
    // Frees the encoded file before the crop and the palette need memory; clear() might keep the
    // buffer.
    std::string().swap(*bytes);
    if (!decoded) {
      result.result = decoded.error().text;
      return result;
    }
    const Picture shown = crop_picture(*decoded, job.crop);
    std::vector<Color> colors;
    for (const PaletteEntry& entry : extract_palette(shown, job.k))
      colors.push_back(entry.first);
    result.result = std::move(colors);
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes an error text like the other failures.
    result.result = std::string("not enough memory");
  }
  return result;
}

void start_palette_extraction(App& app, std::size_t k) {
  std::vector<PaletteJob> jobs;
  for (const Item& item : app.board.items) {
    if (!app.editing.selection.contains(item.id) || !item.kind.is<Kind::Image>()) continue;
    PaletteJob job{{}, item.id, item.crop, k, app.generation};
    // A name that is not a bare file name reads no file: the job reports it missing.
    if (auto path = picture_path(app.store.path, item.file)) job.path = std::move(*path);
    jobs.push_back(std::move(job));
  }
  if (jobs.empty()) {
    study_hint(app, "Select images to extract colors from");
    return;
  }
  for (PaletteJob& job : jobs) {
    // Copied out first, because the job is moved into the work function while the error function
    // still needs both numbers.
    const std::uint64_t generation = job.generation;
    const std::uint64_t item = job.item;
    start_job(
        cpu_pool(), app.palette_tx, [job = std::move(job)] { return palette_job(job); },
        [generation, item](std::string error) {
          return PaletteResult{generation, item, std::move(error)};
        },
        [repaint = app.repainter] { repaint->request_repaint(); });
  }
  study_hint(app, "Extracting colors\u2026");
}

}  // namespace qv
