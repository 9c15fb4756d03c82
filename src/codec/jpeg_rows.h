#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "codec/codec.h"

namespace qv {

// A JPEG decoded a band of rows at a time, so that the whole picture is never held: what a
// caller that only shrinks it needs. Rows are R, G, B (3 bytes a pixel), each value the one
// decode_picture gives with the same `jpeg_fit`.
struct JpegRowSink {
  // Told the size of the rows first (the DCT-scaled size when `fit` scales it); false declines
  // the picture before any pixel is decoded.
  std::function<bool(std::uint32_t width, std::uint32_t height)> begin;
  // `count` whole rows, top to bottom, `width` × 3 bytes each.
  std::function<void(const std::uint8_t* rgb, std::uint32_t count)> rows;
};

// True when every row reached the sink. False, perhaps after some rows, for anything but a
// clean YCbCr or gray JPEG inside the budget: CMYK, a declined size, damage, even a warning.
// decode_picture then gives the error text, or the picture that a damaged file still yields.
// `fit` picks the DCT scale as DecodeOptions::jpeg_fit does; 0 decodes at full size.
bool decode_jpeg_rows(std::string_view bytes, const JpegRowSink& sink, const DecodeBudget& budget = {},
                      std::uint32_t fit = 0);

}  // namespace qv
