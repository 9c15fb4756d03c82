// Three box passes in a row, the Gaussian of the study filters and squint.
#include "codec/transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "base/result.h"
#include "codec/numeric.h"

namespace qv {

std::vector<std::uint32_t> gaussian_boxes(float sigma) {
  constexpr int passes = 3;
  // Deviations beyond this blur any picture the budget admits to its mean anyway.
  const double s = std::clamp(static_cast<double>(sigma > 0.0f ? sigma : 0.0f), 0.0, 100000.0);
  const double ideal = std::sqrt(12.0 * s * s / passes + 1.0);
  auto lower = saturating_cast<std::uint32_t>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const std::uint32_t upper = lower + 2;
  const double l = lower;
  const double m_ideal = (12.0 * s * s - passes * l * l - 4.0 * passes * l - 3.0 * passes) / (-4.0 * l - 4.0);
  const auto m = round_to<int>(m_ideal);
  std::vector<std::uint32_t> boxes(passes);
  for (int i = 0; i < passes; ++i)
    boxes[static_cast<std::size_t>(i)] = i < m ? lower : upper;
  return boxes;
}

namespace {

// One box pass across rows and one down columns, edges clamped, of `Channels` interleaved
// values per pixel. Sums run along each line, so a pass costs the same for any radius. Rows are
// first copied with their edge pixels repeated, which keeps clamping out of the inner loop;
// columns keep one running sum per value of a row, which vectorises.
// The pass down columns: one running sum per value of a row, which vectorises.
template <class T, class Acc, class Store>
[[gnu::always_inline]] inline void box_columns(std::vector<T>& data, const std::vector<T>& tmp,
                                               std::size_t stride, std::uint32_t height, std::uint32_t radius,
                                               Store store) {
  const std::size_t r = radius;
  const auto last_y = static_cast<std::int64_t>(height) - 1;
  std::vector<Acc> sums(stride);
  auto row_at = [&](std::int64_t y) {
    return tmp.data() + std::clamp<std::int64_t>(y, 0, last_y) * static_cast<std::int64_t>(stride);
  };
  const auto ri = static_cast<std::int64_t>(r);
  for (std::int64_t k = -ri; k <= ri; ++k) {
    const T* row = row_at(k);
    for (std::size_t i = 0; i < stride; ++i)
      sums[i] += static_cast<Acc>(row[i]);
  }
  for (std::int64_t y = 0; y <= last_y; ++y) {
    T* out = data.data() + static_cast<std::size_t>(y) * stride;
    const T* add = row_at(y + ri + 1);
    const T* sub = row_at(y - ri);
    for (std::size_t i = 0; i < stride; ++i) {
      out[i] = store(sums[i]);
      sums[i] += static_cast<Acc>(add[i]) - static_cast<Acc>(sub[i]);
    }
  }
}

template <class T, class Acc, std::size_t Channels, class Store>
[[gnu::always_inline]] inline void box_pass(std::vector<T>& data, std::vector<T>& tmp, std::uint32_t width,
                                            std::uint32_t height, std::uint32_t radius, Store store) {
  constexpr std::size_t C = Channels;
  // Rows side by side, so that a plane of one channel still sums several lanes at a time:
  // each running sum is a chain of dependent adds.
  constexpr std::size_t Rows = C == 1 ? 4 : 1;
  constexpr std::size_t L = C * Rows;
  const std::size_t stride = static_cast<std::size_t>(width) * C;
  const std::size_t r = radius;
  const std::size_t span = width + 2 * r + 1;
  // The last group writes whole rows past the picture's; `tmp` has room for them.
  VERIFY(tmp.size() >= (height + Rows - 1) * stride);
  std::vector<T> padded(span * L);
  for (std::uint32_t y0 = 0; y0 < height; y0 += Rows) {
    const std::size_t rows = std::min<std::size_t>(Rows, height - y0);
    for (std::size_t j = 0; j < Rows; ++j) {
      const T* row = data.data() + (y0 + std::min(j, rows - 1)) * stride;
      for (std::size_t k = 0; k < span; ++k) {
        const std::size_t x = k < r ? 0 : std::min(k - r, static_cast<std::size_t>(width) - 1);
        for (std::size_t c = 0; c < C; ++c)
          padded[k * L + j * C + c] = row[x * C + c];
      }
    }
    // padded[k] holds source pixel k − r, so the window of x is padded[x .. x + 2r].
    Acc sum[L] = {};
    for (std::size_t k = 0; k <= 2 * r; ++k)
      for (std::size_t l = 0; l < L; ++l)
        sum[l] += static_cast<Acc>(padded[k * L + l]);
    const T* add = padded.data() + (2 * r + 1) * L;
    const T* sub = padded.data();
    T* out = tmp.data() + y0 * stride;
    for (std::size_t x = 0; x < width; ++x, add += L, sub += L) {
      for (std::size_t j = 0; j < Rows; ++j)
        for (std::size_t c = 0; c < C; ++c)
          out[j * stride + x * C + c] = store(sum[j * C + c]);
      for (std::size_t l = 0; l < L; ++l)
        sum[l] += static_cast<Acc>(add[l]) - static_cast<Acc>(sub[l]);
    }
  }
  box_columns<T, Acc>(data, tmp, stride, height, radius, store);
}

// The mean of a box of odd width up to this many bytes, as a float product rounded by adding a
// half, is the nearest integer to sum / box, exactly what the fixed-point reciprocal below
// gives (checked for every sum of every such box): an odd box never meets a half.
constexpr std::uint32_t kFloatMeanBox = 4095;

inline std::uint8_t float_mean(std::uint32_t sum, float inverse) {
  return static_cast<std::uint8_t>(
      static_cast<std::int32_t>(static_cast<float>(static_cast<std::int32_t>(sum)) * inverse + 0.5f));
}

#if defined(__SSE2__)
// The pass across rows of RGBA bytes, a pixel's four sums as one vector, edges clamped. SSE2 is
// part of x86-64; left to itself the compiler moves each lane through a general register.
[[gnu::always_inline]] inline void box_rows_rgba(const std::uint8_t* data, std::uint8_t* tmp,
                                                 std::uint32_t width, std::uint32_t height,
                                                 std::uint32_t radius, float inverse) {
  const __m128i zero = _mm_setzero_si128();
  const __m128 scale = _mm_set1_ps(inverse), half = _mm_set1_ps(0.5f);
  const auto last = static_cast<std::int64_t>(width) - 1;
  const auto r = static_cast<std::int64_t>(radius);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = data + static_cast<std::size_t>(y) * width * 4;
    std::uint8_t* out = tmp + static_cast<std::size_t>(y) * width * 4;
    auto at = [row, last, zero](std::int64_t x) {
      std::int32_t word;
      std::memcpy(&word, row + std::clamp<std::int64_t>(x, 0, last) * 4, sizeof word);
      return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
    };
    __m128i sum = zero;
    for (std::int64_t k = -r; k <= r; ++k)
      sum = _mm_add_epi32(sum, at(k));
    for (std::int64_t x = 0; x <= last; ++x) {
      const __m128i mean = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(sum), scale), half));
      const __m128i words = _mm_packs_epi32(mean, mean);
      const std::int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
      std::memcpy(out + x * 4, &bytes, sizeof bytes);
      sum = _mm_add_epi32(sum, _mm_sub_epi32(at(x + r + 1), at(x - r)));
    }
  }
}
constexpr bool kRowsInVectors = true;
#else
inline void box_rows_rgba(const std::uint8_t*, std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t,
                          float) {}
