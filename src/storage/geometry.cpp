#include "storage/geometry.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace qv {
namespace {

constexpr float kEpsilon = 1.1920929e-7f;  // 2^-23
constexpr Rect4 kWholePicture{0.0f, 0.0f, 1.0f, 1.0f};

// Only the two low bits of the stored value count.
int quarter_turns(std::uint8_t rotation) {
  return rotation & 3;
}

// Picture coordinates to displayed-picture coordinates: the turn first, then the mirror.
Vec2 display(Vec2 p, int r, bool flip) {
  Vec2 q = p;
  switch (r) {
    case 1:
      q = {1.0f - p.y, p.x};
      break;
    case 2:
      q = {1.0f - p.x, 1.0f - p.y};
      break;
    case 3:
      q = {p.y, 1.0f - p.x};
      break;
    default:
      break;
  }
  if (flip) q.x = 1.0f - q.x;
  return q;
}

Vec2 undisplay(Vec2 q, int r, bool flip) {
  if (flip) q.x = 1.0f - q.x;
  switch (r) {
    case 1:
      return {q.y, 1.0f - q.x};
    case 2:
      return {1.0f - q.x, 1.0f - q.y};
    case 3:
      return {1.0f - q.y, q.x};
    default:
      return q;
  }
}

struct Box {
  float x0;
  float y0;
  float x1;
  float y1;
};

// fmin/fmax ignore a NaN operand, so a half-NaN crop collapses to a zero extent rather than NaN.
Box displayed_box(const Rect4& crop, int r, bool flip) {
  const Vec2 a = display({crop[0], crop[1]}, r, flip);
  const Vec2 b = display({crop[2], crop[3]}, r, flip);
  return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.x, b.x), std::fmax(a.y, b.y)};
}

// The reader takes crops from files without range checks; such a crop cannot be divided by.
bool usable(const Box& box) {
  const float w = box.x1 - box.x0;
  const float h = box.y1 - box.y0;
  return std::isfinite(w) && std::isfinite(h) && w >= kEpsilon && h >= kEpsilon;
}

// The whole picture's displayed box is the unit square in every orientation.
Box crop_box(const Item& item) {
  const Box box = displayed_box(item.crop, quarter_turns(item.rotation), item.flip_x);
  return usable(box) ? box : Box{0.0f, 0.0f, 1.0f, 1.0f};
}

}  // namespace

bool has_visible_crop(const Item& item) {
  return usable(displayed_box(item.crop, quarter_turns(item.rotation), item.flip_x));
}

namespace {

const Rect4& shown_crop(const Item& item) {
  return usable(displayed_box(item.crop, quarter_turns(item.rotation), item.flip_x)) ? item.crop
                                                                                     : kWholePicture;
}

// Crop corners as the painter's texture coordinates see them: C0 top-left, C1 top-right,
// C2 bottom-right, C3 bottom-left, in picture coordinates.
Vec2 crop_corner(const Rect4& crop, int index) {
  switch (index) {
    case 0:
      return {crop[0], crop[1]};
    case 1:
      return {crop[2], crop[1]};
    case 2:
      return {crop[2], crop[3]};
    default:
      return {crop[0], crop[3]};
  }
}

// The crop corner shown at displayed corner k (top-left, top-right, bottom-right, bottom-left).
Vec2 shown_corner(const Rect4& crop, int k, int r, bool flip) {
  const int index = ((k ^ (flip ? 1 : 0)) - r + 4) & 3;
  return crop_corner(crop, index);
}

Vec2 lerp(Vec2 a, Vec2 b, float t) {
  return a * (1.0f - t) + b * t;
}

// One clipping pass: the edge line and the side of it that is kept.
struct ClipEdge {
  bool vertical_line;  // the edge line is x = value
  bool keep_greater;   // inside is coordinate >= value, else <= value
  float value;
};

bool inside(Vec2 p, const ClipEdge& edge) {
  const float c = edge.vertical_line ? p.x : p.y;
  // Written so that a NaN coordinate is outside.
  return edge.keep_greater ? c >= edge.value : c <= edge.value;
}

Vec2 crossing(Vec2 prev, Vec2 cur, const ClipEdge& edge) {
  const float e = edge.value;
  if (edge.vertical_line) return {e, prev.y + (e - prev.x) / (cur.x - prev.x) * (cur.y - prev.y)};
  return {prev.x + (e - prev.y) / (cur.y - prev.y) * (cur.x - prev.x), e};
}

std::vector<Vec2> clip_pass(const std::vector<Vec2>& points, const ClipEdge& edge) {
  std::vector<Vec2> out;
  out.reserve(points.size() + 1);
  Vec2 prev = points.back();
  bool prev_in = inside(prev, edge);
  for (const Vec2 cur : points) {
    const bool cur_in = inside(cur, edge);
    if (prev_in != cur_in) out.push_back(crossing(prev, cur, edge));
    if (cur_in) out.push_back(cur);
    prev = cur;
    prev_in = cur_in;
  }
  return out;
}

}  // namespace

