#include "codec/transform.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "base/result.h"
#include "codec/numeric.h"

namespace qv {

PictureSize fit_size(PictureSize size, PictureSize box) {
  if (size.width == 0 || size.height == 0 || box.width == 0 || box.height == 0) return size;
  const double ratio =
      std::min(static_cast<double>(box.width) / size.width, static_cast<double>(box.height) / size.height);
  auto side = [ratio](std::uint32_t v) {
    return std::max<std::uint32_t>(1, round_to<std::uint32_t>(static_cast<double>(v) * ratio));
  };
  return {side(size.width), side(size.height)};
}

void gray_in_place(Picture& picture) {
  std::uint8_t* p = picture.rgba.data();
  const std::size_t n = picture.rgba.size();
  for (std::size_t i = 0; i < n; i += 4) {
    const std::uint32_t l = (2126u * p[i] + 7152u * p[i + 1] + 722u * p[i + 2]) / 10000u;
    p[i] = p[i + 1] = p[i + 2] = static_cast<std::uint8_t>(l);
  }
}

Picture gray(Picture picture) {
  gray_in_place(picture);
  return picture;
}

namespace {

// Source positions of bilinear interpolation with pixel centres aligned and edges clamped.
struct LinearTap {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  float weight = 0.0f;  // of `second`
};

std::vector<LinearTap> linear_taps(std::uint32_t source, std::uint32_t target) {
  std::vector<LinearTap> taps(target);
  const double step = static_cast<double>(source) / target;
  const auto last = static_cast<std::int64_t>(source) - 1;
  for (std::uint32_t i = 0; i < target; ++i) {
    const double centre = (i + 0.5) * step - 0.5;
    const double base = std::floor(centre);
    const auto index = static_cast<std::int64_t>(base);
    taps[i].first = static_cast<std::uint32_t>(std::clamp<std::int64_t>(index, 0, last));
    taps[i].second = static_cast<std::uint32_t>(std::clamp<std::int64_t>(index + 1, 0, last));
    taps[i].weight = static_cast<float>(centre - base);
  }
  return taps;
}

// A blend of two values in 0..255 stays there up to rounding, so adding a half and truncating
// is the rounding rule here, without clamps.
QV_PIXEL_LOOP void blend_row(std::uint8_t* dst, const float* a, const float* d, float w, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    dst[i] = static_cast<std::uint8_t>(static_cast<std::int32_t>(a[i] + d[i] * w + 0.5f));
}

// Two source rows at a time into the sums, or over them for the first pair, so the sums pass
// through the cache half as often. The sums are of integers below 2^24, exact in any order.
QV_PIXEL_LOOP void add_weighted_rows(float* acc, bool first, const std::uint8_t* a, float wa,
                                     const std::uint8_t* b, float wb, std::size_t n) {
  if (first) {
    for (std::size_t i = 0; i < n; ++i)
      acc[i] = wa * static_cast<float>(a[i]) + wb * static_cast<float>(b[i]);
  } else {
    for (std::size_t i = 0; i < n; ++i)
      acc[i] += wa * static_cast<float>(a[i]) + wb * static_cast<float>(b[i]);
  }
}

// One source row across to the target width, from the row already in floats: whole pixels
// are loaded as four lanes.
QV_PIXEL_LOOP void interpolate_row(float* dst, const float* src, const LinearTap* xs, std::uint32_t width) {
  // A pixel as one vector of four lanes: left to itself, the compiler does this lane by lane.
  using Pixel = float __attribute__((vector_size(16)));
  for (std::uint32_t x = 0; x < width; ++x) {
    Pixel a, b;
    std::memcpy(&a, src + static_cast<std::size_t>(xs[x].first) * 4, sizeof a);
    std::memcpy(&b, src + static_cast<std::size_t>(xs[x].second) * 4, sizeof b);
    const Pixel mixed = a + (b - a) * xs[x].weight;
    std::memcpy(dst + static_cast<std::size_t>(x) * 4, &mixed, sizeof mixed);
  }
}

QV_PIXEL_LOOP void bytes_to_floats(float* dst, const std::uint8_t* src, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    dst[i] = static_cast<float>(src[i]);
}

// Bilinear enlargement: each source row is interpolated across once into floats; output rows
// between the same two source rows share their difference and cost one multiply-add per value.
// Several times faster than stb's general float pipeline, with the same result (both are the
// triangle filter on enlargement) up to one unit of rounding.
Picture enlarge_bilinear(const Picture& source, std::uint32_t width, std::uint32_t height,
                         std::vector<std::uint8_t> storage) {
  Picture out{width, height, std::move(storage)};
  out.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  const auto xs = linear_taps(source.width, width);
  const auto ys = linear_taps(source.height, height);
  const std::size_t row_values = static_cast<std::size_t>(width) * 4;
  std::vector<float> upper(row_values), lower(row_values), step(row_values);
  std::vector<float> source_row(static_cast<std::size_t>(source.width) * 4);
  auto across = [&](std::uint32_t row, std::vector<float>& into) {
    bytes_to_floats(source_row.data(), source.rgba.data() + static_cast<std::size_t>(row) * source_row.size(),
                    source_row.size());
    interpolate_row(into.data(), source_row.data(), xs.data(), width);
  };
  std::int64_t have_upper = -1, have_lower = -1;
  for (std::uint32_t y = 0; y < height; ++y) {
    const LinearTap tap = ys[y];
    if (have_upper != tap.first || have_lower != tap.second) {
      if (have_lower == tap.first) {
        std::swap(upper, lower);
        have_upper = have_lower;
      } else if (have_upper != tap.first) {
        across(tap.first, upper);
        have_upper = tap.first;
      }
      if (tap.second == tap.first) {
        lower = upper;
      } else {
        across(tap.second, lower);
      }
      have_lower = tap.second;
      for (std::size_t i = 0; i < row_values; ++i)
        step[i] = lower[i] - upper[i];
    }
    blend_row(out.rgba.data() + static_cast<std::size_t>(y) * row_values, upper.data(), step.data(),
              tap.weight, row_values);
  }
  return out;
}

// Area-averaging weights in fixed point: each target index covers [i·s/t, (i+1)·s/t) of the
// source, and the overlaps, in units of 1/4096, sum to exactly 4096 per target index.
constexpr std::uint32_t kWeightOne = 4096;

struct AreaTaps {
  std::vector<std::uint32_t> first;   // per target index
  std::vector<std::uint32_t> offset;  // per target index, into weights; one extra at the end
  std::vector<std::uint32_t> weights;
};

AreaTaps area_taps(std::uint32_t source, std::uint32_t target) {
  AreaTaps taps;
  taps.first.resize(target);
  taps.offset.resize(target + 1);
  const std::uint64_t s = source, t = target;
  for (std::uint64_t i = 0; i < t; ++i) {
    // In units of 1/t source pixels.
    const std::uint64_t lo = i * s, hi = (i + 1) * s;
    const std::uint64_t begin = lo / t, end = std::min<std::uint64_t>((hi + t - 1) / t, s);
    taps.first[i] = static_cast<std::uint32_t>(begin);
    taps.offset[i] = static_cast<std::uint32_t>(taps.weights.size());
    std::uint32_t total = 0;
    std::size_t largest = taps.weights.size();
    for (std::uint64_t j = begin; j < end; ++j) {
      const std::uint64_t overlap = std::min(hi, (j + 1) * t) - std::max(lo, j * t);
      const auto w = static_cast<std::uint32_t>((overlap * kWeightOne * 2 + s) / (2 * s));
      if (taps.weights.size() == largest || w > taps.weights[largest]) largest = taps.weights.size();
      taps.weights.push_back(w);
      total += w;
    }
    // Rounding leaves the sum a little off; the largest share takes the difference.
    taps.weights[largest] += kWeightOne - total;
  }
  taps.offset[target] = static_cast<std::uint32_t>(taps.weights.size());
  return taps;
}

// The column taps with one count for every target pixel, short windows padded with zero
// weights: a tap loop whose length changes from pixel to pixel mispredicts on most pixels.
struct ColumnTaps {
  std::uint32_t count = 0;
  std::vector<std::uint32_t> first;  // per target pixel; first + count stays inside the source
  std::vector<float> weights;        // count per target pixel
};

ColumnTaps column_taps(const AreaTaps& taps, std::uint32_t source) {
  ColumnTaps out;
  const auto target = static_cast<std::uint32_t>(taps.first.size());
  for (std::uint32_t x = 0; x < target; ++x)
    out.count = std::max(out.count, taps.offset[x + 1] - taps.offset[x]);
  out.first.resize(target);
  out.weights.assign(static_cast<std::size_t>(target) * out.count, 0.0f);
  for (std::uint32_t x = 0; x < target; ++x) {
    const std::uint32_t first = std::min(taps.first[x], source - out.count);
    out.first[x] = first;
    float* w = out.weights.data() + static_cast<std::size_t>(x) * out.count + (taps.first[x] - first);
    for (std::uint32_t k = taps.offset[x]; k < taps.offset[x + 1]; ++k)
      *w++ = static_cast<float>(taps.weights[k]);
  }
  return out;
}

// Columns of the row sums, into floats first so that the rounding runs as one vector loop.
QV_PIXEL_LOOP void weighted_columns(std::uint8_t* dst, float* sums, const float* acc, const ColumnTaps& xs,
                                    std::uint32_t width, float scale) {
  // A pixel's four channels as one vector: left to itself, the compiler vectorises across the
  // taps instead and spends its time shuffling.
  using Pixel = float __attribute__((vector_size(16)));
  const std::uint32_t count = xs.count;
  const auto columns = [&](auto taps) {
    for (std::uint32_t x = 0; x < width; ++x) {
      Pixel sum = {0.0f, 0.0f, 0.0f, 0.0f};
      const float* col = acc + static_cast<std::size_t>(xs.first[x]) * 4;
      const float* w = xs.weights.data() + static_cast<std::size_t>(x) * count;
      for (std::uint32_t k = 0; k < taps(); ++k, col += 4) {
        Pixel value;
        std::memcpy(&value, col, sizeof value);
        sum += w[k] * value;
      }
      std::memcpy(sums + static_cast<std::size_t>(x) * 4, &sum, sizeof sum);
    }
  };
  // Four taps is the reduction by four of the detail and squint maps: unrolled, the same sums.
  if (count == 4)
    columns([] { return std::uint32_t{4}; });
  else
    columns([count] { return count; });
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * 4; ++i)
    dst[i] = round_to_byte(sums[i] * scale);
}

// Catmull-Rom taps for every target index, in the column taps' form: windows inside the
// source, the weights of samples past an edge added to the edge pixel, each set summing to 1.

double catmull_rom(double x) {
  x = std::abs(x);
  if (x < 1.0) return 1.0 - x * x * (2.5 - 1.5 * x);
  if (x < 2.0) return 2.0 - x * (4.0 - x * (2.5 - 0.5 * x));
  return 0.0;
}

ColumnTaps cubic_taps(std::uint32_t source, std::uint32_t target) {
  ColumnTaps taps;
  const double scale = static_cast<double>(target) / source;
  // Shrinking widens the kernel to the target's pixel footprint.
  const double stretch = std::min(scale, 1.0);
  const double radius = 2.0 / stretch;
  const auto reach = static_cast<std::int64_t>(std::ceil(radius)) * 2 + 1;
  taps.count = static_cast<std::uint32_t>(std::min<std::int64_t>(reach, source));
  taps.first.resize(target);
  taps.weights.assign(static_cast<std::size_t>(target) * taps.count, 0.0f);
  const auto last = static_cast<std::int64_t>(source) - 1;
  std::vector<double> w(taps.count);
  for (std::uint32_t i = 0; i < target; ++i) {
    const double centre = (i + 0.5) / scale;
    const auto lo = static_cast<std::int64_t>(std::floor(centre - radius));
    const auto hi = static_cast<std::int64_t>(std::ceil(centre + radius));
    const std::int64_t first = std::clamp<std::int64_t>(lo, 0, source - taps.count);
    std::fill(w.begin(), w.end(), 0.0);
    double total = 0.0;
    for (std::int64_t j = lo; j <= hi; ++j) {
      const double weight = catmull_rom((j + 0.5 - centre) * stretch);
      if (weight == 0.0) continue;
      const std::int64_t at = std::clamp<std::int64_t>(j, 0, last) - first;
      w[static_cast<std::size_t>(std::clamp<std::int64_t>(at, 0, taps.count - 1))] += weight;
      total += weight;
    }
    taps.first[i] = static_cast<std::uint32_t>(first);
    float* out = taps.weights.data() + static_cast<std::size_t>(i) * taps.count;
    for (std::uint32_t k = 0; k < taps.count; ++k)
      out[k] = static_cast<float>(total != 0.0 ? w[k] / total : (k == 0 ? 1.0 : 0.0));
  }
  return taps;
}

// The triangle filter when shrinking: each target pixel weighs the source pixels under a tent
// as wide as two target pixels, edges clamped, the weights of a pixel summing to 1.
ColumnTaps tent_taps(std::uint32_t source, std::uint32_t target) {
  const double radius = static_cast<double>(source) / target;
  struct Window {
    std::int64_t lo, hi;
  };
  std::vector<Window> windows(target);
  auto tap = [&](std::uint32_t i, std::int64_t n) {
    const double centre = (i + 0.5) * radius;
    return 1.0 - std::abs(static_cast<double>(n) + 0.5 - centre) / radius;
  };
  ColumnTaps taps;
  for (std::uint32_t i = 0; i < target; ++i) {
    const double centre = (i + 0.5) * radius;
    const auto lo = static_cast<std::int64_t>(std::floor(centre - radius - 0.5));
    const auto hi = static_cast<std::int64_t>(std::ceil(centre + radius));
    const std::int64_t last = static_cast<std::int64_t>(source) - 1;
    windows[i] = {std::clamp<std::int64_t>(lo, 0, last), std::clamp<std::int64_t>(hi, 0, last)};
    taps.count = std::max(taps.count, static_cast<std::uint32_t>(windows[i].hi - windows[i].lo + 1));
  }
  taps.first.resize(target);
  taps.weights.assign(static_cast<std::size_t>(target) * taps.count, 0.0f);
  for (std::uint32_t i = 0; i < target; ++i) {
    const double centre = (i + 0.5) * radius;
    const auto first = std::min<std::int64_t>(windows[i].lo, static_cast<std::int64_t>(source - taps.count));
    taps.first[i] = static_cast<std::uint32_t>(first);
    std::vector<double> w(taps.count, 0.0);
    double total = 0.0;
    const auto lo = static_cast<std::int64_t>(std::floor(centre - radius - 0.5));
    const auto hi = static_cast<std::int64_t>(std::ceil(centre + radius));
    for (std::int64_t n = lo; n <= hi; ++n) {
      const double weight = tap(i, n);
      if (weight <= 0.0) continue;
      const std::int64_t at = std::clamp<std::int64_t>(n, 0, static_cast<std::int64_t>(source) - 1);
      w[static_cast<std::size_t>(at - first)] += weight;
      total += weight;
    }
    for (std::uint32_t k = 0; k < taps.count; ++k)
      taps.weights[static_cast<std::size_t>(i) * taps.count + k] = static_cast<float>(w[k] / total);
  }
  return taps;
}

QV_PIXEL_LOOP void add_weighted_row(float* acc, bool first, const std::uint8_t* row, float w, std::size_t n) {
  if (first) {
    for (std::size_t i = 0; i < n; ++i)
      acc[i] = w * static_cast<float>(row[i]);
  } else {
    for (std::size_t i = 0; i < n; ++i)
      acc[i] += w * static_cast<float>(row[i]);
  }
}

QV_PIXEL_LOOP void round_row(std::uint8_t* dst, const float* src, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    dst[i] = round_to_byte(src[i]);
}

// The taps of a row past its leading and trailing zero weights (first == end when all are zero).
struct TapRange {
  std::uint32_t first, end;
};
TapRange nonzero_taps(const float* w, std::uint32_t count) {
  std::uint32_t k = 0;
  while (k < count && w[k] == 0.0f)
    ++k;
  std::uint32_t end = count;
  while (end > k + 1 && w[end - 1] == 0.0f)
    --end;
  return {k, end};
}

// A separable filter of these taps, rows first: each target row is the weighted sum of a few
// source rows (long vector loops over whole rows), then that one row is resampled across. Only
// two rows of floats are held, whatever the picture's size.
Picture resample(const Picture& source, std::uint32_t width, std::uint32_t height, const ColumnTaps& ys,
                 const ColumnTaps& xs, std::vector<std::uint8_t> storage) {
  const bool across = width != source.width;
  Picture out{width, height, std::move(storage)};
  if (out.rgba.size() != static_cast<std::size_t>(width) * height * 4)
    out.rgba = pixel_storage(static_cast<std::size_t>(width) * height * 4);
  const std::size_t source_row = static_cast<std::size_t>(source.width) * 4;
  const std::size_t target_row = static_cast<std::size_t>(width) * 4;
  std::vector<float> acc(source_row), sums(target_row);
  for (std::uint32_t y = 0; y < height; ++y) {
    const float* w = ys.weights.data() + static_cast<std::size_t>(y) * ys.count;
    const std::uint8_t* rows = source.rgba.data() + static_cast<std::size_t>(ys.first[y]) * source_row;
    // Rows in pairs: the sums pass through the cache half as often.
    auto [k, end] = nonzero_taps(w, ys.count);
    if (k >= end) std::fill(acc.begin(), acc.end(), 0.0f);
    for (bool first = true; k < end; k += 2, first = false) {
      const std::uint8_t* a = rows + static_cast<std::size_t>(k) * source_row;
      if (k + 1 < end)
        add_weighted_rows(acc.data(), first, a, w[k], a + source_row, w[k + 1], source_row);
      else
        add_weighted_row(acc.data(), first, a, w[k], source_row);
    }
    std::uint8_t* dst = out.rgba.data() + static_cast<std::size_t>(y) * target_row;
    if (across)
      weighted_columns(dst, sums.data(), acc.data(), xs, width, 1.0f);
    else
      round_row(dst, acc.data(), target_row);
  }
  return out;
}

Picture resize_catmull_rom(const Picture& source, std::uint32_t width, std::uint32_t height,
                           std::vector<std::uint8_t> storage) {
  const ColumnTaps ys = cubic_taps(source.height, height);
  const ColumnTaps xs = width != source.width ? cubic_taps(source.width, width) : ColumnTaps{};
  return resample(source, width, height, ys, xs, std::move(storage));
}

}  // namespace

