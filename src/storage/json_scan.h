#pragma once

// Byte scans shared by the JSON readers: runs of plain string bytes and of white space,
// sixteen or thirty-two bytes at a time with SSE2, and the syntax of numbers. Not part of
// the codec's API.

#include <cstddef>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "storage/json_number.h"

namespace qv::json_scan {

inline bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}
inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The first byte in [p, end) that a string's plain run stops at: a quote, a backslash, a
// control byte or a byte of a multi-byte character. Strings are most of a board's bytes, so
// they are scanned sixteen bytes at a time.
inline const char* plain_run_end(const char* p, const char* end) {
#ifdef __SSE2__
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed, bytes of 0x80 and up are below the space too.
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                      _mm_cmplt_epi8(v, space));
    if (const int bits = _mm_movemask_epi8(stop)) return p + __builtin_ctz(static_cast<unsigned>(bits));
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    if (b == '"' || b == '\\' || b < 0x20 || b >= 0x80) return p;
  }
  return end;
}

// The first byte in [p, end) that is no white space.
inline const char* space_run_end(const char* p, const char* end) {
#ifdef __SSE2__
  // Pretty files indent every line: runs of spaces after a line feed.
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i cr = _mm_set1_epi8('\r');
  auto spaces = [&](const char* at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i space = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, lf)),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, cr)));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(space));
  };
  // Thirty-two bytes a step: a line feed and its indent mostly fit, so one branch decides.
  while (end - p >= 32) {
    const std::uint32_t other = ~(spaces(p) | (spaces(p + 16) << 16));
    if (other != 0) return p + __builtin_ctz(other);
    p += 32;
  }
  if (end - p >= 16) {
    const std::uint32_t other = spaces(p) ^ 0xFFFFu;
    if (other != 0) return p + __builtin_ctz(other);
    p += 16;
  }
#endif
  while (p < end && is_space(*p))
    ++p;
  return p;
}

// At "-" or a digit: the end of a float of a short form (see json_number::short_f32) and its
// value, read in one pass; nullptr for any other token, well-formed or not.
[[gnu::always_inline]] inline const char* short_f32_end(const char* p, const char* end, float& out) {
  const bool negative = *p == '-';
  if (negative) ++p;
  const char* const first = p;
  if (p >= end || !is_digit(*p)) return nullptr;
  std::uint64_t digits = 0;  // wraps only past 19 digits, which are refused below
  if (*p == '0') {
    ++p;
    if (p < end && is_digit(*p)) return nullptr;
  } else {
    for (; p < end && is_digit(*p); ++p)
      digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  std::size_t fraction = 0;
  if (p < end && *p == '.') {
    const char* const point = ++p;
    for (; p < end && is_digit(*p); ++p)
      digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    fraction = static_cast<std::size_t>(p - point);
    if (fraction == 0) return nullptr;
  }
  if (p < end && (*p == 'e' || *p == 'E')) return nullptr;
  if (!json_number::short_f32_value(digits, fraction, static_cast<std::size_t>(p - first), negative, out))
    return nullptr;
  return p;
}

// The end of the well-formed number starting at p, nullptr if it is not one.
inline const char* number_end(const char* p, const char* end) {
  if (p < end && *p == '-') ++p;
  if (p >= end) return nullptr;
  if (*p == '0') {
    ++p;
    if (p < end && is_digit(*p)) return nullptr;
  } else if (is_digit(*p)) {
    while (p < end && is_digit(*p))
      ++p;
  } else {
    return nullptr;
  }
  if (p < end && *p == '.') {
    ++p;
    if (p >= end || !is_digit(*p)) return nullptr;
    while (p < end && is_digit(*p))
      ++p;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (p >= end || !is_digit(*p)) return nullptr;
    while (p < end && is_digit(*p))
      ++p;
  }
  return p;
}

}  // namespace qv::json_scan
