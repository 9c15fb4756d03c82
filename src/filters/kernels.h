#pragma once

// AVX2 forms of the per-pixel filter loops, chosen at run time. Each does the same float
// operations in the same order as the portable loop it stands for, so their bytes are equal.
// Each handles whole groups of 8 pixels and returns how many pixels it did; the caller does
// the rest with its portable loop.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::kernels {

// True on processors with AVX2, unless turned off (tests compare both paths).
bool use_avx2();
void allow_avx2(bool allow);

using Matrix3 = float[3][3];

// Colour-vision simulation of `count` linear colours given as planes: each channel's
// round(4095 · clamp(row · (r, g, b), 0, 1)), the index into the table of encoded bytes.
std::size_t color_blind_indices_avx2(std::size_t count, const Matrix3& m, const float* r, const float* g,
                                     const float* b, std::uint16_t* const (&index)[3]);

// Detail map colours: t = 4 · min(1, max(0, value / norm)), the colour between the stops
// around t, each channel rounded; alpha is kept.
std::size_t colour_detail_avx2(std::uint8_t* rgba, const float* value, float norm, std::size_t count,
                               const std::uint8_t (&stops)[5][3]);

// Adjustment: channel c becomes round((((r·by_r + g·by_g) + b·by_b) + a·by_a) + add), clamped;
// alpha is kept (its row is the identity).
std::size_t adjust_avx2(std::uint8_t* rgba, std::size_t pixels, const float (&by_r)[4],
                        const float (&by_g)[4], const float (&by_b)[4], const float (&by_a)[4],
                        const float (&add)[4]);

// The value that std::nth_element would put at `rank` (< values.size()), by two counting
// passes over the float bit patterns instead of partitioning a copy: a quarter of the time.
// No NaN is expected; of two zeros either may be returned, as with nth_element.
float value_at_rank(const std::vector<float>& values, std::size_t rank);

}  // namespace qv::kernels