Picture reduce(const Picture& picture, std::uint32_t width, std::uint32_t height) {
  VERIFY(picture.well_formed());
  if (width == 0 || height == 0) return Picture{width, height, {}};
  if (picture.empty()) return make_picture(width, height);
  if (width == picture.width && height == picture.height) return picture;
  const ColumnTaps xs = column_taps(area_taps(picture.width, width), picture.width);
  const AreaTaps ys = area_taps(picture.height, height);
  Picture out{width, height, pixel_storage(static_cast<std::size_t>(width) * height * 4)};
  const std::size_t source_row = static_cast<std::size_t>(picture.width) * 4;
  // Rows first: each target row is the weighted sum of its source rows, in floats, which
  // hold these sums of integers exactly and vectorise; then columns.
  std::vector<float> acc(source_row), sums(static_cast<std::size_t>(width) * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* rows = picture.rgba.data() + static_cast<std::size_t>(ys.first[y]) * source_row;
    const std::uint32_t begin = ys.offset[y], end = ys.offset[y + 1];
    for (std::uint32_t k = begin; k < end; k += 2) {
      const std::uint8_t* a = rows + static_cast<std::size_t>(k - begin) * source_row;
      const bool pair = k + 1 < end;  // an odd row out pairs with itself at no weight
      add_weighted_rows(acc.data(), k == begin, a, static_cast<float>(ys.weights[k]),
                        pair ? a + source_row : a, pair ? static_cast<float>(ys.weights[k + 1]) : 0.0f,
                        source_row);
    }
    weighted_columns(out.rgba.data() + static_cast<std::size_t>(y) * width * 4, sums.data(), acc.data(), xs,
                     width, 1.0f / static_cast<float>(kWeightOne * kWeightOne));
  }
  return out;
}

