/*
 * Turns an item's view settings into a filter, names the filtered picture by a key, and computes
 * its pixels. `item_filter` picks the filter, `filter_key` spells it out after the file name, and
 * `apply_filter` dispatches to the routine that does the work. Pixels are RGBA bytes, and the
 * routines written out here change only the colour bytes or carry alpha through. Lookup tables
 * built on first use replace the costly per-pixel powers. Where an AVX2 kernel exists, it reports
 * how many pixels it finished and a scalar loop does the rest.
 */
#include "filters/filters.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "base/result.h"
#include "codec/numeric.h"
#include "codec/transform.h"
#include "filters/color_math.h"
#include "filters/kernels.h"

namespace qv {

namespace {

// ---- Colour mathematics, in 32-bit floats throughout.

float luminance_of_lstar(float l) {
  // The inverse of `lstar_of`, whose two branches meet at L* = 8. For L* = 50, t is 66 / 116 =
  // 0.569 and the luminance 0.184.
  if (l > 8.0f) {
    const float t = (l + 16.0f) / 116.0f;
    return t * t * t;
  }
  return l * 27.0f / 24389.0f;
}

std::uint8_t srgb_encode(float y) {
  // Negative input takes the linear branch, so `pow` is not given a negative base, and the clamp
  // then makes it 0.
  const float e = y <= 0.0031308f ? 12.92f * y : 1.055f * std::pow(y, 1.0f / 2.4f) - 0.055f;
  return round_to_byte(std::clamp(e, 0.0f, 1.0f) * 255.0f);
}

std::uint32_t level_of(float lstar, std::uint32_t levels) {
  // With 3 levels, L* 50 gives 1.5 and so band 1. L* 100 gives 3, one past the last band, which is
  // why the result is capped.
  const float band = std::floor(static_cast<float>(levels) * (lstar / 100.0f));
  return std::min(saturating_cast<std::uint32_t>(band), levels - 1);
}

float lstar_of_level(std::uint32_t level, std::uint32_t levels) {
  // Spreads the levels evenly from L* 8 to 95, so the darkest is not pure black nor the lightest
  // pure white: 3 levels give 8, 51.5 and 95. Needs at least 2 levels, or it divides by zero.
  return static_cast<float>(level) * 87.0f / static_cast<float>(levels - 1) + 8.0f;
}

struct Tables {
  std::array<float, 256> linear{};          // sRGB decode of every byte
  std::array<std::uint8_t, 4096> encode{};  // encoded byte of i / 4095
  std::vector<std::uint8_t> saturation;     // [max · 256 + min]
};

// Built once and never freed: workers still running at exit may read it.
const Tables& tables() {
  static const Tables& t = *[] {
    auto* made_ptr = new Tables;
    Tables& made = *made_ptr;
    made.linear = srgb_linear_table();
    for (int i = 0; i < 4096; ++i)
      made.encode[static_cast<std::size_t>(i)] =
          srgb_encode(std::clamp(static_cast<float>(i) / 4095.0f, 0.0f, 1.0f));
    made.saturation.resize(256 * 256);
    for (int hi = 0; hi < 256; ++hi) {
      // Only entries with lo ≤ hi are filled, as the reader indexes by a pixel's maximum and
      // minimum. For 200 and 50 the entry is 255 · 0.75, rounded to 191; black is set to 0 rather
      // than divided by zero.
      for (int lo = 0; lo <= hi; ++lo) {
        const float max = static_cast<float>(hi) / 255.0f;
        const float min = static_cast<float>(lo) / 255.0f;
        made.saturation[static_cast<std::size_t>(hi * 256 + lo)] =
            max > 0.0f ? round_to_byte(255.0f * (max - min) / max) : 0;
      }
    }
    return made_ptr;
  }();
  return t;
}

float pixel_luminance(const Tables& t, const std::uint8_t* p) {
  return luminance(t.linear[p[0]], t.linear[p[1]], t.linear[p[2]]);
}

// ---- Values

// For each band k ≥ 1, the smallest luminance whose L* falls in band k or above, found on the
// float bit patterns (ordered like the values for positive floats). A pixel's band is then the
// count of thresholds at or below its luminance: the same answer as the cube root, per pixel,
// without computing one.
std::vector<float> band_thresholds(std::uint32_t levels) {
  std::vector<float> thresholds;
  // The search needs this to be non-decreasing in the bits: luminance, L* and band all rise
  // together.
  auto band = [levels](std::uint32_t bits) { return level_of(lstar_of(std::bit_cast<float>(bits)), levels); };
  for (std::uint32_t k = 1; k < levels; ++k) {
    // Bit pattern 0 is 0.0, and 2.0 lies above the luminance of white, so each threshold is inside
    // the range. It takes about 30 halvings. For 3 levels the thresholds come out near 0.077 and
    // 0.362, in ascending order, which the binary search in `posterize_values` depends on.
    std::uint32_t lo = 0, hi = std::bit_cast<std::uint32_t>(2.0f);  // band(hi) is the top band
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      if (band(mid) >= k)
        hi = mid;
      else
        lo = mid + 1;
    }
    thresholds.push_back(std::bit_cast<float>(lo));
  }
  return thresholds;
}

// The band count is a template argument so that the inner loop has a fixed length. `thresholds`
// must hold exactly Bands − 1 values, since they are copied into an array of that size, and
// `grays` must hold Bands.
template <std::size_t Bands>
void posterize_fixed(Picture& picture, const std::vector<float>& thresholds,
                     const std::vector<std::uint8_t>& grays) {
  const Tables& t = tables();
  std::array<float, Bands - 1> limit{};
  std::copy(thresholds.begin(), thresholds.end(), limit.begin());
  std::uint8_t* p = picture.rgba.data();
  const std::size_t n = picture.rgba.size();
  for (std::size_t i = 0; i < n; i += 4) {
    const float y = pixel_luminance(t, p + i);
    std::size_t band = 0;
    // Goes through every limit without leaving early, which avoids a branch per pixel. The
    // comparison includes equality because a threshold itself belongs to the upper band.
    for (float l : limit)
      band += y >= l ? 1 : 0;
    p[i] = p[i + 1] = p[i + 2] = grays[band];
  }
}

// ---- Saturation

void saturation_map(Picture& picture) {
  const std::uint8_t* table = tables().saturation.data();
  std::uint8_t* p = picture.rgba.data();
  const std::size_t n = picture.rgba.size();
  for (std::size_t i = 0; i < n; i += 4) {
    const std::uint8_t hi = std::max({p[i], p[i + 1], p[i + 2]});
    const std::uint8_t lo = std::min({p[i], p[i + 1], p[i + 2]});
    p[i] = p[i + 1] = p[i + 2] = table[hi * 256 + lo];
  }
}

// ---- Detail and squint, computed on at most 1024 × 1024

constexpr std::uint32_t kWorkSide = 1024;

// The picture to work on: the picture itself, or its area-averaged reduction to fit 1024 ×
// 1024, in which case the big picture's memory is kept in `spare` for the result.
Picture work_copy(Picture& picture, std::vector<std::uint8_t>& spare) {
  // A small picture is moved out, not copied, so callers must note its width and height
  // beforehand; `spare` then stays empty.
  if (picture.width <= kWorkSide && picture.height <= kWorkSide) return std::move(picture);
  const PictureSize size = fit_size({picture.width, picture.height}, {kWorkSide, kWorkSide});
  Picture work = reduce(picture, size.width, size.height);
  // Only after the reduction, which still reads these pixels.
  spare = std::move(picture.rgba);
  return work;
}

Picture back_to_size(Picture work, std::uint32_t width, std::uint32_t height,
                     std::vector<std::uint8_t> spare) {
  // Work done at full size goes straight back; otherwise the reduced result is enlarged, reusing
  // the original's memory.
  if (work.width == width && work.height == height) return work;
  return resize(work, width, height, ResizeFilter::Triangle, std::move(spare));
}

// Cube root by two Halley steps from a bit-level guess: within 3 ulp of std::cbrt on the
// luminances that reach it, and vectorisable, where libm's call costs 20 ns a pixel.
inline float cube_root(float y) {
  // Dividing the bits by 3 roughly divides the exponent by 3, and the constant restores the
  // exponent's bias. This holds for positive values only, as a sign bit would be divided too.
  float x = std::bit_cast<float>(std::bit_cast<std::uint32_t>(y) / 3 + 0x2a514067u);
  for (int i = 0; i < 2; ++i) {
    const float cube = x * x * x;
    // For y = 0.125 a guess of 0.6 becomes 0.6 · 0.466 / 0.557 = 0.502 after one step, already
    // close to the root 0.5.
    x = x * (cube + 2.0f * y) / (2.0f * cube + y);
  }
  return x;
}

// Luminances to L* / 100, in place.
QV_PIXEL_LOOP void lightness_map(std::vector<float>& map) {
  for (float& v : map) {
    const float y = v;
    // The formula of `lstar_of` with the faster root. The limit keeps the result of `cube_root`
    // from being used for zero and very dark values.
    v = (y > 0.008856452f ? 116.0f * cube_root(y) - 16.0f : y * 24389.0f / 27.0f) / 100.0f;
  }
}

constexpr std::uint8_t kDetailStops[5][3] = {
    {0, 0, 4}, {87, 16, 110}, {188, 55, 84}, {249, 142, 9}, {252, 255, 164},
};

// Each pixel between two colour stops by t = 4 · min(1, value / norm). The stop is chosen by
// comparisons rather than an index, so that the loop vectorises.
QV_PIXEL_LOOP void colour_detail(std::uint8_t* rgba, const float* value, float norm, std::size_t count) {
  // The kernel returns the number of pixels it coloured, and the loop below continues from there.
  const std::size_t done =
      kernels::use_avx2() ? kernels::colour_detail_avx2(rgba, value, norm, count, kDetailStops) : 0;
  for (std::size_t i = done; i < count; ++i) {
    const float t = std::min(1.0f, std::max(0.0f, value[i] / norm)) * 4.0f;
    // Capped at 3 so that the next stop exists: at t = 4 the stop is 3 and f is 1, which gives the
    // last colour exactly. A value at 0.4 of the norm has t = 1.6, so red is 87 + 101 · 0.6,
    // rounded to 148.
    const std::uint32_t stop = std::min<std::uint32_t>(saturating_cast<std::uint32_t>(t), 3);
    const float f = t - static_cast<float>(stop);
    for (int c = 0; c < 3; ++c) {
      const auto pick = [stop, c](int offset) {
        const std::uint32_t s = stop + static_cast<std::uint32_t>(offset);
        return static_cast<float>(s == 0   ? kDetailStops[0][c]
                                  : s == 1 ? kDetailStops[1][c]
                                  : s == 2 ? kDetailStops[2][c]
                                  : s == 3 ? kDetailStops[3][c]
                                           : kDetailStops[4][c]);
      };
      const float a = pick(0), b = pick(1);
      rgba[i * 4 + static_cast<std::size_t>(c)] = round_to_byte(a + (b - a) * f);
    }
  }
}

// Shows where a picture has fine contrast: lightness is compared with a blurred copy of itself,
// the differences are blurred into areas, scaled by their 98th percentile and coloured. Needs at
// least one pixel, which `apply_filter` ensures.
Picture detail_map(Picture picture) {
  // Read first, because `work_copy` may move the picture away.
  const std::uint32_t width = picture.width, height = picture.height;
  std::vector<std::uint8_t> spare;
  Picture work = work_copy(picture, spare);
  const Tables& t = tables();
  const std::size_t count = work.pixel_count();
  std::vector<float> map(count);
  for (std::size_t i = 0; i < count; ++i)
    map[i] = pixel_luminance(t, &work.rgba[i * 4]);
  lightness_map(map);

  const auto long_side = static_cast<float>(std::max(work.width, work.height));
  std::vector<float> fine = map;
  // Blur amounts follow the long side, so a picture looks alike at different sizes: about 4.1 at
  // 1024. Below 250 pixels this first one is held at 1.
  blur_plane(fine, work.width, work.height, std::max(1.0f, 0.004f * long_side));
  // How far each pixel's lightness lies from its surroundings; flat areas give 0. `map` had to be
  // kept unblurred for this.
  for (std::size_t i = 0; i < count; ++i)
    fine[i] = std::fabs(map[i] - fine[i]);
  // The second, wider blur joins thin outlines into regions that can be read as busy or calm.
  blur_plane(fine, work.width, work.height, std::max(1.0f, 0.012f * long_side));

  // The 98th percentile, so a few sharp spots do not wash out the rest.
  const std::size_t at = std::min(saturating_cast<std::size_t>(static_cast<float>(count) * 0.98f), count - 1);
  const float p = kernels::value_at_rank(fine, at);
  // In a flat picture the percentile can be 0; the floor avoids dividing by it, and zero values
  // take the darkest colour.
  const float norm = p > 0.00001f ? p : 0.00001f;

  colour_detail(work.rgba.data(), fine.data(), norm, count);
  return back_to_size(std::move(work), width, height, std::move(spare));
}

Picture squint(Picture picture) {
  const std::uint32_t width = picture.width, height = picture.height;
  std::vector<std::uint8_t> spare;
  Picture work = work_copy(picture, spare);
  if (work.width > 0 && work.height > 0)
    work = blur(std::move(work), 0.02f * static_cast<float>(std::max(work.width, work.height)));
  return back_to_size(std::move(work), width, height, std::move(spare));
}

// ---- Adjustment

// C₂ = (Y + (C − Y)·s − 128)·k + 128 + b is affine in C and Y, and Y in R, G and B: a 3 × 3
// matrix and one offset, C₂ = C·s·k + Y·(1 − s)·k + (128 + b − 128·k), which vectorises.
struct AdjustMatrix {
  // Alpha has a lane of its own, so all four bytes of a pixel go through the same arithmetic
  // without a special case.
  float by_r[4], by_g[4], by_b[4], by_a[4], add[4];  // column by input, lane by output channel
};

// `n` counts bytes, not pixels, and must be a multiple of 4.
QV_PIXEL_LOOP void adjust_pixels(std::uint8_t* p, std::size_t n, const AdjustMatrix& m) {
  for (std::size_t i = 0; i < n; i += 4) {
    const float r = p[i], g = p[i + 1], b = p[i + 2], al = p[i + 3];
    // Results are gathered before any is stored, since each output channel needs the original red,
    // green and blue.
    float v[4];
    for (int ch = 0; ch < 4; ++ch)
      v[ch] = m.by_r[ch] * r + m.by_g[ch] * g + m.by_b[ch] * b + m.by_a[ch] * al + m.add[ch];
    for (int ch = 0; ch < 4; ++ch)
      p[i + static_cast<std::size_t>(ch)] = round_to_byte(v[ch]);
  }
}

void adjust(Picture& picture, const Filter::Adjusted& a) {
  if (a.brightness == 0 && a.contrast == 0 && a.saturation == 0) return;
  const float s = (static_cast<float>(a.saturation) + 100.0f) / 100.0f;
  const float c = (static_cast<float>(a.contrast) + 100.0f) / 100.0f;
  // Contrast is squared and turns about 128: at +20, k is 1.44 and the offset 128 − 184.32 =
  // −56.32, so 128 stays 128 while 200 becomes 231.68, stored as 232.
  const float k = c * c;
  const float offset = 128.0f + static_cast<float>(a.brightness) / 100.0f * 128.0f - 128.0f * k;
  // `own` and `shared` add up to k and the luma weights to 1, so saturation leaves grays
  // unchanged. At −100, s is 0 and only the shared gray remains.
  const float own = s * k, shared = (1.0f - s) * k;
  const float weights[3] = {0.299f * shared, 0.587f * shared, 0.114f * shared};
  AdjustMatrix m{};
  for (int ch = 0; ch < 3; ++ch) {
    m.by_r[ch] = weights[0] + (ch == 0 ? own : 0.0f);
    m.by_g[ch] = weights[1] + (ch == 1 ? own : 0.0f);
    m.by_b[ch] = weights[2] + (ch == 2 ? own : 0.0f);
    m.add[ch] = offset;
  }
  m.by_a[3] = 1.0f;  // alpha passes through
  std::size_t done = 0;
  if (kernels::use_avx2())
    done = kernels::adjust_avx2(picture.rgba.data(), picture.pixel_count(), m.by_r, m.by_g, m.by_b, m.by_a,
                                m.add);
  // The kernel counts pixels while this loop counts bytes, hence the factor 4. Starting from
  // `done` matters: a pixel processed twice would be adjusted twice.
  adjust_pixels(picture.rgba.data() + done * 4, picture.rgba.size() - done * 4, m);
}

// ---- Colour-vision simulation

// Machado, Oliveira and Fernandes (2009), severity 1.0, on linear RGB. Each row sums to 1, so
// grays stay gray.
constexpr float kDeuteranomaly[3][3] = {
    {0.367322f, 0.860646f, -0.227968f},
    {0.280085f, 0.672501f, 0.047413f},
    {-0.011820f, 0.042940f, 0.968881f},
};
constexpr float kProtanomaly[3][3] = {
    {0.152286f, 1.052583f, -0.204868f},
    {0.114503f, 0.786281f, 0.099216f},
    {-0.003882f, -0.048116f, 1.051998f},
};
constexpr float kTritanomaly[3][3] = {
    {1.255528f, -0.076749f, -0.178779f},
    {-0.078411f, 0.930809f, 0.147602f},
    {0.004733f, 0.691367f, 0.303900f},
};

float row_times(const float (&row)[3], float r, float g, float b) {
  // Clamped because the negative weights can push a saturated colour below 0 or above 1.
  return std::clamp(row[0] * r + row[1] * g + row[2] * b, 0.0f, 1.0f);
}

constexpr std::size_t kBlock = 256;

// In blocks: the table lookups are scalar, the matrix and rounding in between run on whole
// vectors of one channel.
QV_PIXEL_LOOP void simulate_block(std::size_t from, std::size_t count, const ColorMatrix& m, const float* r,
                                  const float* g, const float* b, std::uint16_t (*index)[kBlock]) {
  for (int ch = 0; ch < 3; ++ch) {
    const float mr = m[ch][0], mg = m[ch][1], mb = m[ch][2];
    std::uint16_t* out = index[ch];
    for (std::size_t j = from; j < count; ++j) {
      const float v = std::clamp(mr * r[j] + mg * g[j] + mb * b[j], 0.0f, 1.0f);
      out[j] = static_cast<std::uint16_t>(round_clamped(4095.0f * v, 4095));
    }
  }
}

void color_blind(Picture& picture, ColorBlind kind) {
  const Tables& t = tables();
  const ColorMatrix& m = color_blind_matrix(kind);
  float r[kBlock], g[kBlock], b[kBlock];
  std::uint16_t index[3][kBlock];
  std::uint8_t* p = picture.rgba.data();
  const std::size_t pixels = picture.pixel_count();
  const bool avx2 = kernels::use_avx2();
  std::uint16_t* const planes[3] = {index[0], index[1], index[2]};
  for (std::size_t start = 0; start < pixels; start += kBlock) {
    // The last block may be shorter than the buffers; only its `count` entries are filled and
    // read.
    const std::size_t count = std::min(kBlock, pixels - start);
    std::uint8_t* px = p + start * 4;
    for (std::size_t j = 0; j < count; ++j) {
      r[j] = t.linear[px[j * 4]];
      g[j] = t.linear[px[j * 4 + 1]];
      b[j] = t.linear[px[j * 4 + 2]];
    }
    const std::size_t vectored = avx2 ? kernels::color_blind_indices_avx2(count, m, r, g, b, planes) : 0;
    simulate_block(vectored, count, m, r, g, b, index);
    // The table stands in for a power per channel. Gray 128 decodes to about 0.2159, lands on
    // index 884 and encodes to 128 again.
    for (std::size_t j = 0; j < count; ++j) {
      px[j * 4] = t.encode[index[0][j]];
      px[j * 4 + 1] = t.encode[index[1][j]];
      px[j * 4 + 2] = t.encode[index[2][j]];
    }
  }
}

}  // namespace

