#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "codec/codec.h"

namespace qv {

// A JPEG decoded at full size a band of rows at a time, so that the whole picture is never
// held: what a caller that only shrinks it needs. Rows are R, G, B (3 bytes a pixel), each
// value the one decode_picture gives.
struct JpegRowSink {
  // Told the size first; false declines the picture before any pixel is decoded.
  std::function<bool(std::uint32_t width, std::uint32_t height)> begin;
  // `count` whole rows, top to bottom, `width` × 3 bytes each.
  std::function<void(const std::uint8_t* rgb, std::uint32_t count)> rows;
};

// True when every row reached the sink. False, perhaps after some rows, for anything but a
// clean YCbCr or gray JPEG inside the budget: CMYK, a declined size, damage, even a warning.
// decode_picture then gives the error text, or the picture that a damaged file still yields.
bool decode_jpeg_rows(std::string_view bytes, const JpegRowSink& sink, const DecodeBudget& budget = {});

}  // namespace qv