Picture shrink_triangle(const Picture& picture, std::uint32_t width, std::uint32_t height) {
  VERIFY(picture.well_formed());
  VERIFY(width > 0 && height > 0 && width <= picture.width && height <= picture.height);
  const ColumnTaps ys = tent_taps(picture.height, height);
  const ColumnTaps xs = width != picture.width ? tent_taps(picture.width, width) : ColumnTaps{};
  return resample(picture, width, height, ys, xs, {});
}

Picture resize(const Picture& picture, std::uint32_t width, std::uint32_t height, ResizeFilter filter) {
  return resize(picture, width, height, filter, {});
}

Picture resize(const Picture& picture, std::uint32_t width, std::uint32_t height, ResizeFilter filter,
               std::vector<std::uint8_t> storage) {
  VERIFY(picture.well_formed());
  if (width == 0 || height == 0) return Picture{width, height, {}};
  if (picture.empty()) return make_picture(width, height);
  if (width == picture.width && height == picture.height) return picture;
  if (filter == ResizeFilter::CatmullRom)
    return resize_catmull_rom(picture, width, height, std::move(storage));
  if (width >= picture.width && height >= picture.height)
    return enlarge_bilinear(picture, width, height, std::move(storage));
  VERIFY(picture.width <= INT_MAX / 4 && picture.height <= INT_MAX && width <= INT_MAX / 4 &&
         height <= INT_MAX);
  Picture out{width, height, std::move(storage)};
  out.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  const int ok = stbir_resize_uint8_generic(
      picture.rgba.data(), static_cast<int>(picture.width), static_cast<int>(picture.height), 0,
      out.rgba.data(), static_cast<int>(width), static_cast<int>(height), 0, 4, STBIR_ALPHA_CHANNEL_NONE, 0,
      STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
  VERIFY(ok == 1);  // it fails only when its few rows of scratch memory cannot be had
  return out;
}

Picture crop(const Picture& picture, std::uint32_t x, std::uint32_t y, std::uint32_t width,
             std::uint32_t height) {
  VERIFY(picture.well_formed() && x <= picture.width && y <= picture.height && width <= picture.width - x &&
         height <= picture.height - y);
  Picture out{width, height, pixel_storage(static_cast<std::size_t>(width) * height * 4)};
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (std::uint32_t r = 0; r < height; ++r)
    std::memcpy(out.rgba.data() + r * row,
                picture.rgba.data() + ((static_cast<std::size_t>(y) + r) * picture.width + x) * 4, row);
  return out;
}

Picture turn_quarters(Picture picture, unsigned quarters) {
  VERIFY(picture.well_formed());
  quarters %= 4;
  if (quarters == 0 || picture.empty()) return picture;
  const std::uint32_t w = picture.width, h = picture.height;
  const bool swap = quarters != 2;
  Picture out{swap ? h : w, swap ? w : h, pixel_storage(picture.rgba.size())};
  const std::uint8_t* src = picture.rgba.data();
  std::uint8_t* dst = out.rgba.data();
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::size_t at = 0;
      if (quarters == 1)
        at = static_cast<std::size_t>(x) * h + (h - 1 - y);
      else if (quarters == 2)
        at = static_cast<std::size_t>(h - 1 - y) * w + (w - 1 - x);
      else
        at = static_cast<std::size_t>(w - 1 - x) * h + y;
      std::memcpy(dst + at * 4, src + (static_cast<std::size_t>(y) * w + x) * 4, 4);
    }
  return out;
}

