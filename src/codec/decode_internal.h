#pragma once

// Shared by the decoders of this folder only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "codec/codec.h"

namespace qv::codec_detail {

// The budget check every decoder makes on the header's size before allocating.
Result<void> within_budget(std::uint32_t width, std::uint32_t height, const DecodeBudget& budget);

// "damaged GIF: unexpected end of file" and the like.
Error damaged(std::string_view format, std::string_view detail);

Result<PictureInfo> gif_info(std::string_view bytes);

// The DCT scale a JPEG of this size is decoded at for DecodeOptions::jpeg_fit `fit`.
struct JpegScale {
  int num = 1, denom = 1;
};
JpegScale jpeg_scale(int width, int height, std::uint32_t fit);

}  // namespace qv::codec_detail
