#include "ui/imgui_painter.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/fonts.h"

namespace qv {

namespace {

ImVec2 im(Vec2 v) {
  return {v.x, v.y};
}

ImDrawFlags corner_flags(Corners corners) {
  ImDrawFlags flags = 0;
  if (corners & CornerTopLeft) flags |= ImDrawFlags_RoundCornersTopLeft;
  if (corners & CornerTopRight) flags |= ImDrawFlags_RoundCornersTopRight;
  if (corners & CornerBottomLeft) flags |= ImDrawFlags_RoundCornersBottomLeft;
  if (corners & CornerBottomRight) flags |= ImDrawFlags_RoundCornersBottomRight;
  // ImGui reads "no corner flag" as all corners.
  return flags == 0 ? ImDrawFlags_RoundCornersNone : flags;
}

// The interface faces once load_ui_fonts has run; before that (bare test contexts) the atlas's
// first font, which the draw list would otherwise not know outside a frame.
ImFont* font_for(FontFamily family, float size) {
  ImFont* font = family == FontFamily::Monospace ? mono_font() : ui_font_for_size(size);
  if (font) return font;
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  return atlas->Fonts.empty() ? nullptr : atlas->Fonts[0];
}

}  // namespace

ImTextureID texture_id(std::uint64_t texture) {
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
}

ImU32 to_imgui_color(PremulColor color) {
  const auto s = straight_rgba(color);
  return IM_COL32(s[0], s[1], s[2], s[3]);
}

void ImGuiPainter::fill_rect(const Rect& rect, PremulColor color, float radius, Corners corners) {
  if (color.transparent()) return;
  list_.AddRectFilled(im(rect.min), im(rect.max), to_imgui_color(color), radius, corner_flags(corners));
}

void ImGuiPainter::fill_rects(std::span<const FilledRect> rects) {
  const ImVec2 uv = list_._Data->TexUvWhitePixel;
  PremulColor last{};
  ImU32 col = 0;
  std::size_t next = 0;
  while (next < rects.size()) {
    // With 16-bit indices, a new vertex range starts exactly where AddRectFilled would start one,
    // so the list is the same as from one call per rect.
    std::size_t room = rects.size();
    if (sizeof(ImDrawIdx) == 2 && (list_.Flags & ImDrawListFlags_AllowVtxOffset)) {
      const unsigned current = list_._VtxCurrentIdx;
      room = current + 4 < (1u << 16) ? ((1u << 16) - 1 - current) / 4 : 1;
    }
    std::size_t end = next;
    std::size_t count = 0;
    for (; end < rects.size() && count < room; ++end)
      if (!rects[end].color.transparent()) ++count;
    if (count == 0) return;
    list_.PrimReserve(static_cast<int>(count * 6), static_cast<int>(count * 4));
    ImDrawVert* vtx = list_._VtxWritePtr;
    ImDrawIdx* idx = list_._IdxWritePtr;
    unsigned index = list_._VtxCurrentIdx;
    for (; next < end; ++next) {
      const FilledRect& r = rects[next];
      if (r.color.transparent()) continue;
      if (!(r.color == last)) {
        last = r.color;
        col = to_imgui_color(last);
      }
      // The corners and triangles of ImDrawList::PrimRect.
      vtx[0] = {ImVec2(r.rect.min.x, r.rect.min.y), uv, col};
      vtx[1] = {ImVec2(r.rect.max.x, r.rect.min.y), uv, col};
      vtx[2] = {ImVec2(r.rect.max.x, r.rect.max.y), uv, col};
      vtx[3] = {ImVec2(r.rect.min.x, r.rect.max.y), uv, col};
      const auto i = static_cast<ImDrawIdx>(index);
      idx[0] = i;
      idx[1] = static_cast<ImDrawIdx>(i + 1);
      idx[2] = static_cast<ImDrawIdx>(i + 2);
      idx[3] = i;
      idx[4] = static_cast<ImDrawIdx>(i + 2);
      idx[5] = static_cast<ImDrawIdx>(i + 3);
      vtx += 4;
      idx += 6;
      index += 4;
    }
    list_._VtxWritePtr = vtx;
    list_._IdxWritePtr = idx;
    list_._VtxCurrentIdx = index;
  }
}

Rect stroke_path_rect(const Rect& rect, float width, StrokeAlign align) {
  // ImGui strokes centred on the path: move the path by half the width.
  float shift = 0.0f;
  if (align == StrokeAlign::Inside) shift = -width * 0.5f;
  if (align == StrokeAlign::Outside) shift = width * 0.5f;
  return {rect.min - Vec2{shift, shift}, rect.max + Vec2{shift, shift}};
}

void ImGuiPainter::stroke_rect(const Rect& rect, PremulColor color, float width, StrokeAlign align,
                               float radius, Corners corners) {
  if (color.transparent() || !(width > 0.0f)) return;
  const Rect path = stroke_path_rect(rect, width, align);
  // The path's corners stay concentric with the edge's.
  const float r = radius > 0.0f ? std::max(radius + (path.max.x - rect.max.x), 0.0f) : 0.0f;
  list_.AddRect(im(path.min), im(path.max), to_imgui_color(color), r, corner_flags(corners), width);
}

void ImGuiPainter::fill_circle(Vec2 center, float radius, PremulColor color) {
  if (color.transparent() || !(radius > 0.0f)) return;
  list_.AddCircleFilled(im(center), radius, to_imgui_color(color));
}

void ImGuiPainter::stroke_circle(Vec2 center, float radius, PremulColor color, float width) {
  if (color.transparent() || !(radius > 0.0f) || !(width > 0.0f)) return;
  list_.AddCircle(im(center), radius, to_imgui_color(color), 0, width);
}

void ImGuiPainter::polyline(std::span<const Vec2> points, PremulColor color, float width, bool closed) {
  if (color.transparent() || !(width > 0.0f) || points.size() < 2) return;
  const std::vector<ImVec2>& p = im_points(points);
  list_.AddPolyline(p.data(), static_cast<int>(p.size()), to_imgui_color(color),
                    closed ? ImDrawFlags_Closed : ImDrawFlags_None, width);
}

void ImGuiPainter::dashed_path(std::span<const Vec2> points, PremulColor color, float width, float dash,
                               float gap) {
  if (color.transparent() || !(width > 0.0f)) return;
  for (const auto& line : dash_path(points, dash, gap))
    polyline(line, color, width, false);
}

void ImGuiPainter::fill_convex(std::span<const Vec2> points, PremulColor color) {
  if (color.transparent() || points.size() < 3) return;
  const std::vector<ImVec2>& p = im_points(points);
  list_.AddConvexPolyFilled(p.data(), static_cast<int>(p.size()), to_imgui_color(color));
}

void ImGuiPainter::fill_concave(std::span<const Vec2> points, PremulColor color) {
  if (color.transparent()) return;
  const std::vector<std::uint32_t> triangles = triangulate_polygon(points);
  if (triangles.empty()) return;
  const ImU32 col = to_imgui_color(color);
  const ImVec2 uv = list_._Data->TexUvWhitePixel;
  list_.PrimReserve(static_cast<int>(triangles.size()), static_cast<int>(points.size()));
  const auto base = static_cast<ImDrawIdx>(list_._VtxCurrentIdx);
  for (const Vec2 p : points)
    list_.PrimWriteVtx(im(p), uv, col);
  for (const std::uint32_t i : triangles)
    list_.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
}

void ImGuiPainter::textured_mesh(std::uint64_t texture, std::span<const MeshVertex> vertices,
                                 std::span<const std::uint32_t> indices) {
  if (vertices.empty() || indices.empty()) return;
  list_.PushTextureID(texture_id(texture));
  list_.PrimReserve(static_cast<int>(indices.size()), static_cast<int>(vertices.size()));
  const auto base = static_cast<ImDrawIdx>(list_._VtxCurrentIdx);
  // A mesh is mostly one tint: divide it back once.
  PremulColor last = vertices.front().color;
  ImU32 col = to_imgui_color(last);
  for (const MeshVertex& v : vertices) {
    if (!(v.color == last)) {
      last = v.color;
      col = to_imgui_color(last);
    }
    list_.PrimWriteVtx(im(v.pos), im(v.uv), col);
  }
  for (const std::uint32_t i : indices)
    list_.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
  list_.PopTextureID();
}

void ImGuiPainter::text(FontFamily font, float size, Vec2 top_left, PremulColor color, std::string_view text,
                        float wrap_width) {
  if (color.transparent() || text.empty()) return;
  list_.AddText(font_for(font, size), size, im(top_left), to_imgui_color(color), text.data(),
                text.data() + text.size(), std::max(wrap_width, 0.0f));
}

Vec2 ImGuiPainter::measure_text(FontFamily font, float size, std::string_view text, float wrap_width) {
  ImFont* f = font_for(font, size);
  if (!f) return {};
  const ImVec2 s =
      f->CalcTextSizeA(size, FLT_MAX, std::max(wrap_width, 0.0f), text.data(), text.data() + text.size());
  return {s.x, s.y};
}

float ImGuiPainter::glyph_advance(FontFamily font, float size, char32_t c) {
  ImFont* f = font_for(font, size);
  if (!f || !(f->FontSize > 0.0f)) return 0.0f;
  // ImWchar is 16 bits here: code points beyond it draw as the fallback glyph.
  const float advance = c <= 0xFFFF ? f->GetCharAdvance(static_cast<ImWchar>(c)) : f->FallbackAdvanceX;
  return advance * size / f->FontSize;
}

const std::vector<ImVec2>& ImGuiPainter::im_points(std::span<const Vec2> points) {
  scratch_.clear();
  for (const Vec2 p : points)
    scratch_.push_back(im(p));
  return scratch_;
}

void ImGuiPainter::push_clip(const Rect& rect) {
  list_.PushClipRect(im(rect.min), im(rect.max), true);
}

void ImGuiPainter::pop_clip() {
  list_.PopClipRect();
}

}  // namespace qv
