/*
 * Does the filters' per-pixel arithmetic eight pixels at a time, and finds the value at a given
 * rank in a list of floats. A caller asks use_avx2 first, then hands a kernel its arrays; the
 * kernel works in place or into planes and returns how far it got, and the caller's own loop goes
 * on from there. The kernels share round_lanes, so all of them round alike. Builds for other
 * processors or compilers get the same names, with kernels that do no pixels. The one piece of
 * shared state is the switch that use_avx2 reads.
 */
#include "filters/kernels.h"

#include <atomic>
#include <bit>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Stays undefined on other builds; the #if further down then reads it as 0 and takes the empty
// forms.
#define QV_HAVE_AVX2_KERNELS 1
#endif

namespace qv::kernels {

namespace {
// Relaxed order is enough for this switch, since no other data is handed over through it.
std::atomic<bool> allowed{true};
}  // namespace

// Takes effect at the next use_avx2 call; a kernel already running goes on to its end.
void allow_avx2(bool allow) {
  allowed.store(allow, std::memory_order_relaxed);
}

namespace {

// Float bits turned so that unsigned order is the floats' order: negatives reversed below
// the positives.
inline std::uint32_t ordered_key(float value) {
  // 1.0f is 0x3f800000 and becomes 0xbf800000; −1.0f is 0xbf800000 and becomes 0x407fffff; −2.0f
  // becomes 0x3fffffff. So −2 < −1 < 1 holds for the keys as well.
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// The inverse of ordered_key. There a set top bit means the float was not negative, so that bit is
// cleared; otherwise all the bits are turned back.
inline float from_ordered_key(std::uint32_t key) {
  return std::bit_cast<float>((key & 0x80000000u) != 0 ? key & 0x7fffffffu : ~key);
}

}  // namespace

// The bound on `rank` is what ends both scans: the counts add up to more than `rank` before the
// table runs out.
float value_at_rank(const std::vector<float>& values, std::size_t rank) {
  // The high half of the key first, then the low half among the values of that high half.
  std::vector<std::uint32_t> counts(1u << 16);
  for (float v : values)
    ++counts[ordered_key(v) >> 16];
  // With {3, 1, 2} and rank 1 the high halves are 0xc040, 0xbf80 and 0xc000. The scan passes
  // 0xbf80 with `below` at 1, then stops at 0xc000, because 1 + 1 is more than the rank.
  std::uint32_t high = 0;
  std::size_t below = 0;
  while (below + counts[high] <= rank)
    below += counts[high++];
  // The table serves both passes, so the counts of the high halves have to go before the low
  // halves are counted.
  std::fill(counts.begin(), counts.end(), 0u);
  for (float v : values) {
    const std::uint32_t key = ordered_key(v);
    if ((key >> 16) == high) ++counts[key & 0xffffu];
  }
  // `below` is carried on, not reset: it already holds the number of values with a smaller high
  // half, and `rank` counts from the start of the whole list.
  std::uint32_t low = 0;
  while (below + counts[low] <= rank)
    below += counts[low++];
  return from_ordered_key(high << 16 | low);
}

#if QV_HAVE_AVX2_KERNELS

// The processor is asked once, the switch on each call, so that allow_avx2 can still change the
// answer later.
bool use_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && allowed.load(std::memory_order_relaxed);
}

namespace {

// Lets the marked functions use AVX2 while the rest of the file keeps the build's own target. They
// may run only where use_avx2 has returned true; the helpers carry the mark too because they use
// the same instructions.
#define QV_AVX2 __attribute__((target("avx2")))

// round_clamped of numeric.h on eight lanes: clamped to 0..top, then halves up.
QV_AVX2 inline __m256i round_lanes(__m256 v, __m256 top) {
  // The order of the operands matters: max returns its second one when either is NaN, so a NaN
  // lane becomes 0.
  v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), top);
  // Nothing is negative by now, so cutting off the fraction is rounding down. 2.5 gives 2 with
  // fraction 0.5, and taking away the mask's −1 makes 3. Adding 0.5 before the cut would differ:
  // the float just below 0.5 would already reach 1.
  const __m256i whole = _mm256_cvttps_epi32(v);
  const __m256 frac = _mm256_sub_ps(v, _mm256_cvtepi32_ps(whole));
  const __m256i up = _mm256_castps_si256(_mm256_cmp_ps(frac, _mm256_set1_ps(0.5f), _CMP_GE_OQ));
  return _mm256_sub_epi32(whole, up);  // the mask is −1 where it rounds up
}

struct Channels {
  __m256i r, g, b;
};

// Red is the lowest byte of each lane, as the bytes lie r, g, b, a in memory on this little-endian
// platform.
QV_AVX2 inline Channels split(__m256i px) {
  const __m256i byte = _mm256_set1_epi32(0xff);
  return {_mm256_and_si256(px, byte), _mm256_and_si256(_mm256_srli_epi32(px, 8), byte),
          _mm256_and_si256(_mm256_srli_epi32(px, 16), byte)};
}

// Leaves alpha in its top byte, so the new channels can be joined to it with a plain OR.
QV_AVX2 inline __m256i alpha_of(__m256i px) {
  return _mm256_and_si256(px, _mm256_set1_epi32(static_cast<int>(0xff000000u)));
}

