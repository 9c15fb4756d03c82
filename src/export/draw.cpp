/*
 * Draws into RGBA pictures in place, clipping to the target before pixels are touched. Lines and
 * marks share one path: stroke_line and draw_marks hand segments to stamp_segment, which sets
 * discs along them, and fill_disc blends each disc into the pixels. Dark halos are stamped before
 * the colour, so the colour lies on top. For discs, segments and marks the Picture overloads wrap
 * the target at (0, 0), so both forms run the same code. The two map functions draw nothing; they
 * bring an item's marks and vanishing points into displayed space.
 */
#include "export/draw.h"

#include <algorithm>
#include <cmath>

#include "codec/numeric.h"
#include "looks/marks.h"
#include "storage/geometry.h"

namespace qv {

namespace {

// Signed, so a rectangle may start left of or above the picture. One wholly outside gives x0 > x1
// or y0 > y1, which also counts as empty.
struct Span {
  std::int64_t x0, x1, y0, y1;  // upper bounds exclusive
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// With x = -5 and w = 20 on a picture 10 wide, the columns are 0 to 9.
Span clipped(const Picture& target, const PixelRect& rect) {
  return {std::max<std::int64_t>(rect.x, 0), std::min<std::int64_t>(rect.x + rect.w, target.width),
          std::max<std::int64_t>(rect.y, 0), std::min<std::int64_t>(rect.y + rect.h, target.height)};
}

// Does no bounds check: the coordinates must come from a clipped span. The row is widened to
// size_t before the product, which could exceed 32 bits.
std::uint8_t* pixel(Picture& target, std::int64_t x, std::int64_t y) {
  return target.rgba.data() + (static_cast<std::size_t>(y) * target.width + static_cast<std::size_t>(x)) * 4;
}

// The bounds of a placed picture in the output's coordinates.
Span bounds(const PlacedPicture& t) {
  return {t.x, t.x + static_cast<std::int64_t>(t.picture.width), t.y,
          t.y + static_cast<std::int64_t>(t.picture.height)};
}

// The span stays in output coordinates; only pixel() subtracts the placement.
Span clipped(const PlacedPicture& t, const PixelRect& rect) {
  const Span b = bounds(t);
  return {std::max<std::int64_t>(rect.x, b.x0), std::min<std::int64_t>(rect.x + rect.w, b.x1),
          std::max<std::int64_t>(rect.y, b.y0), std::min<std::int64_t>(rect.y + rect.h, b.y1)};
}

std::uint8_t* pixel(const PlacedPicture& t, std::int64_t x, std::int64_t y) {
  // For a picture placed at (100, 50), output pixel (103, 52) is its pixel (3, 2).
  return pixel(t.picture, x - t.x, y - t.y);
}

// Old 200 towards 0 at alpha 0.25 gives 150.
std::uint8_t blend_channel(std::uint8_t old, std::uint8_t color, float alpha) {
  const float value = static_cast<float>(old) * (1.0f - alpha) + static_cast<float>(color) * alpha;
  return round_to_byte(value);
}

}  // namespace

void fill_rect(Picture& target, const PixelRect& rect, Color color) {
  const Span span = clipped(target, rect);
  if (span.empty()) return;
  for (std::int64_t y = span.y0; y < span.y1; ++y)
    for (std::int64_t x = span.x0; x < span.x1; ++x) {
      std::uint8_t* p = pixel(target, x, y);
      p[0] = color[0];
      p[1] = color[1];
      p[2] = color[2];
      // The filled area becomes opaque; the blending functions leave the alpha byte as it was.
      p[3] = 255;
    }
}

void blend_rect(Picture& target, const PixelRect& rect, Color color, float alpha) {
  const Span span = clipped(target, rect);
  if (span.empty()) return;
  for (std::int64_t y = span.y0; y < span.y1; ++y)
    for (std::int64_t x = span.x0; x < span.x1; ++x) {
      std::uint8_t* p = pixel(target, x, y);
      for (int c = 0; c < 3; ++c)
        p[c] = blend_channel(p[c], color[static_cast<std::size_t>(c)], alpha);
    }
}

void fill_disc(Picture& target, const PixelRect& clip, float cx, float cy, float radius, Color color,
               float alpha) {
  fill_disc(PlacedPicture{target, 0, 0}, clip, cx, cy, radius, color, alpha);
}

void fill_disc(const PlacedPicture& target, const PixelRect& clip, float cx, float cy, float radius,
               Color color, float alpha) {
  const Span b = bounds(target);
  // The extra pixel around the radius leaves room for the soft edge. Without overlap the lower
  // bound reaches the upper one and the loops don't run.
  const std::int64_t y0 =
      std::max({clip.y, saturating_cast<std::int64_t>(std::floor(cy - radius - 1.0f)), b.y0});
  const std::int64_t y1 = std::min({saturating_cast<std::int64_t>(std::ceil(cy + radius + 1.0f)),
                                    clip.y + static_cast<std::int64_t>(clip.h), b.y1});
  const std::int64_t x0 =
      std::max({clip.x, saturating_cast<std::int64_t>(std::floor(cx - radius - 1.0f)), b.x0});
  const std::int64_t x1 = std::min({saturating_cast<std::int64_t>(std::ceil(cx + radius + 1.0f)),
                                    clip.x + static_cast<std::int64_t>(clip.w), b.x1});
  for (std::int64_t y = y0; y < y1; ++y)
    for (std::int64_t x = x0; x < x1; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
      const float d = std::sqrt(dx * dx + dy * dy);
      // Distances run from the pixel's centre, and the edge fades over one pixel: with radius 3
      // the coverage is 1 at d = 2.5, a half at 3 and 0 at 3.5, before alpha.
      const float coverage = std::clamp(radius + 0.5f - d, 0.0f, 1.0f) * alpha;
      // Written as a negation so that a NaN coverage is skipped too.
      if (!(coverage > 0.0f)) continue;
      std::uint8_t* p = pixel(target, x, y);
      for (int c = 0; c < 3; ++c) {
        const std::uint8_t o = p[c];
        const float to = static_cast<float>(color[static_cast<std::size_t>(c)]);
        const float n = static_cast<float>(o) * (1.0f - coverage) + to * coverage;
        // Only a move towards the colour is written, so overlapping discs read as one shape.
        if (std::abs(to - static_cast<float>(o)) > std::abs(to - n)) p[c] = round_to_byte(n);
      }
    }
}

void stamp_segment(Picture& target, const PixelRect& clip, Vec2 a, Vec2 b, float radius, float step,
                   Color color, float alpha) {
  stamp_segment(PlacedPicture{target, 0, 0}, clip, a, b, radius, step, color, alpha);
}

void stamp_segment(const PlacedPicture& target, const PixelRect& clip, Vec2 a, Vec2 b, float radius,
                   float step, Color color, float alpha) {
  // A NaN or infinite end would spread into n and the stamp indices, where the cast to an integer
  // is undefined.
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y) ||
      !std::isfinite(radius))
    return;
  const float length = std::hypot(b.x - a.x, b.y - a.y);
  // The step must be above zero. Length 10 with step 3 gives n = 4, so five discs 2.5 apart; a
  // segment of no length still gets n = 1.
  const double n = std::max(1.0, std::ceil(static_cast<double>(length) / step));
  // Where a disc can colour a pixel of the clip: the clip grown by the radius and a pixel.
  const Span span = clipped(target, clip);
  if (span.empty()) return;
  // Liang–Barsky in doubles: floats near a far end would misplace the visible part by pixels.
  const double grow = static_cast<double>(radius) + 1.5;
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  // One entry each for the left, right, top and bottom edge. A negative p means the segment enters
  // across that edge and raises t0; a positive p means it leaves and lowers t1. For columns 0 to
  // 100, radius 2 and x from -100 to 300, t0 is 96.5 / 400 and t1 is 203.5 / 400; with n = 400
  // only stamps 95 to 205 are drawn.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - (span.x0 - grow), (span.x1 + grow) - a.x, a.y - (span.y0 - grow),
                       (span.y1 + grow) - a.y};
  double t0 = 0.0, t1 = 1.0;
  for (int k = 0; k < 4; ++k) {
    // Parallel to this edge, so there is no crossing to divide for: the segment is either outside
    // all along or not limited by it.
    if (p[k] == 0.0) {
      if (q[k] < 0.0) return;
      continue;
    }
    const double r = q[k] / p[k];
    if (p[k] < 0.0)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
  }
  // Enters one edge's range after leaving another's, as when it passes a corner.
  if (t0 > t1) return;
  // One stamp more on each side covers the rounding of the clipped ends.
  const auto first = static_cast<std::int64_t>(std::max(0.0, std::floor(t0 * n) - 1.0));
  const auto last = static_cast<std::int64_t>(std::min(n, std::ceil(t1 * n) + 1.0));
  // Positions in doubles: a far end must not round the visible stamps off the line.
  for (std::int64_t i = first; i <= last; ++i) {
    // Taken from i rather than summed step by step, so errors don't build up and the last stamp
    // sits at b.
    const double t = static_cast<double>(i) / n;
    fill_disc(target, clip, static_cast<float>(a.x * (1.0 - t) + b.x * t),
              static_cast<float>(a.y * (1.0 - t) + b.y * t), radius, color, alpha);
  }
}

