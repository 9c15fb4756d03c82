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

}  // namespace qv::testing