constexpr bool kRowsInVectors = false;
#endif

// Bytes: the mean by a 32-bit fixed-point reciprocal, without float conversions; its error
// stays far below half a unit for any box the deviation cap allows.
QV_PIXEL_LOOP void box_pass_rgba(std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& tmp,
                                 std::uint32_t width, std::uint32_t height, std::uint32_t box) {
  const std::uint32_t radius = (box - 1) / 2;
  if (kRowsInVectors && box % 2 == 1 && box <= kFloatMeanBox) {
    const float inverse = 1.0f / static_cast<float>(box);
    box_rows_rgba(data.data(), tmp.data(), width, height, radius, inverse);
    box_columns<std::uint8_t, std::uint32_t>(
        data, tmp, static_cast<std::size_t>(width) * 4, height, radius,
        [inverse](std::uint32_t sum) { return float_mean(sum, inverse); });
    return;
  }
  const std::uint64_t reciprocal = ((std::uint64_t{1} << 32) + box / 2) / box;
  box_pass<std::uint8_t, std::uint32_t, 4>(data, tmp, width, height, radius, [reciprocal](std::uint32_t sum) {
    return static_cast<std::uint8_t>((sum * reciprocal + (std::uint64_t{1} << 31)) >> 32);
  });
}

// Floats sum in floats: the running sums add and drop values of 0..1 over at most a few
// thousand steps, far within what a map for the eye needs.
#if defined(__SSE2__)
// The pass across rows of a float plane, four rows as the four lanes of one vector, as in
// box_pass, with the rows turned into lanes and back four by four pixels by vector shuffles.
[[gnu::always_inline]] inline void box_rows_plane(const float* data, float* tmp, std::uint32_t width,
                                                  std::uint32_t height, std::uint32_t radius, float inverse) {
  const std::size_t w = width, r = radius, span = w + 2 * r + 1;
  std::vector<float> lanes(span * 4), means(w * 4);
  float* in = lanes.data();
  float* mean = means.data();
  const __m128 scale = _mm_set1_ps(inverse);
  for (std::uint32_t y0 = 0; y0 < height; y0 += 4) {
    const std::size_t rows = std::min<std::size_t>(4, height - y0);
    const float* row[4];
    for (std::size_t j = 0; j < 4; ++j)
      row[j] = data + (y0 + std::min(j, rows - 1)) * w;
    auto column = [&row](std::size_t x) { return _mm_set_ps(row[3][x], row[2][x], row[1][x], row[0][x]); };
    // in[k] holds source pixel k − r of the four rows, edges repeated.
    const __m128 first = column(0), last = column(w - 1);
    for (std::size_t k = 0; k < r; ++k) {
      _mm_storeu_ps(in + k * 4, first);
      _mm_storeu_ps(in + (w + r + k) * 4, last);
    }
    _mm_storeu_ps(in + (w + 2 * r) * 4, last);
    std::size_t x = 0;
    for (; x + 4 <= w; x += 4) {
      __m128 a = _mm_loadu_ps(row[0] + x), b = _mm_loadu_ps(row[1] + x);
      __m128 c = _mm_loadu_ps(row[2] + x), d = _mm_loadu_ps(row[3] + x);
      _MM_TRANSPOSE4_PS(a, b, c, d);
      float* at = in + (x + r) * 4;
      _mm_storeu_ps(at, a);
      _mm_storeu_ps(at + 4, b);
      _mm_storeu_ps(at + 8, c);
      _mm_storeu_ps(at + 12, d);
    }
    for (; x < w; ++x)
      _mm_storeu_ps(in + (x + r) * 4, column(x));
    __m128 sum = _mm_setzero_ps();
    for (std::size_t k = 0; k <= 2 * r; ++k)
      sum = _mm_add_ps(sum, _mm_loadu_ps(in + k * 4));
    const float* add = in + (2 * r + 1) * 4;
    for (x = 0; x < w; ++x) {
      _mm_storeu_ps(mean + x * 4, _mm_mul_ps(sum, scale));
      sum = _mm_add_ps(sum, _mm_sub_ps(_mm_loadu_ps(add + x * 4), _mm_loadu_ps(in + x * 4)));
    }
    // Back to rows; a last group of fewer rows writes past the picture's, where tmp has room.
    float* out = tmp + static_cast<std::size_t>(y0) * w;
    for (x = 0; x + 4 <= w; x += 4) {
      __m128 a = _mm_loadu_ps(mean + x * 4), b = _mm_loadu_ps(mean + x * 4 + 4);
      __m128 c = _mm_loadu_ps(mean + x * 4 + 8), d = _mm_loadu_ps(mean + x * 4 + 12);
      _MM_TRANSPOSE4_PS(a, b, c, d);
      _mm_storeu_ps(out + x, a);
      _mm_storeu_ps(out + w + x, b);
      _mm_storeu_ps(out + 2 * w + x, c);
      _mm_storeu_ps(out + 3 * w + x, d);
    }
    for (; x < w; ++x)
      for (std::size_t j = 0; j < 4; ++j)
        out[j * w + x] = mean[x * 4 + j];
  }
}
#endif