Filter::Filter(const BaseFilter& base) {
  // Each alternative of the smaller variant is also one of the larger, so visiting it and
  // assigning it is enough; an alternative added only to `BaseFilter` would not compile here.
  std::visit([this](const auto& alternative) { value = alternative; }, base.value);
}

// Returns a reference to a constant table, so callers can hold it without copying. A value outside
// the enumeration gets the first matrix.
const ColorMatrix& color_blind_matrix(ColorBlind kind) {
  switch (kind) {
    case ColorBlind::Deuteranopia:
      return kDeuteranomaly;
    case ColorBlind::Protanopia:
      return kProtanomaly;
    case ColorBlind::Tritanopia:
      return kTritanomaly;
  }
  return kDeuteranomaly;
}

// These spellings go into the keys from `filter_key`, so renaming one changes the key of the
// pictures it describes.
std::string_view analysis_name(Analysis analysis) {
  switch (analysis) {
    case Analysis::None:
      return "None";
    case Analysis::Values3:
      return "Values3";
    case Analysis::Values5:
      return "Values5";
    case Analysis::Saturation:
      return "Saturation";
    case Analysis::Detail:
      return "Detail";
    case Analysis::Squint:
      return "Squint";
  }
  return "None";
}

std::string_view color_blind_name(ColorBlind kind) {
  switch (kind) {
    case ColorBlind::Deuteranopia:
      return "Deuteranopia";
    case ColorBlind::Protanopia:
      return "Protanopia";
    case ColorBlind::Tritanopia:
      return "Tritanopia";
  }
  return "Deuteranopia";
}

