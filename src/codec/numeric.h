#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace qv {

// Float to integer, truncated towards zero and clamped to the target's range, NaN giving 0.
// The plain cast is undefined for NaN and out-of-range values, so pixel code goes through here.
template <std::integral Int, std::floating_point Float>
constexpr Int saturating_cast(Float value) {
  if (value != value) return 0;
  // The type's limits as floats may round outwards (2^31 - 1 becomes 2^31); comparing with
  // <= and >= keeps every value that reaches the cast strictly inside the range.
  constexpr auto lo = static_cast<Float>(std::numeric_limits<Int>::min());
  constexpr auto hi = static_cast<Float>(std::numeric_limits<Int>::max());
  if (value <= lo) return std::numeric_limits<Int>::min();
  if (value >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

// Nearest integer, halves away from zero (std::round), as a saturated integer.
template <std::integral Int, std::floating_point Float>
Int round_to(Float value) {
  return saturating_cast<Int>(std::round(value));
}

// Clamped to 0..max (NaN as 0) and rounded with halves up: what the colour rules' rounding
// gives for values that are not negative, without std::round's cost in pixel loops. Written
// with a signed conversion so that loops over it vectorise.
inline std::uint32_t round_clamped(float value, std::uint16_t max) {
  const auto top = static_cast<float>(max);
  value = value > 0.0f ? value : 0.0f;
  value = value < top ? value : top;
  const auto whole = static_cast<std::int32_t>(value);
  return static_cast<std::uint32_t>(whole + (value - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

// A channel value as a byte.
inline std::uint8_t round_to_byte(float value) {
  return static_cast<std::uint8_t>(round_clamped(value, 255));
}

}  // namespace qv

// Marks a function with a hot pixel loop: g++ and clang also build it for AVX2, and the loader
// picks that build on processors that have it. The baseline x86-64 build stays the fallback.
// The choice runs before the sanitizer runtimes start, which crashes them: sanitizer builds
// keep the baseline only.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define QV_NO_CLONES 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define QV_NO_CLONES 1
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(QV_NO_CLONES)
#define QV_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define QV_PIXEL_LOOP
#endif