void mirror_x_in_place(Picture& picture) {
  VERIFY(picture.well_formed());
  if (picture.width < 2) return;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    std::uint8_t* row = picture.rgba.data() + static_cast<std::size_t>(y) * picture.width * 4;
    for (std::uint32_t a = 0, b = picture.width - 1; a < b; ++a, --b)
      std::swap_ranges(row + a * 4, row + a * 4 + 4, row + b * static_cast<std::size_t>(4));
  }
}

Picture halve(const Picture& picture) {
  VERIFY(picture.well_formed());
  if (picture.empty()) return picture;
  const std::uint32_t width = std::max(1u, picture.width / 2), height = std::max(1u, picture.height / 2);
  Picture out{width, height, pixel_storage(static_cast<std::size_t>(width) * height * 4)};
  const std::size_t row = static_cast<std::size_t>(picture.width) * 4;
  const std::size_t right = picture.width > 1 ? 4 : 0;
  const std::size_t down = picture.height > 1 ? row : 0;
  std::uint8_t* to = out.rgba.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* top = picture.rgba.data() + static_cast<std::size_t>(y) * 2 * down;
    const std::uint8_t* bottom = top + down;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>(x) * 2 * right;
      for (std::size_t c = 0; c < 4; ++c)
        *to++ = static_cast<std::uint8_t>(
            (top[at + c] + top[at + right + c] + bottom[at + c] + bottom[at + right + c] + 2) / 4);
    }
  }
  return out;
}

