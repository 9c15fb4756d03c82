// Feeds arbitrary bytes to the picture decoders. Whatever decodes must be a well-formed picture
// within the budget, a picture written as PNG must read back to the same pixels, and a JPEG
// decoded row by row must give the whole decode's pixels.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "codec/codec.h"
#include "codec/jpeg_rows.h"

namespace {

// Small enough that the fuzzer spends its time in the parsers, not in allocating canvases.
constexpr qv::DecodeBudget kBudget{2048, std::uint64_t{16} << 20};

void check(const qv::Picture& picture, const char* what) {
  if (!picture.well_formed() || picture.empty() || picture.width > kBudget.max_side ||
      picture.height > kBudget.max_side) {
    std::fprintf(stderr, "%s gave a %ux%u picture with %zu bytes\n", what, picture.width, picture.height,
                 picture.rgba.size());
    std::abort();
  }
}

// Rows as the sink is promised them: the size first and inside the budget, whole rows within
// it; when every row came, the whole decode at the same scale succeeds with the same values.
void check_rows(std::string_view bytes, std::uint32_t fit) {
  std::uint32_t width = 0, height = 0, given = 0;
  std::vector<std::uint8_t> rgb;
  qv::JpegRowSink sink;
  sink.begin = [&](std::uint32_t w, std::uint32_t h) {
    if (w == 0 || h == 0 || w > kBudget.max_side || h > kBudget.max_side) {
      std::fprintf(stderr, "decode_jpeg_rows began a %ux%u picture\n", w, h);
      std::abort();
    }
    width = w;
    height = h;
    return true;
  };
  sink.rows = [&](const std::uint8_t* row, std::uint32_t count) {
    if (row == nullptr || count == 0 || count > height - given) std::abort();
    rgb.insert(rgb.end(), row, row + static_cast<std::size_t>(count) * width * 3);
    given += count;
  };
  if (!qv::decode_jpeg_rows(bytes, sink, kBudget, fit)) return;
  qv::DecodeOptions options;
  options.budget = kBudget;
  options.jpeg_fit = fit;
  const auto whole = qv::decode_picture(bytes, options);
  bool same = given == height && whole.ok() && whole->width == width && whole->height == height;
  for (std::size_t i = 0; same && i < rgb.size() / 3; ++i)
    same = std::equal(&rgb[i * 3], &rgb[i * 3 + 3], &whole->rgba[i * 4]);
  if (!same) {
    std::fprintf(stderr, "decode_jpeg_rows and decode_picture differ\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)qv::detect_format(bytes);
  (void)qv::read_picture_info(bytes);

  qv::DecodeOptions options;
  options.budget = kBudget;
  options.jpeg_fit = size % 2 ? 64 : 0;  // both the full and the DCT-scaled JPEG paths
  if (auto picture = qv::decode_picture(bytes, options); picture.ok()) {
    check(*picture, "decode_picture");
    if (picture->pixel_count() <= 256 * 256) {
      auto png = qv::encode_png(*picture);
      if (!png.ok()) std::abort();
      auto again = qv::decode_picture(*png);
      if (!again.ok() || *again != *picture) {
        std::fprintf(stderr, "PNG round trip changed the picture\n");
        std::abort();
      }
    }
  }

  if (const auto format = qv::detect_format(bytes); format.ok() && *format == qv::PictureFormat::Jpeg)
    check_rows(bytes, options.jpeg_fit);

  qv::GifOptions gif;
  gif.budget = kBudget;
  gif.max_frames = 16;
  gif.fit = 64;
  if (auto frames = qv::decode_gif_frames(bytes, gif); frames.ok()) {
    for (const auto& frame : *frames)
      check(frame.picture, "decode_gif_frames");
  }
  return 0;
}