QV_AVX2 inline __m256i load8(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

QV_AVX2 inline void store8(std::uint8_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

}  // namespace

QV_AVX2 std::size_t color_blind_indices_avx2(std::size_t count, const Matrix3& m, const float* r,
                                             const float* g, const float* b,
                                             std::uint16_t* const (&index)[3]) {
  const __m256 one = _mm256_set1_ps(1.0f), top = _mm256_set1_ps(4095.0f);
  std::size_t j = 0;
  // Stops before a group that would run past the end; up to 7 pixels are left to the caller.
  for (; j + 8 <= count; j += 8) {
    const __m256 vr = _mm256_loadu_ps(r + j), vg = _mm256_loadu_ps(g + j), vb = _mm256_loadu_ps(b + j);
    for (int ch = 0; ch < 3; ++ch) {
      // Multiply and add stay separate steps. A fused one rounds once instead of twice, and the
      // result could then differ from the portable loop's.
      __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(m[ch][0]), vr),
                               _mm256_mul_ps(_mm256_set1_ps(m[ch][1]), vg));
      v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_set1_ps(m[ch][2]), vb));
      v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), one);
      const __m256i lanes = round_lanes(_mm256_mul_ps(top, v), top);
      // Eight words into eight halves: the values fit in 12 bits, so the signed pack is exact.
      const __m256i packed = _mm256_packs_epi32(lanes, lanes);
      // The pack works within each 128-bit half, so lanes 0–3 end up in quarter 0 and lanes 4–7 in
      // quarter 2. 0x08 brings those two quarters together in the low half.
      const __m128i halves = _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(index[ch] + j), halves);
    }
  }
  return j;
}

QV_AVX2 std::size_t colour_detail_avx2(std::uint8_t* rgba, const float* value, float norm, std::size_t count,
                                       const std::uint8_t (&stops)[5][3]) {
  // Each channel's stops as a table of eight lanes (the last three unused), so that the stop
  // of every lane is one permute.
  __m256 table[3];
  for (int c = 0; c < 3; ++c) {
    float lanes[8] = {};
    for (int s = 0; s < 5; ++s)
      lanes[s] = stops[s][c];
    table[c] = _mm256_loadu_ps(lanes);
  }
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), four = _mm256_set1_ps(4.0f);
  const __m256 top = _mm256_set1_ps(255.0f), divisor = _mm256_set1_ps(norm);
  const __m256i three = _mm256_set1_epi32(3), step = _mm256_set1_epi32(1), byte = _mm256_set1_epi32(0xff);
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256 v = _mm256_div_ps(_mm256_loadu_ps(value + i), divisor);
    const __m256 t = _mm256_mul_ps(_mm256_min_ps(one, _mm256_max_ps(zero, v)), four);
    // The cap keeps `next` within the five stops. A ratio of 0.6 gives t = 2.4, stop 2 and f =
    // 0.4; a ratio of 1 gives t = 4, stop 3 and f = 1, which is exactly the last colour.
    const __m256i stop = _mm256_min_epi32(_mm256_cvttps_epi32(t), three);
    const __m256 f = _mm256_sub_ps(t, _mm256_cvtepi32_ps(stop));
    const __m256i next = _mm256_add_epi32(stop, step);
    std::uint8_t* p = rgba + i * 4;
    __m256i out = alpha_of(load8(p));
    for (int c = 0; c < 3; ++c) {
      const __m256 a = _mm256_permutevar8x32_ps(table[c], stop);
      const __m256 b = _mm256_permutevar8x32_ps(table[c], next);
      const __m256 mixed = _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), f));
      out = _mm256_or_si256(out, _mm256_slli_epi32(_mm256_and_si256(round_lanes(mixed, top), byte), 8 * c));
    }
    store8(p, out);
  }
  return i;
}

QV_AVX2 std::size_t adjust_avx2(std::uint8_t* rgba, std::size_t pixels, const float (&by_r)[4],
                                const float (&by_g)[4], const float (&by_b)[4], const float (&by_a)[4],
                                const float (&add)[4]) {
  const __m256 top = _mm256_set1_ps(255.0f);
  const __m256i byte = _mm256_set1_epi32(0xff);
  std::size_t i = 0;
  for (; i + 8 <= pixels; i += 8) {
    std::uint8_t* p = rgba + i * 4;
    const __m256i px = load8(p);
    const Channels c = split(px);
    const __m256 r = _mm256_cvtepi32_ps(c.r), g = _mm256_cvtepi32_ps(c.g), b = _mm256_cvtepi32_ps(c.b);
    const __m256 a = _mm256_cvtepi32_ps(_mm256_srli_epi32(px, 24));
    __m256i out = alpha_of(px);
    for (int ch = 0; ch < 3; ++ch) {
      // The sums run in the fixed order r, g, b, a, then `add`. Float addition depends on its
      // order, so regrouping them could change a byte.
      __m256 v = _mm256_mul_ps(_mm256_set1_ps(by_r[ch]), r);
      v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_set1_ps(by_g[ch]), g));
      v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_set1_ps(by_b[ch]), b));
      v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_set1_ps(by_a[ch]), a));
      v = _mm256_add_ps(v, _mm256_set1_ps(add[ch]));
      out = _mm256_or_si256(out, _mm256_slli_epi32(_mm256_and_si256(round_lanes(v, top), byte), 8 * ch));
    }
    store8(p, out);
  }
  return i;
}

#else

// With this answer a caller stays on its portable loop. The kernels below return 0, which means
// the same to one that calls them anyway: all pixels are still to do.
bool use_avx2() {
  return false;
}
std::size_t color_blind_indices_avx2(std::size_t, const Matrix3&, const float*, const float*, const float*,
                                     std::uint16_t* const (&)[3]) {
  return 0;
}
std::size_t colour_detail_avx2(std::uint8_t*, const float*, float, std::size_t,
                               const std::uint8_t (&)[5][3]) {
  return 0;
}
std::size_t adjust_avx2(std::uint8_t*, std::size_t, const float (&)[4], const float (&)[4],
                        const float (&)[4], const float (&)[4], const float (&)[4]) {
  return 0;
}

#endif

}  // namespace qv::kernels
