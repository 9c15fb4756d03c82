/*
 * Defines one plain struct per kind of drawing call, a variant over them, and a painter that
 * appends such values to a public list. A caller draws through the painter, then inspects
 * `records` directly or picks out one kind with `all` or `texts`. The list grows until `clear` is
 * called, so records of several frames run together unless it is emptied between them. The structs
 * own their data and stay valid after the drawing code has returned.
 */
#pragma once

// A Painter that keeps its calls as plain records, so tests can read what a frame drew.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "ui/painter.h"

namespace qv {

namespace paint_record {

// The defaults for radius and corners match those of `Painter::fill_rect`, so a plain fill
// compares the same either way.
struct FillRect {
  Rect rect;
  PremulColor color;
  float radius = 0.0f;
  Corners corners = CornersAll;
};
struct StrokeRect {
  Rect rect;
  PremulColor color;
  float width = 0.0f;
  StrokeAlign align = StrokeAlign::Center;
  float radius = 0.0f;
  Corners corners = CornersAll;
};
struct FillCircle {
  Vec2 center;
  float radius = 0.0f;
  PremulColor color;
};
struct StrokeCircle {
  Vec2 center;
  float radius = 0.0f;
  PremulColor color;
  float width = 0.0f;
};
// `Painter::line` ends up here too, as two points with `closed` false.
struct Polyline {
  std::vector<Vec2> points;
  PremulColor color;
  float width = 0.0f;
  bool closed = false;
};
// Holds the whole path with its dash and gap lengths, not the separate dashes.
struct DashedPath {
  std::vector<Vec2> points;
  PremulColor color;
  float width = 0.0f;
  float dash = 0.0f;
  float gap = 0.0f;
};
struct FillConvex {
  std::vector<Vec2> points;
  PremulColor color;
};
// Has the same fields as FillConvex but must be its own type, since records are told apart by type
// alone.
struct FillConcave {
  std::vector<Vec2> points;
  PremulColor color;
};
// A `Painter::quad` arrives as one of these, with four vertices and six indices.
struct Mesh {
  std::uint64_t texture = 0;
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
};
struct Text {
  FontFamily font = FontFamily::Proportional;
  float size = 0.0f;
  Vec2 top_left;
  PremulColor color;
  std::string text;
  float wrap_width = 0.0f;
};
struct PushClip {
  Rect rect;
};
// Carries no data; its place in the list says which push it ends.
struct PopClip {};

}  // namespace paint_record

using PaintRecord = std::variant<paint_record::FillRect, paint_record::StrokeRect, paint_record::FillCircle,
                                 paint_record::StrokeCircle, paint_record::Polyline, paint_record::DashedPath,
                                 paint_record::FillConvex, paint_record::FillConcave, paint_record::Mesh,
                                 paint_record::Text, paint_record::PushClip, paint_record::PopClip>;

// Leaves `fill_rects`, `draw_and_keep` and `draw_kept` as the base has them: a batch becomes one
// FillRect per rect, and a drawing meant to be kept is recorded directly and yields null, so it is
// recorded again whenever it is redrawn.
class RecordingPainter final : public Painter {
 public:
  // Text is measured without fonts: every code point is `advance` × size wide, every line
  // `line_height` × size high, and wrapping breaks at spaces (or inside a word that is too long).
  static constexpr float advance = 0.5f;
  static constexpr float line_height = 1.0f;

  // The overrides repeat no default arguments, so a call that leaves out the radius or corners has
  // to go through a `Painter` reference.
  void fill_rect(const Rect& rect, PremulColor color, float radius, Corners corners) override;
  void stroke_rect(const Rect& rect, PremulColor color, float width, StrokeAlign align, float radius,
                   Corners corners) override;
  void fill_circle(Vec2 center, float radius, PremulColor color) override;
  void stroke_circle(Vec2 center, float radius, PremulColor color, float width) override;
  void polyline(std::span<const Vec2> points, PremulColor color, float width, bool closed) override;
  void dashed_path(std::span<const Vec2> points, PremulColor color, float width, float dash,
                   float gap) override;
  void fill_convex(std::span<const Vec2> points, PremulColor color) override;
  void fill_concave(std::span<const Vec2> points, PremulColor color) override;
  void textured_mesh(std::uint64_t texture, std::span<const MeshVertex> vertices,
                     std::span<const std::uint32_t> indices) override;
  void text(FontFamily font, float size, Vec2 top_left, PremulColor color, std::string_view text,
            float wrap_width) override;
  Vec2 measure_text(FontFamily font, float size, std::string_view text, float wrap_width) override;
  float glyph_advance(FontFamily font, float size, char32_t c) override;
  void push_clip(const Rect& rect) override;
  void pop_clip() override;

  std::vector<PaintRecord> records;

  // The records of one kind, in drawing order.
  template <class Record>
  std::vector<Record> all() const {
    // `Record` must be one of the variant's types, each listed once, or `get_if` does not compile.
    // The results are copies, unaffected by a later `clear`.
    std::vector<Record> found;
    for (const PaintRecord& r : records)
      if (const auto* p = std::get_if<Record>(&r)) found.push_back(*p);
    return found;
  }
  // The drawn texts, in drawing order.
  std::vector<std::string> texts() const;
  void clear() { records.clear(); }
};

}  // namespace qv