QV_PIXEL_LOOP void box_pass_plane(std::vector<float>& data, std::vector<float>& tmp, std::uint32_t width,
                                  std::uint32_t height, std::uint32_t box) {
  const float inverse = 1.0f / static_cast<float>(box);
  const auto store = [inverse](float sum) { return sum * inverse; };
#if defined(__SSE2__)
  VERIFY(tmp.size() >= (height + 3) * static_cast<std::size_t>(width));
  box_rows_plane(data.data(), tmp.data(), width, height, (box - 1) / 2, inverse);
  box_columns<float, float>(data, tmp, width, height, (box - 1) / 2, store);
#else
  box_pass<float, float, 1>(data, tmp, width, height, (box - 1) / 2, store);
#endif
}

}  // namespace

Picture blur(Picture picture, float sigma) {
  VERIFY(picture.well_formed());
  if (!(sigma > 0.0f) || picture.empty()) return picture;
  std::vector<std::uint8_t> tmp(picture.rgba.size() +
                                3 * static_cast<std::size_t>(picture.width) * 4);  // see box_pass
  for (std::uint32_t box : gaussian_boxes(sigma))
    if (box > 1) box_pass_rgba(picture.rgba, tmp, picture.width, picture.height, box);
  return picture;
}

void blur_plane(std::vector<float>& plane, std::uint32_t width, std::uint32_t height, float sigma) {
  VERIFY(plane.size() == static_cast<std::size_t>(width) * height);
  if (!(sigma > 0.0f) || plane.empty()) return;
  std::vector<float> tmp(plane.size() + 3 * static_cast<std::size_t>(width));  // see box_pass
  for (std::uint32_t box : gaussian_boxes(sigma))
    if (box > 1) box_pass_plane(plane, tmp, width, height, box);
}

}  // namespace qv