void stroke_line(Picture& target, const PixelRect& clip, float x0, float y0, float x1, float y1, float width,
                 Color color) {
  // Width 4 gives a halo of radius 3 stamped every 1.5 pixels, then a line of radius 2 stamped
  // every pixel. The floor of 0.5 bounds the number of stamps for thin lines.
  const float halo = (width + 2.0f) / 2.0f, line = width / 2.0f;
  stamp_segment(target, clip, {x0, y0}, {x1, y1}, halo, std::max(halo / 2.0f, 0.5f), {0, 0, 0},
                80.0f / 255.0f);
  stamp_segment(target, clip, {x0, y0}, {x1, y1}, line, std::max(line / 2.0f, 0.5f), color, 1.0f);
}

void draw_marks(Picture& target, const PixelRect& rect, const std::vector<Mark>& marks, float scale) {
  draw_marks(PlacedPicture{target, 0, 0}, rect, marks, scale);
}

void draw_marks(const PlacedPicture& target, const PixelRect& rect, const std::vector<Mark>& marks,
                float scale) {
  const float w = mark_stroke_width(scale);
  const float halo = (2.5f + w) / 2.0f;
  const float halo_step = std::max(halo / 2.0f, 0.5f), stroke_step = std::max(w / 4.0f, 0.5f);
  for (const Mark& mark : marks) {
    auto lines = mark_polylines(mark, static_cast<float>(rect.w), static_cast<float>(rect.h), w);
    // The polylines were made for the rectangle's size alone; this shifts them to its place in the
    // output.
    for (auto& line : lines)
      for (Vec2& p : line)
        p = p + Vec2{static_cast<float>(rect.x), static_cast<float>(rect.y)};
    // Covers all lines of one mark, so its halo never darkens its own colour, though a later
    // mark's halo can cover an earlier mark. A line of fewer than two points draws nothing.
    const auto pass = [&](float radius, float step, Color color, float alpha) {
      for (const auto& line : lines)
        for (std::size_t k = 1; k < line.size(); ++k)
          stamp_segment(target, rect, line[k - 1], line[k], radius, step, color, alpha);
    };
    pass(halo, halo_step, {0, 0, 0}, 110.0f / 255.0f);
    pass(w / 2.0f, stroke_step, mark_color(mark), 1.0f);
  }
}

std::vector<Mark> map_item_marks(const Item& item) {
  std::vector<Mark> marks;
  marks.reserve(item.marks.size());
  for (const Mark& mark : item.marks)
    marks.push_back(mark_to_item_space(item, mark));
  return marks;
}

std::vector<Vec2> map_vanishing_points(const Item& item, float x0, float y0, float x1, float y1) {
  std::vector<Vec2> points;
  points.reserve(item.vanishing.size());
  for (Vec2 v : item.vanishing) {
    const Vec2 uv = picture_to_item_uv(item, v);
    // Not clamped, so a point outside the item stays outside: uv.x = 1.5 between x0 = 100 and x1 =
    // 300 gives 400.
    points.push_back({x0 + (x1 - x0) * uv.x, y0 + (y1 - y0) * uv.y});
  }
  return points;
}

}  // namespace qv