namespace {

std::string key_of(const Filter& filter, std::string_view file) {
  std::string key(file);
  if (filter.is<Filter::Gray>()) {
    key += "#gray";
  } else if (const auto* a = std::get_if<Filter::Analysis>(&filter.value)) {
    key += '#';
    key += analysis_name(a->mode);
  } else if (const auto* k = std::get_if<Filter::ColorBlind>(&filter.value)) {
    key += '#';
    key += color_blind_name(k->kind);
  } else if (const auto* adj = std::get_if<Filter::Adjusted>(&filter.value)) {
    // Starts over with the base filter's key and appends the adjustment: gray with 10, 0, −5 on
    // a.png gives "a.png#gray#adj10,0,-5". Without the three numbers, different adjustments would
    // share one key. A plain filter adds nothing to the file name.
    key = key_of(Filter(adj->base), file);
    key += "#adj" + std::to_string(adj->brightness) + "," + std::to_string(adj->contrast) + "," +
           std::to_string(adj->saturation);
  }
  return key;
}

}  // namespace

namespace {

BaseFilter item_base_filter(const Item& item) {
  // An analysis wins over grayscale: when both are set, the gray setting has no effect on the
  // filter or its key.
  if (item.analysis != Analysis::None) return BaseFilter::Analysis{item.analysis};
  if (item.grayscale) return BaseFilter::Gray{};
  return BaseFilter::Plain{};
}

}  // namespace

