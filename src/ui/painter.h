#pragma once

// What the canvas draws with. Colours are premultiplied RGBA, as the board's looks are given;
// an implementation turns them into whatever its renderer blends.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/rect.h"
#include "base/vec2.h"

namespace qv {

struct PremulColor {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  static constexpr PremulColor opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r, g, b, 255};
  }
  // Every channel, alpha included, times f, rounded and kept in 0..255; a NaN factor is 0.
  PremulColor at(float f) const;
  bool transparent() const { return a == 0; }
  friend constexpr bool operator==(PremulColor, PremulColor) = default;
};

inline constexpr PremulColor WHITE = PremulColor::opaque(255, 255, 255);
inline constexpr PremulColor BLACK = PremulColor::opaque(0, 0, 0);

// Straight (unmultiplied) RGBA of a premultiplied colour: each colour channel divided back by
// alpha, rounded, at most 255. Fully transparent gives all zeros.
std::array<std::uint8_t, 4> straight_rgba(PremulColor color);

// Where a stroke lies relative to the rectangle's edge.
enum class StrokeAlign : std::uint8_t { Center, Inside, Outside };

enum class FontFamily : std::uint8_t { Proportional, Monospace };

// Which corners a radius rounds.
enum Corners : std::uint8_t {
  CornerTopLeft = 1,
  CornerTopRight = 2,
  CornerBottomLeft = 4,
  CornerBottomRight = 8,
  CornersAll = 15,
};

struct MeshVertex {
  Vec2 pos;
  Vec2 uv;
  PremulColor color;
};

// A textured quad of two triangles (0, 1, 2) and (0, 2, 3).
struct TexturedQuad {
  std::uint64_t texture = 0;
  std::array<MeshVertex, 4> vertices;
  static constexpr std::array<std::uint32_t, 6> indices{0, 1, 2, 0, 2, 3};
};

// One plain rect of a colour, for drawing many at once.
struct FilledRect {
  Rect rect;
  PremulColor color;
};

// What a painter drew once and keeps to draw again unchanged; each painter keeps its own form.
class KeptDrawing {
 public:
  virtual ~KeptDrawing() = default;
};

class Painter {
 public:
  virtual ~Painter() = default;

  // Draws what `paint` draws and gives it kept, for draw_kept in later frames; a painter that
  // keeps nothing only draws and gives none.
  virtual std::unique_ptr<KeptDrawing> draw_and_keep(const std::function<void(Painter&)>& paint) {
    paint(*this);
    return nullptr;
  }
  // Draws a kept drawing again; false when it is not one this painter can draw as it is now.
  virtual bool draw_kept(const KeptDrawing&) { return false; }

  virtual void fill_rect(const Rect& rect, PremulColor color, float radius = 0.0f,
                         Corners corners = CornersAll) = 0;
  // The same as fill_rect on each in turn; a renderer may take them in one go.
  virtual void fill_rects(std::span<const FilledRect> rects) {
    for (const FilledRect& r : rects)
      fill_rect(r.rect, r.color);
  }
  virtual void stroke_rect(const Rect& rect, PremulColor color, float width, StrokeAlign align,
                           float radius = 0.0f, Corners corners = CornersAll) = 0;
  virtual void fill_circle(Vec2 center, float radius, PremulColor color) = 0;
  virtual void stroke_circle(Vec2 center, float radius, PremulColor color, float width) = 0;
  virtual void polyline(std::span<const Vec2> points, PremulColor color, float width,
                        bool closed = false) = 0;
  // Dashes of `dash` length with `gap` between them along the path, the first dash starting at
  // the first point. A closed shape repeats its first point at the end.
  virtual void dashed_path(std::span<const Vec2> points, PremulColor color, float width, float dash,
                           float gap) = 0;
  virtual void fill_convex(std::span<const Vec2> points, PremulColor color) = 0;
  // Any simple polygon (no self-crossings), in either winding.
  virtual void fill_concave(std::span<const Vec2> points, PremulColor color) = 0;
  virtual void textured_mesh(std::uint64_t texture, std::span<const MeshVertex> vertices,
                             std::span<const std::uint32_t> indices) = 0;
  // `top_left` is the top-left corner of the laid-out text; a positive `wrap_width` wraps it.
  virtual void text(FontFamily font, float size, Vec2 top_left, PremulColor color, std::string_view text,
                    float wrap_width = 0.0f) = 0;
  virtual Vec2 measure_text(FontFamily font, float size, std::string_view text, float wrap_width = 0.0f) = 0;
  // How far one code point moves the pen at `size`, from the face text at that size is drawn with.
  virtual float glyph_advance(FontFamily font, float size, char32_t c) = 0;
  // Clips what follows to `rect` within the current clip, until the matching pop_clip.
  virtual void push_clip(const Rect& rect) = 0;
  virtual void pop_clip() = 0;

  void line(Vec2 a, Vec2 b, PremulColor color, float width) {
    const std::array<Vec2, 2> points{a, b};
    polyline(points, color, width);
  }
  void quad(const TexturedQuad& q) { textured_mesh(q.texture, q.vertices, q.indices); }
};

// The dashes of a path: one polyline per dash, which keeps the path's corners it passes.
// Dash or gap lengths that are not positive give the path as one line.
std::vector<std::vector<Vec2>> dash_path(std::span<const Vec2> points, float dash, float gap);

// Triangles covering a simple polygon, as index triples into `points`, by ear clipping.
// Repeated and collinear points are allowed; fewer than three distinct points give none.
std::vector<std::uint32_t> triangulate_polygon(std::span<const Vec2> points);

}  // namespace qv
