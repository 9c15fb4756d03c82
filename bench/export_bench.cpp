// The PNG export of a large board: 50 photographs (4000 × 3000 JPEGs) with captions and marks
// on a board that the 8192-pixel cap scales down, rendered on the CPU pool, then encoded.
// Targets, measured in the same run on the same pool workers:
// - render_items at most 2 × the time to decode the same files alone, and at most 1.3 × its
//   floor: each file decoded at the DCT scale its pixel rectangle needs, then resized to it;
// - peak memory during render_items at most 256 MiB + workers × 96 MiB + 100 MiB;
// - encoding the picture at most 0.35 × the time of libpng's row writer (level 6, adaptive
//   filters, one thread), the file at most 1.05 × its size, decoding back to the same pixels.
//
//   export_bench [--files N] [--keep DIR] [--encode no] [--mixed yes] [--save PNG] [--against PNG]
// "--encode no" leaves out the PNG writers; "--mixed yes" crops, turns, mirrors and filters the
// pictures and draws perspective lines (the floor is then not the pictures' own); "--save" writes
// the rendered picture and "--against" gives its largest channel difference from a saved one.

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/jobs.h"
#include "codec/codec.h"
#include "codec/transform.h"
#include "export/render.h"
#include "photos.h"
#include "storage/files.h"

namespace {

namespace fs = std::filesystem;
using qv::bench::Clock;
using qv::bench::peak_rss_mib;
using qv::bench::reset_peak_rss;
using qv::bench::seconds_since;

// Every way an item can show its picture, in turn: crops, turns, mirrors and filters.
void vary(qv::Item& item, std::size_t i) {
  if (i % 3 == 1) item.crop = {0.1f, 0.2f, 0.8f, 0.9f};
  if (i % 4 == 2) item.crop = {0.0f, 0.0f, 0.37f, 0.41f};
  item.rotation = static_cast<std::uint8_t>(i % 5 == 3 ? 1 + i % 3 : 0);
  item.flip_x = i % 7 == 4;
  constexpr qv::Analysis modes[] = {qv::Analysis::None,       qv::Analysis::Values3, qv::Analysis::Values5,
                                    qv::Analysis::Saturation, qv::Analysis::Detail,  qv::Analysis::Squint};
  item.analysis = modes[i % 6];
  item.grayscale = i % 4 == 1;
  if (i % 5 == 1) item.adjust = {10, -20, 30};
  if (i % 9 == 0) item.vanishing = {{0.2f, 0.3f}, {1.4f, 0.35f}};
}

std::vector<qv::Item> board_of(const std::vector<fs::path>& files, bool mixed) {
  std::vector<qv::Item> items;
  constexpr int columns = 7;
  for (std::size_t i = 0; i < files.size(); ++i) {
    qv::Item item;
    item.id = i + 1;
    item.file = files[i].filename().string();
    item.pos = {static_cast<float>(i % columns) * 1200.0f, static_cast<float>(i / columns) * 1050.0f};
    item.size = {1100.0f, 825.0f};
    item.caption = "Reference " + std::to_string(i + 1) + ": light falling across the shapes";
    item.marks = {qv::Mark{qv::MarkShape::Arrow, {{0.1f, 0.9f}, {0.5f, 0.4f}}, 1},
                  qv::Mark{qv::MarkShape::Circle, {{0.55f, 0.2f}, {0.8f, 0.5f}}, 3}};
    if (mixed) vary(item, i);
    items.push_back(std::move(item));
  }
  return items;
}

struct PngBuffer {
  std::string bytes;
};

void append(png_structp png, png_bytep data, png_size_t size) {
  static_cast<PngBuffer*>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<const char*>(data), size);
}

// libpng's row writer as a program would call it: level 6, every filter tried per row.
std::string libpng_encode(const qv::Picture& picture) {
  PngBuffer out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, append, nullptr);
  png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < picture.height; ++y)
    png_write_row(png, picture.rgba.data() + static_cast<std::size_t>(y) * picture.width * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out.bytes;
}

// The pixel size of an item as render_items places it: the board's padded box scaled to the cap.
qv::PictureSize pixel_size(const std::vector<qv::Item>& items, const qv::Picture& picture) {
  float min_x = INFINITY, max_x = -INFINITY;
  for (const qv::Item& item : items) {
    min_x = std::min(min_x, item.pos.x);
    max_x = std::max(max_x, item.pos.x + item.size.x);
  }
  // The board is wider than high, so its width sets the scale.
  const double s = static_cast<double>(
      static_cast<float>(std::min(1.0, qv::MAX_EXPORT_SIDE / (static_cast<double>(max_x) - min_x + 64.0))));
  if (std::lround(s * (static_cast<double>(max_x) - min_x + 64.0)) != picture.width) return {};
  return {static_cast<std::uint32_t>(std::max(1l, std::lround(s * items[0].size.x))),
          static_cast<std::uint32_t>(std::max(1l, std::lround(s * items[0].size.y)))};
}

