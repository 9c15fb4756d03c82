#pragma once

// The colour formulas that the study views and the similarity scores share, in 32-bit floats.

#include <array>
#include <cmath>
#include <cstdint>

namespace qv {

// sRGB transfer function: a byte to its linear value in 0..1.
inline float srgb_decode(std::uint8_t c) {
  const float s = static_cast<float>(c) / 255.0f;
  return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
}

inline float luminance(float r, float g, float b) {
  return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

// CIE L* (0..100) of a relative luminance.
inline float lstar_of(float y) {
  return y > 0.008856452f ? 116.0f * std::cbrt(y) - 16.0f : y * 24389.0f / 27.0f;
}

// srgb_decode of every byte, built once.
const std::array<float, 256>& srgb_linear_table();

}  // namespace qv
