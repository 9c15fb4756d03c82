#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "codec/codec.h"
#include "codec/picture.h"

namespace qv::testing {

// Every byte random, alpha included: a picture no codec or filter can special-case.
inline Picture noise(std::uint32_t w, std::uint32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  Picture p = make_picture(w, h);
  for (auto& v : p.rgba)
    v = static_cast<std::uint8_t>(rng());
  return p;
}

// Red grows to the right and green downwards: no two pixels alike, neither symmetric.
inline Picture gradient(std::uint32_t w, std::uint32_t h) {
  Picture p = make_picture(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      px[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
      px[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
      px[2] = 128;
      px[3] = 255;
    }
  return p;
}

// A PNG whose header claims `width` × `height` over a one-pixel body: a decode must stop at
// the header.
inline std::string claiming_png(std::uint32_t width, std::uint32_t height) {
  std::string png = *encode_png(make_picture(1, 1, 1, 2, 3, 255));
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  return png;
}

}  // namespace qv::testing