std::vector<Picture> mipmap_levels(const Picture& picture) {
  std::vector<Picture> levels;
  for (const Picture* last = &picture; !last->empty() && (last->width > 1 || last->height > 1);
       last = &levels.back())
    levels.push_back(halve(*last));
  return levels;
}

Picture thumbnail(Picture picture, std::uint32_t box_width, std::uint32_t box_height) {
  if (picture.width <= box_width && picture.height <= box_height) return picture;
  const PictureSize size = fit_size({picture.width, picture.height}, {box_width, box_height});
  return reduce(picture, size.width, size.height);
}

// ---- Shrinking rows as they arrive

namespace {

// weighted_columns on rows of R, G, B into RGBA pixels, the alpha lane summing the row's
// constant alpha sum: each channel's sum in the same order of the same products, so each value
// is the one the four-lane loop gives. `acc` holds one float past the row, read and not used.
QV_PIXEL_LOOP void weighted_columns_rgb(std::uint8_t* dst, float* sums, const float* acc,
                                        const ColumnTaps& xs, std::uint32_t width, float scale,
                                        float row_alpha) {
  using Pixel = float __attribute__((vector_size(16)));
  const std::uint32_t count = xs.count;
  const auto columns = [&](auto taps) {
    for (std::uint32_t x = 0; x < width; ++x) {
      Pixel sum = {0.0f, 0.0f, 0.0f, 0.0f};
      const float* col = acc + static_cast<std::size_t>(xs.first[x]) * 3;
      const float* w = xs.weights.data() + static_cast<std::size_t>(x) * count;
      for (std::uint32_t k = 0; k < taps(); ++k, col += 3) {
        Pixel value;
        std::memcpy(&value, col, sizeof value);
        value[3] = row_alpha;
        sum += w[k] * value;
      }
      std::memcpy(sums + static_cast<std::size_t>(x) * 4, &sum, sizeof sum);
    }
  };
  // Three taps is a photograph's quarter-scale decode halved again, the small texture: unrolled,
  // the same sums.
  if (count == 3)
    columns([] { return std::uint32_t{3}; });
  else
    columns([count] { return count; });
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * 4; ++i)
    dst[i] = round_to_byte(sums[i] * scale);
}

}  // namespace