bool check(bool ok, const char* what) {
  std::printf("  %-58s %s\n", what, ok ? "met" : "MISSED");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const qv::bench::PhotoArgs args = qv::bench::photo_args(argc, argv, 50);
  const std::size_t count = args.files;
  const fs::path& keep = args.keep;
  bool encode = true, mixed = false;
  fs::path save, against;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--encode") encode = value != "no";
    if (name == "--mixed") mixed = value == "yes";
    if (name == "--save") save = value;
    if (name == "--against") against = value;
  }
  const fs::path dir = keep.empty() ? fs::temp_directory_path() / "quiverlen-export-bench" : keep;
  const fs::path images = dir / "images";
  fs::create_directories(images);
  std::printf("export_bench: writing %zu photographs into %s\n", count, images.c_str());
  const std::vector<fs::path> files = qv::bench::write_photos(images, count);
  const std::size_t workers = std::max(1u, std::thread::hardware_concurrency());
  qv::WorkerPool& pool = qv::cpu_pool();

  // The decodes alone, on the same workers the renderer uses.
  auto start = Clock::now();
  std::atomic<std::size_t> failed{0};
  qv::run_in_parallel(pool, workers, files.size(), [&](std::size_t i) {
    const auto bytes = qv::read_whole_file(files[i]);
    if (!bytes || !qv::decode_picture(*bytes)) ++failed;
  });
  const double decode_seconds = seconds_since(start);

  const std::vector<qv::Item> items = board_of(files, mixed);
  reset_peak_rss();
  const double before_mib = peak_rss_mib();
  start = Clock::now();
  const qv::Watermark watermark{"© Ana Ruiz", qv::WatermarkPosition::Tiled, 0.5f, mixed};
  auto picture = qv::render_items(images, items, watermark, qv::RenderOptions{&pool, workers});
  double render_seconds = seconds_since(start);
  const double render_peak = peak_rss_mib();
  if (!picture || failed > 0) {
    std::fprintf(stderr, "export_bench: %s\n", picture ? "a decode failed" : picture.error().text.c_str());
    return 1;
  }

  if (!save.empty() || !against.empty()) {
    if (!save.empty()) {
      const auto png = qv::encode_png(*picture, qv::PngOptions{6, &pool, workers});
      if (!png || !qv::write_file_atomically(save, *png)) {
        std::fprintf(stderr, "export_bench: could not write %s\n", save.c_str());
        return 1;
      }
    }
    if (!against.empty()) {
      const auto bytes = qv::read_whole_file(against);
      const auto theirs = bytes ? qv::decode_picture(*bytes) : qv::Result<qv::Picture>(qv::Error{"unread"});
      if (!theirs || theirs->width != picture->width || theirs->height != picture->height) {
        std::fprintf(stderr, "export_bench: %s is not a picture of the same size\n", against.c_str());
        return 1;
      }
      int largest = 0;
      std::size_t differing = 0;
      for (std::size_t i = 0; i < picture->rgba.size(); ++i) {
        const int d = std::abs(int{picture->rgba[i]} - int{theirs->rgba[i]});
        largest = std::max(largest, d);
        differing += d != 0 ? 1 : 0;
      }
      std::printf("export_bench: against %s: largest channel difference %d, %zu of %zu channels differ\n",
                  against.c_str(), largest, differing, picture->rgba.size());
      // By item, in the rectangle of its picture (the board's top-left item sits at the margin).
      float right = 0.0f;
      for (const qv::Item& item : items)
        right = std::max(right, item.pos.x + item.size.x);
      const double s = static_cast<double>(picture->width) / (right + 64.0);
      for (const qv::Item& item : items) {
        const auto x0 = static_cast<std::size_t>(std::lround(s * (item.pos.x + 32.0)));
        const auto y0 = static_cast<std::size_t>(std::lround(s * (item.pos.y + 32.0)));
        const auto w = static_cast<std::size_t>(std::lround(s * item.size.x));
        const auto h = static_cast<std::size_t>(std::lround(s * item.size.y));
        int item_largest = 0;
        for (std::size_t y = y0; y < std::min<std::size_t>(y0 + h, picture->height); ++y)
          for (std::size_t x = x0 * 4; x < std::min<std::size_t>(x0 + w, picture->width) * 4; ++x) {
            const std::size_t at = y * picture->width * 4 + x;
            item_largest = std::max(item_largest, std::abs(int{picture->rgba[at]} - int{theirs->rgba[at]}));
          }
        std::printf("  item %3llu: largest %3d  (analysis %d, gray %d, adjusted %d, crop %s, turns %d)\n",
                    static_cast<unsigned long long>(item.id), item_largest, static_cast<int>(item.analysis),
                    item.grayscale ? 1 : 0, item.adjust.is_zero() ? 0 : 1,
                    item.crop[0] == 0.0f && item.crop[2] == 1.0f ? "no" : "yes", item.rotation);
      }
    }
  }

  // The floor: the decodes at the scale the pixel rectangle needs, and the resize to it.
  const qv::PictureSize target = pixel_size(items, *picture);
  if (target.width == 0) {
    std::fprintf(stderr, "export_bench: the board's scale is not the renderer's\n");
    return 1;
  }
  const auto floor_once = [&] {
    const auto floor_start = Clock::now();
    qv::run_in_parallel(pool, workers, files.size(), [&](std::size_t i) {
      const auto bytes = qv::read_whole_file(files[i]);
      qv::DecodeOptions options;
      options.jpeg_fit = std::max(target.width, target.height);
      auto decoded =
          bytes ? qv::decode_picture(*bytes, options) : qv::Result<qv::Picture>(qv::Error{"unread"});
      if (!decoded || decoded->width < target.width || decoded->height < target.height) {
        ++failed;
        return;
      }
      const qv::Picture sized =
          qv::resize(*decoded, target.width, target.height, qv::ResizeFilter::CatmullRom);
      if (sized.empty()) ++failed;
    });
    return seconds_since(floor_start);
  };
  // On a shared machine one pass of each is at the mercy of the others' load: the floor and the
  // render take turns, and the quickest of each counts.
  double floor_seconds = floor_once();
  for (int round = 1; round < 3; ++round) {
    const auto again = Clock::now();
    auto repeat = qv::render_items(images, items, watermark, qv::RenderOptions{&pool, workers});
    if (repeat) render_seconds = std::min(render_seconds, seconds_since(again));
    floor_seconds = std::min(floor_seconds, floor_once());
  }
  if (failed > 0) {
    std::fprintf(stderr, "export_bench: a scaled decode failed\n");
    return 1;
  }
  std::printf("export_bench: %zu photographs, %zu workers, picture %u × %u, items %u × %u\n", files.size(),
              workers, picture->width, picture->height, target.width, target.height);
  std::printf("  decode alone        %7.3f s\n", decode_seconds);
  std::printf("  scaled decode+resize%7.3f s  (the floor; this and the render: the best of 3 turns)\n",
              floor_seconds);
  std::printf("  render_items        %7.3f s  (%.2f × the decodes, %.2f × the floor)\n", render_seconds,
              render_seconds / decode_seconds, render_seconds / floor_seconds);
  const double memory_target = 256.0 + static_cast<double>(workers) * 96.0 + 100.0;
  std::printf("  peak memory         %7.0f MiB (target %.0f MiB; %.0f MiB before)\n", render_peak,
              memory_target, before_mib);
  bool ok = true;
  ok &= check(render_seconds <= 2.0 * decode_seconds, "render_items within 2 × the decodes alone");
  ok &= check(render_seconds <= 1.3 * floor_seconds, "render_items within 1.3 × its floor");
  ok &= check(render_peak <= memory_target, "peak memory within 256 MiB + workers × 96 MiB + 100 MiB");
  if (!encode) {
    if (keep.empty()) fs::remove_all(dir);
    return ok ? 0 : 1;
  }

  start = Clock::now();
  const std::string theirs = libpng_encode(*picture);
  const double libpng_seconds = seconds_since(start);
  start = Clock::now();
  const auto ours = qv::encode_png(*picture, qv::PngOptions{6, &pool, workers});
  const double ours_seconds = seconds_since(start);
  const auto back = qv::decode_picture(*ours, qv::DecodeOptions{});
  const bool same = back.ok() && *back == *picture;

  std::printf("  libpng row writer   %7.3f s  %zu bytes\n", libpng_seconds, theirs.size());
  std::printf("  encode_png          %7.3f s  %zu bytes  (%.3f × the time, %.3f × the size)\n", ours_seconds,
              ours->size(), ours_seconds / libpng_seconds,
              static_cast<double>(ours->size()) / static_cast<double>(theirs.size()));
  ok &= check(ours_seconds <= 0.35 * libpng_seconds, "encoding within 0.35 × libpng's row writer");
  ok &= check(static_cast<double>(ours->size()) <= 1.05 * static_cast<double>(theirs.size()),
              "file within 1.05 × libpng's");
  ok &= check(same, "decodes back to the same pixels");
  if (keep.empty()) fs::remove_all(dir);
  return ok ? 0 : 1;
}
