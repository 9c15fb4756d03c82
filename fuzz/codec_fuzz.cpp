// Feeds arbitrary bytes to the picture decoders. Whatever decodes must be a well-formed picture
// within the budget, and a picture written as PNG must read back to the same pixels.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "codec/codec.h"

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