struct RowShrinker::Target {
  std::uint32_t width = 0, height = 0;
  bool area = false;
  bool across = true;  // resampled across; else only rounded, as resample does
  ColumnTaps xs;
  float scale = 1.0f;
  // The source rows of each target row, as resample and reduce walk them: the first, how
  // many, and their weights from `offset`.
  std::vector<std::uint32_t> start, count, offset;
  std::vector<float> weights;
  bool monotone = true;  // starts never go down: the walk over open rows may stop early
  Picture out;
  std::vector<std::vector<float>> acc;  // per target row while it is open
  std::vector<std::vector<float>> spare;
  std::vector<float> sums;  // one target row before rounding
  std::uint32_t first_open = 0;
  std::vector<bool> done;

  // Row y's pass over a constant 255 (the alpha), in the same order as add_rows.
  float row_alpha(std::uint32_t y) const {
    const float* w = weights.data() + offset[y];
    const std::uint32_t n = count[y];
    float a = 0.0f;
    for (std::uint32_t j = 0; j < n; j += 2) {
      const bool pair = j + 1 < n;
      const float sum = pair || area ? w[j] * 255.0f + (pair ? w[j + 1] * 255.0f : 0.0f) : w[j] * 255.0f;
      a = j == 0 ? sum : a + sum;
    }
    return a;
  }
};

