#pragma once

// The pixel operations of exported pictures: rectangles, anti-aliased discs, thick lines
// stamped from discs, and marks. Everything clips to the target picture; nothing fails.

#include <cstdint>
#include <vector>

#include "base/vec2.h"
#include "codec/picture.h"
#include "storage/item.h"
#include "storage/kind.h"

namespace qv {

struct PixelRect {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
};

// A picture that will be composited at (x, y) of the output, drawn on in the output's
// coordinates: the same strokes land on the same pixels as when drawn on the output itself.
struct PlacedPicture {
  Picture& picture;
  std::int64_t x = 0;
  std::int64_t y = 0;
};

void fill_rect(Picture& target, const PixelRect& rect, Color color);
void blend_rect(Picture& target, const PixelRect& rect, Color color, float alpha);
void fill_disc(Picture& target, const PixelRect& clip, float cx, float cy, float radius, Color color,
               float alpha);
void fill_disc(const PlacedPicture& target, const PixelRect& clip, float cx, float cy, float radius,
               Color color, float alpha);

// Discs of `radius` stamped from a to b, n + 1 of them at t = i / n with n = ⌈length / step⌉
// (at least 1). Only the discs that can reach the clip are stamped, so a segment running far
// outside costs what its visible part costs; a segment with an end that is not finite is dropped.
void stamp_segment(Picture& target, const PixelRect& clip, Vec2 a, Vec2 b, float radius, float step,
                   Color color, float alpha);
void stamp_segment(const PlacedPicture& target, const PixelRect& clip, Vec2 a, Vec2 b, float radius,
                   float step, Color color, float alpha);

// A line of width `width` over a dark halo 2 pixels wider.
void stroke_line(Picture& target, const PixelRect& clip, float x0, float y0, float x1, float y1, float width,
                 Color color);

// Marks whose points are normalised to `rect`, drawn at an export's scale, clipped to `rect`.
void draw_marks(Picture& target, const PixelRect& rect, const std::vector<Mark>& marks, float scale);
void draw_marks(const PlacedPicture& target, const PixelRect& rect, const std::vector<Mark>& marks,
                float scale);

// The item's marks in its displayed space (through crop, turns and mirror).
std::vector<Mark> map_item_marks(const Item& item);
// The item's vanishing points in the rectangle's pixels.
std::vector<Vec2> map_vanishing_points(const Item& item, float x0, float y0, float x1, float y1);

}  // namespace qv
