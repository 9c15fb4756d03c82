#pragma once

#include <cstdint>
#include <random>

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

}  // namespace qv::testing