RowShrinker::RowShrinker(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), previous_(static_cast<std::size_t>(width) * 3) {
  VERIFY(width > 0 && height > 0);
}
RowShrinker::~RowShrinker() = default;
RowShrinker::RowShrinker(RowShrinker&&) noexcept = default;
RowShrinker& RowShrinker::operator=(RowShrinker&&) noexcept = default;

std::size_t RowShrinker::add_target(std::uint32_t width, std::uint32_t height, Filter filter) {
  VERIFY(next_row_ == 0 && width > 0 && height > 0);
  Target t;
  t.width = width;
  t.height = height;
  t.area = filter == Filter::Area;
  if (t.area) {
    t.xs = column_taps(area_taps(width_, width), width_);
    t.scale = 1.0f / static_cast<float>(kWeightOne * kWeightOne);
    const AreaTaps ys = area_taps(height_, height);
    for (std::uint32_t y = 0; y < height; ++y) {
      t.start.push_back(ys.first[y]);
      t.count.push_back(ys.offset[y + 1] - ys.offset[y]);
      t.offset.push_back(static_cast<std::uint32_t>(t.weights.size()));
      for (std::uint32_t k = ys.offset[y]; k < ys.offset[y + 1]; ++k)
        t.weights.push_back(static_cast<float>(ys.weights[k]));
    }
  } else {
    VERIFY(width <= width_ && height <= height_);
    t.across = width != width_;
    if (t.across) t.xs = tent_taps(width_, width);
    const ColumnTaps ys = tent_taps(height_, height);
    for (std::uint32_t y = 0; y < height; ++y) {
      // Leading and trailing zero weights are skipped as resample skips them.
      const float* w = ys.weights.data() + static_cast<std::size_t>(y) * ys.count;
      const auto [k, end] = nonzero_taps(w, ys.count);
      t.start.push_back(ys.first[y] + k);
      t.count.push_back(k < end ? end - k : 0);
      t.offset.push_back(static_cast<std::uint32_t>(t.weights.size()));
      t.weights.insert(t.weights.end(), w + k, w + std::max(k, end));
    }
  }
  for (std::uint32_t y = 1; y < height; ++y)
    t.monotone = t.monotone && t.start[y] >= t.start[y - 1];
  t.out = Picture{width, height, pixel_storage(static_cast<std::size_t>(width) * height * 4)};
  t.acc.resize(height);
  t.done.assign(height, false);
  for (std::uint32_t y = 0; y < height; ++y)
    if (t.count[y] == 0) t.done[y] = true;  // no weight at all: zeros, as resample leaves them
  targets_.push_back(std::move(t));
  return targets_.size() - 1;
}