Filter item_filter(const Item& item) {
  // A zero adjustment yields the simple filter, so the key carries no "#adj0,0,0" and equals that
  // of an item never adjusted.
  if (item.adjust.is_zero()) return Filter(item_base_filter(item));
  return Filter::Adjusted{item_base_filter(item), item.adjust.brightness, item.adjust.contrast,
                          item.adjust.saturation};
}

std::string filter_key(const Filter& filter, std::string_view file) {
  return key_of(filter, file);
}

Picture posterize_values(Picture picture, std::uint32_t levels) {
  // The lower limit keeps `lstar_of_level` from dividing by zero, and the upper one is as many
  // levels as a byte has grays.
  levels = std::clamp<std::uint32_t>(levels, 2, 256);
  std::vector<std::uint8_t> grays(levels);
  for (std::uint32_t i = 0; i < levels; ++i)
    grays[i] = srgb_encode(luminance_of_lstar(lstar_of_level(i, levels)));
  const std::vector<float> thresholds = band_thresholds(levels);
  // 3 and 5 are the counts `apply_filter` asks for, so they get the fixed loops; other counts use
  // the search below, with the same outcome.
  switch (levels) {
    case 3:
      posterize_fixed<3>(picture, thresholds, grays);
      return picture;
    case 5:
      posterize_fixed<5>(picture, thresholds, grays);
      return picture;
    default:
      break;
  }
  const Tables& t = tables();
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    std::uint8_t* p = &picture.rgba[i];
    const float y = pixel_luminance(t, p);
    // Finds the first threshold above y, so its position is the number of thresholds at or below
    // y, which is the band.
    const auto band = static_cast<std::size_t>(std::upper_bound(thresholds.begin(), thresholds.end(), y) -
                                               thresholds.begin());
    p[0] = p[1] = p[2] = grays[band];
  }
  return picture;
}

