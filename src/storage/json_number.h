#pragma once

// Numbers of the JSON codec: how floats are written, read from their digits and shown in
// messages. Shared by the reader, the writer and the codecs; not part of the codec's API.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace qv::json_number {

constexpr std::size_t kMaxF32Chars = 24;  // "-1.2345678e-38" and the like

// Writes the shortest round-trip form of a finite float at `o`; gives the end.
char* write_f32(char* o, float v);

// How a found float is shown in messages.
std::string describe_f64(double v);

// Where a number's digits lie against a float type's range.
enum class Range { Fits, TooLarge, TooSmall };

// A well-formed JSON number token, correctly rounded to the nearest value of the type.
// TooLarge gives an infinity and TooSmall a zero, both with the token's sign.
Range parse_f64(std::string_view token, double& out);
Range parse_f32(std::string_view token, float& out);
// The common short forms of a float ("320", "-0.125"), exactly as parse_f32 reads them;
// false for any other token.
bool short_f32(std::string_view token, float& out);
// Without an exponent, up to 19 digits fit 64 bits, whose conversion to a float rounds
// once; with at most 24 bits of digits and a power of ten a float holds exactly, one
// division rounds once as well.
inline constexpr float kF32Powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// The rule of short_f32 on a token already taken apart: `digits` of all its digits (without
// point and sign), `fraction` of them after the point, `length` the token's bytes without
// the sign. Inline: the readers take most floats this way.
inline bool short_f32_value(std::uint64_t digits, std::size_t fraction, std::size_t length, bool negative,
                            float& out) {
  // The same rule as short_f32's for a well-formed token, whose point has digits after it.
  if (length > 20) return false;
  float v = 0.0f;
  if (fraction == 0) {
    if (length > 19) return false;
    v = static_cast<float>(digits);
  } else {
    if (digits > (1u << 24) || fraction >= std::size(kF32Powers)) return false;
    v = static_cast<float>(digits) / kF32Powers[fraction];
  }
  out = negative ? -v : v;
  return true;
}

}  // namespace qv::json_number
