#pragma once

// The Painter over an ImGui draw list.

#include <imgui.h>

#include <cstdint>
#include <vector>

#include "ui/painter.h"

namespace qv {

// ImGui's renderer blends straight alpha, so every premultiplied colour is divided back once,
// here.
ImU32 to_imgui_color(PremulColor color);

// The toolkit's handle of an uploaded texture.
ImTextureID texture_id(std::uint64_t texture);

// The rect whose centred stroke of `width` lies on, inside or outside `rect`'s edge.
Rect stroke_path_rect(const Rect& rect, float width, StrokeAlign align);

class ImGuiPainter final : public Painter {
 public:
  explicit ImGuiPainter(ImDrawList& list) : list_(list) {}

  void fill_rect(const Rect& rect, PremulColor color, float radius, Corners corners) override;
  void fill_rects(std::span<const FilledRect> rects) override;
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
  // Keeps the vertices and indices the drawing made, and copies them into later lists.
  std::unique_ptr<KeptDrawing> draw_and_keep(const std::function<void(Painter&)>& paint) override;
  bool draw_kept(const KeptDrawing& kept) override;

 private:
  // The points in ImGui's type, in a buffer kept between calls.
  const std::vector<ImVec2>& im_points(std::span<const Vec2> points);

  ImDrawList& list_;
  std::vector<ImVec2> scratch_;
};

}  // namespace qv