Color value_gray(Color color, bool quantise, std::uint32_t levels) {
  float lstar = lstar_of(luminance(srgb_decode(color[0]), srgb_decode(color[1]), srgb_decode(color[2])));
  // Fewer than 2 levels means no quantising here, whereas `posterize_values` raises the count to
  // 2. Unquantised, the result is the gray with the colour's own lightness.
  if (quantise && levels >= 2) lstar = lstar_of_level(level_of(lstar, levels), levels);
  const std::uint8_t v = srgb_encode(luminance_of_lstar(lstar));
  return {v, v, v};
}

Color simulate_color_blind(ColorBlind kind, Color color) {
  const ColorMatrix& m = color_blind_matrix(kind);
  const float r = srgb_decode(color[0]), g = srgb_decode(color[1]), b = srgb_decode(color[2]);
  // Encodes the exact value, while `color_blind` first rounds to one of 4096 steps, so a single
  // colour can come out slightly different from the same colour in a picture.
  return {srgb_encode(row_times(m[0], r, g, b)), srgb_encode(row_times(m[1], r, g, b)),
          srgb_encode(row_times(m[2], r, g, b))};
}

Picture apply_filter(Picture picture, const Filter& filter) {
  VERIFY(picture.well_formed());
  // Must come before the dispatch: `detail_map` takes `count - 1`, which would wrap around with no
  // pixels.
  if (picture.empty()) return picture;
  if (filter.is<Filter::Plain>()) return picture;
  if (filter.is<Filter::Gray>()) {
    gray_in_place(picture);
    return picture;
  }
  if (const auto* a = std::get_if<Filter::Analysis>(&filter.value)) {
    switch (a->mode) {
      case Analysis::None:
        return picture;
      case Analysis::Values3:
        return posterize_values(std::move(picture), 3);
      case Analysis::Values5:
        return posterize_values(std::move(picture), 5);
      case Analysis::Saturation:
        saturation_map(picture);
        return picture;
      case Analysis::Detail:
        return detail_map(std::move(picture));
      case Analysis::Squint:
        return squint(std::move(picture));
    }
    return picture;
  }
  if (const auto* adj = std::get_if<Filter::Adjusted>(&filter.value)) {
    // The adjustment runs first and the base filter sees its rounded, clamped bytes, so brightness
    // and contrast can move a pixel into another value band. The key lists the two the other way
    // round.
    adjust(picture, *adj);
    return apply_filter(std::move(picture), Filter(adj->base));
  }
  if (const auto* k = std::get_if<Filter::ColorBlind>(&filter.value)) color_blind(picture, k->kind);
  return picture;
}

}  // namespace qv