void RowShrinker::add_rows(const std::uint8_t* rgb, std::uint32_t rows) {
  const std::size_t row_bytes = static_cast<std::size_t>(width_) * 3;
  for (std::uint32_t i = 0; i < rows && next_row_ < height_; ++i, ++next_row_) {
    const std::uint8_t* row = rgb + row_bytes * i;
    const std::uint32_t r = next_row_;
    for (Target& t : targets_) {
      for (std::uint32_t y = t.first_open; y < t.height; ++y) {
        const std::uint32_t s = t.start[y], n = t.count[y];
        if (s > r) {
          if (t.monotone) break;
          continue;
        }
        if (t.done[y] || r >= s + n) continue;
        std::vector<float>& acc = t.acc[y];
        if (acc.empty()) {
          if (!t.spare.empty()) {
            acc = std::move(t.spare.back());
            t.spare.pop_back();
          } else {
            acc.resize(row_bytes + 1);  // weighted_columns_rgb reads one past
          }
        }
        const std::uint32_t j = r - s;
        const float* w = t.weights.data() + t.offset[y];
        if (j % 2 == 1)
          add_weighted_rows(acc.data(), j == 1, previous_.data(), w[j - 1], row, w[j], row_bytes);
        else if (j + 1 == n && t.area)
          add_weighted_rows(acc.data(), j == 0, row, w[j], row, 0.0f, row_bytes);
        else if (j + 1 == n)
          add_weighted_row(acc.data(), j == 0, row, w[j], row_bytes);
        if (j + 1 < n) continue;
        std::uint8_t* dst = t.out.rgba.data() + static_cast<std::size_t>(y) * t.width * 4;
        const float row_alpha = t.row_alpha(y);
        if (t.across) {
          t.sums.resize(static_cast<std::size_t>(t.width) * 4);
          weighted_columns_rgb(dst, t.sums.data(), acc.data(), t.xs, t.width, t.scale, row_alpha);
        } else {
          for (std::uint32_t x = 0; x < t.width; ++x) {
            for (std::uint32_t c = 0; c < 3; ++c)
              dst[x * 4 + c] = round_to_byte(acc[x * 3 + c]);
            dst[static_cast<std::size_t>(x) * 4 + 3] = round_to_byte(row_alpha);
          }
        }
        t.done[y] = true;
        t.spare.push_back(std::move(acc));
        acc = {};
      }
      while (t.first_open < t.height && t.done[t.first_open])
        ++t.first_open;
    }
    std::memcpy(previous_.data(), row, row_bytes);
  }
}

Picture RowShrinker::take(std::size_t target) {
  VERIFY(target < targets_.size() && next_row_ == height_);
  return std::move(targets_[target].out);
}

}  // namespace qv