Vec2 picture_to_item_uv(const Item& item, Vec2 picture_point) {
  const Vec2 d = display(picture_point, quarter_turns(item.rotation), item.flip_x);
  const Box box = crop_box(item);
  return {(d.x - box.x0) / (box.x1 - box.x0), (d.y - box.y0) / (box.y1 - box.y0)};
}

Vec2 item_to_picture_uv(const Item& item, Vec2 item_point) {
  const Box box = crop_box(item);
  const Vec2 d{box.x0 + (box.x1 - box.x0) * item_point.x, box.y0 + (box.y1 - box.y0) * item_point.y};
  return undisplay(d, quarter_turns(item.rotation), item.flip_x);
}

Rect4 visible_crop_rect(const Item& item) {
  const Box box = crop_box(item);
  return {box.x0, box.y0, box.x1, box.y1};
}

void crop_to_item_aspect(Item& item, Vec2 new_size) {
  const Vec2 old_size = item.size;
  item.size = new_size;
  // Written so that NaN sizes also count as not positive.
  if (!(old_size.x > 0.0f && old_size.y > 0.0f && new_size.x > 0.0f && new_size.y > 0.0f)) return;

  // The floor keeps an underflowed ratio from becoming a zero divisor.
  const float a = std::fmax(old_size.x / std::fmax(old_size.y, kEpsilon), kEpsilon);
  const float b = std::fmax(new_size.x / std::fmax(new_size.y, kEpsilon), kEpsilon);
  if (!std::isfinite(a) || !std::isfinite(b)) return;

  const Box box = crop_box(item);
  float cw = box.x1 - box.x0;
  float ch = box.y1 - box.y0;
  const float cx = (box.x0 + box.x1) * 0.5f;
  const float cy = (box.y0 + box.y1) * 0.5f;
  if (a > b) {
    cw = cw * (b / a);
  } else {
    ch = ch * (a / b);
  }

  const int r = quarter_turns(item.rotation);
  const Vec2 p = undisplay({cx - cw * 0.5f, cy - ch * 0.5f}, r, item.flip_x);
  const Vec2 q = undisplay({cx + cw * 0.5f, cy + ch * 0.5f}, r, item.flip_x);
  item.crop = {std::fmin(p.x, q.x), std::fmin(p.y, q.y), std::fmax(p.x, q.x), std::fmax(p.y, q.y)};
}

Vec2 screen_to_picture_uv(const Item& item, const Rect& rect, Vec2 screen_point) {
  const float s = (screen_point.x - rect.min.x) / std::fmax(rect.max.x - rect.min.x, kEpsilon);
  const float t = (screen_point.y - rect.min.y) / std::fmax(rect.max.y - rect.min.y, kEpsilon);

  const Rect4& crop = shown_crop(item);
  const int r = quarter_turns(item.rotation);
  const Vec2 tl = shown_corner(crop, 0, r, item.flip_x);
  const Vec2 tr = shown_corner(crop, 1, r, item.flip_x);
  const Vec2 br = shown_corner(crop, 2, r, item.flip_x);
  const Vec2 bl = shown_corner(crop, 3, r, item.flip_x);
  return lerp(lerp(tl, tr, s), lerp(bl, br, s), t);
}

Mark mark_to_item_space(const Item& item, const Mark& mark) {
  Mark out;
  out.shape = mark.shape;
  out.color = mark.color;
  out.points.reserve(mark.points.size());
  for (const Vec2 p : mark.points)
    out.points.push_back(picture_to_item_uv(item, p));
  return out;
}

std::vector<Vec2> clip_polygon_to_rect(const std::vector<Vec2>& points, const Rect& rect) {
  const std::array<ClipEdge, 4> edges{{
      {true, true, rect.min.x},
      {true, false, rect.max.x},
      {false, true, rect.min.y},
      {false, false, rect.max.y},
  }};
  std::vector<Vec2> work = points;
  for (const ClipEdge& edge : edges) {
    if (work.empty()) break;
    work = clip_pass(work, edge);
  }
  return work;
}

}  // namespace qv
