/*
 * Turns shapes, text and meshes into vertices and indices at the end of one ImGui draw list.
 * Simple shapes go through the list's own calls, while rect batches, concave fills, meshes and
 * kept drawings reserve room with PrimReserve and write into it directly. Colours are divided back
 * to straight alpha on the way, and point lists pass through one shared scratch buffer.
 * draw_and_keep paints into a separate list, cuts the result into segments and hands them to
 * draw_kept, which copies them into the current list as long as its state matches the one they
 * were made for.
 */
#include "ui/imgui_painter.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  // The size picks only among the proportional faces: 20 gets the face baked at 24 and is drawn
  // scaled down, while monospace text has one baked face for every size.
  ImFont* font = family == FontFamily::Monospace ? mono_font() : ui_font_for_size(size);
  if (font) return font;
  // An empty atlas gives null: measure_text and glyph_advance check for it, and AddText takes null
  // as the list's current font.
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  return atlas->Fonts.empty() ? nullptr : atlas->Fonts[0];
}

}  // namespace

// Goes through uintptr_t so that the integer has the width of a pointer before it is cast to one.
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

// Writes square-cornered quads straight into the list's buffers, one reserved batch per pass of
// the outer loop. Transparent rects take no vertices, and the others keep the order of the span.
void ImGuiPainter::fill_rects(std::span<const FilledRect> rects) {
  const ImVec2 uv = list_._Data->TexUvWhitePixel;
  // Carried across batches, so a run of equal colours is converted once.
  PremulColor last{};
  ImU32 col = 0;
  std::size_t next = 0;
  while (next < rects.size()) {
    // With 16-bit indices, a new vertex range starts exactly where AddRectFilled would start one,
    // so the list is the same as from one call per rect.
    std::size_t room = rects.size();
    if (sizeof(ImDrawIdx) == 2 && (list_.Flags & ImDrawListFlags_AllowVtxOffset)) {
      const unsigned current = list_._VtxCurrentIdx;
      // How many quads still fit below index 65535: an empty range takes 65535 / 4 = 16383. From
      // 65532 on not even one fits, so room is 1 and PrimReserve opens a new range for that rect;
      // the next pass then counts from the new index.
      room = current + 4 < (1u << 16) ? ((1u << 16) - 1 - current) / 4 : 1;
    }
    std::size_t end = next;
    std::size_t count = 0;
    for (; end < rects.size() && count < room; ++end)
      if (!rects[end].color.transparent()) ++count;
    // room is at least 1, so a count of zero means that the scan reached the end and found only
    // transparent rects.
    if (count == 0) return;
    list_.PrimReserve(static_cast<int>(count * 6), static_cast<int>(count * 4));
    // Read the cursors only after PrimReserve: it may move the buffers as they grow, and it
    // restarts _VtxCurrentIdx when it opens a new vertex range.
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
    // PrimReserve has grown the buffers but not moved the cursors. Without this, the next
    // primitive would overwrite the batch and reuse its indices.
    list_._VtxWritePtr = vtx;
    list_._IdxWritePtr = idx;
    list_._VtxCurrentIdx = index;
  }
}

Rect stroke_path_rect(const Rect& rect, float width, StrokeAlign align) {
  // ImGui strokes centred on the path: move the path by half the width.
  float shift = 0.0f;
  // A negative shift shrinks the rect: with a width of 2, (0,0)-(10,10) becomes (1,1)-(9,9).
  // Outside gives (-1,-1)-(11,11).
  if (align == StrokeAlign::Inside) shift = -width * 0.5f;
  if (align == StrokeAlign::Outside) shift = width * 0.5f;
  return {rect.min - Vec2{shift, shift}, rect.max + Vec2{shift, shift}};
}

void ImGuiPainter::stroke_rect(const Rect& rect, PremulColor color, float width, StrokeAlign align,
                               float radius, Corners corners) {
  // The negated comparison also turns away a NaN width.
  if (color.transparent() || !(width > 0.0f)) return;
  // The path's shift is added to the radius below: with a width of 2, a radius of 6 becomes 5
  // inside and 7 outside. It stops at 0 for wide inner strokes, and a square corner stays square
  // even when the path moves outwards.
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
  // Zero segments lets ImGui choose the count from the radius.
  list_.AddCircle(im(center), radius, to_imgui_color(color), 0, width);
}

void ImGuiPainter::polyline(std::span<const Vec2> points, PremulColor color, float width, bool closed) {
  if (color.transparent() || !(width > 0.0f) || points.size() < 2) return;
  // Refers to scratch_, so it holds only until the next im_points call.
  const std::vector<ImVec2>& p = im_points(points);
  list_.AddPolyline(p.data(), static_cast<int>(p.size()), to_imgui_color(color),
                    closed ? ImDrawFlags_Closed : ImDrawFlags_None, width);
}

void ImGuiPainter::dashed_path(std::span<const Vec2> points, PremulColor color, float width, float dash,
                               float gap) {
  if (color.transparent() || !(width > 0.0f)) return;
  // Each dash is an open line of its own and keeps the bends that fall inside it. A dash or gap
  // that is not positive and finite gives back the whole path as one run, drawn solid.
  for (const auto& line : dash_path(points, dash, gap))
    polyline(line, color, width, false);
}

void ImGuiPainter::fill_convex(std::span<const Vec2> points, PremulColor color) {
  // The points must form a convex outline; fill_concave takes the others by cutting them into
  // triangles first.
  if (color.transparent() || points.size() < 3) return;
  const std::vector<ImVec2>& p = im_points(points);
  list_.AddConvexPolyFilled(p.data(), static_cast<int>(p.size()), to_imgui_color(color));
}

void ImGuiPainter::fill_concave(std::span<const Vec2> points, PremulColor color) {
  if (color.transparent()) return;
  // The result indexes into `points`. It is empty for outlines with fewer than three distinct
  // corners or with no area, and then nothing may be reserved.
  const std::vector<std::uint32_t> triangles = triangulate_polygon(points);
  if (triangles.empty()) return;
  const ImU32 col = to_imgui_color(color);
  const ImVec2 uv = list_._Data->TexUvWhitePixel;
  // All points are written, even those the triangulation dropped, so that its indices stay valid
  // after adding the base. The reserved counts must match what the two loops write.
  list_.PrimReserve(static_cast<int>(triangles.size()), static_cast<int>(points.size()));
  // Taken after PrimReserve, which may restart the index, and before PrimWriteVtx, which advances
  // it with each vertex.
  const auto base = static_cast<ImDrawIdx>(list_._VtxCurrentIdx);
  for (const Vec2 p : points)
    list_.PrimWriteVtx(im(p), uv, col);
  for (const std::uint32_t i : triangles)
    list_.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
}

void ImGuiPainter::textured_mesh(std::uint64_t texture, std::span<const MeshVertex> vertices,
                                 std::span<const std::uint32_t> indices) {
  // Returns before the texture is pushed, so that push and pop stay paired.
  if (vertices.empty() || indices.empty()) return;
  // Must come before PrimReserve, which adds the indices to the current command: the texture
  // decides which command that is.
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
  // The end pointer is passed because a string_view need not be zero-terminated. A wrap width of 0
  // means no wrapping, and negative widths are raised to it.
  list_.AddText(font_for(font, size), size, im(top_left), to_imgui_color(color), text.data(),
                text.data() + text.size(), std::max(wrap_width, 0.0f));
}

Vec2 ImGuiPainter::measure_text(FontFamily font, float size, std::string_view text, float wrap_width) {
  // Uses the same font choice and wrap clamp as text, so the measured box matches what is drawn.
  // Without a font the size is zero.
  ImFont* f = font_for(font, size);
  if (!f) return {};
  const ImVec2 s =
      f->CalcTextSizeA(size, FLT_MAX, std::max(wrap_width, 0.0f), text.data(), text.data() + text.size());
  return {s.x, s.y};
}

float ImGuiPainter::glyph_advance(FontFamily font, float size, char32_t c) {
  ImFont* f = font_for(font, size);
  // The size check also guards the division below.
  if (!f || !(f->FontSize > 0.0f)) return 0.0f;
  // ImWchar is 16 bits here: code points beyond it draw as the fallback glyph.
  const float advance = c <= 0xFFFF ? f->GetCharAdvance(static_cast<ImWchar>(c)) : f->FallbackAdvanceX;
  // Advances are stored for the baked size: 12 in a face baked at 24 becomes 10 at size 20.
  return advance * size / f->FontSize;
}

const std::vector<ImVec2>& ImGuiPainter::im_points(std::span<const Vec2> points) {
  // Clearing keeps the capacity, so later calls of similar length do not allocate. It also
  // overwrites what earlier returned references show.
  scratch_.clear();
  for (const Vec2 p : points)
    scratch_.push_back(im(p));
  return scratch_;
}

namespace {

// A drawing's vertices and indices as the draw list held them, one segment per command.
class ImGuiKeptDrawing final : public KeptDrawing {
 public:
  // Positions count into the drawing's shared `vertices` and `indices`. Each segment's indices
  // start from 0, which lets draw_kept place it at whatever base the target list has reached.
  struct Segment {
    ImTextureID texture = nullptr;
    ImVec4 clip;
    bool own_clip = false;  // clipped inside the drawing, not only by the list
    std::size_t first_vertex = 0;
    unsigned vertex_count = 0;
    std::size_t first_index = 0;
    unsigned index_count = 0;  // indices from the segment's first vertex
  };

  // What the vertices were made for: the atlas's white pixel and line UVs, the list's flags,
  // fringe, texture and clip. A list that differs would draw them otherwise.
  static ImGuiKeptDrawing made_for(const ImDrawList& list) {
    ImGuiKeptDrawing kept;
    kept.white_uv_ = list._Data->TexUvWhitePixel;
    // One entry stands for the whole table of line UVs, and zeros stand for an atlas without one.
    kept.line_uv_ = list._Data->TexUvLines ? list._Data->TexUvLines[1] : ImVec4();
    // This flag decides how vertices are split into ranges, not how they look, so a list may
    // differ in it and still fit.
    kept.flags_ = list.Flags & ~ImDrawListFlags_AllowVtxOffset;
    kept.fringe_ = list._FringeScale;
    kept.texture_ = list._CmdHeader.TextureId;
    kept.clip_ = list._CmdHeader.ClipRect;
    return kept;
  }
  bool fits(const ImDrawList& list) const {
    // Reads the list's present state the same way and compares it exactly: even a slightly moved
    // clip makes the drawing unfit.
    const ImGuiKeptDrawing now = made_for(list);
    return same(now.white_uv_, white_uv_) && same(now.line_uv_, line_uv_) && now.flags_ == flags_ &&
           now.fringe_ == fringe_ && now.texture_ == texture_ && same(now.clip_, clip_);
  }

  std::vector<Segment> segments;
  std::vector<ImDrawVert> vertices;
  std::vector<ImDrawIdx> indices;

 private:
  static bool same(ImVec2 a, ImVec2 b) { return a.x == b.x && a.y == b.y; }
  static bool same(ImVec4 a, ImVec4 b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

  ImVec2 white_uv_;
  ImVec4 line_uv_;
  ImDrawListFlags flags_ = 0;
  float fringe_ = 1.0f;
  ImTextureID texture_ = nullptr;
  ImVec4 clip_;  // the clips drawn inside it are kept as they came out within this one
};

// A copy in 64-byte steps. The vertices of a large kept drawing are hundreds of kilobytes a
// frame, which the library's copy moves with a string instruction that callgrind counts once
// per byte, so the frame benchmark would count the copy and not the frame.
void copy_vertices(ImDrawVert* to, const ImDrawVert* from, std::size_t count) {
  auto* d = reinterpret_cast<unsigned char*>(to);
  const auto* s = reinterpret_cast<const unsigned char*>(from);
  // Counted in bytes, so a step may end inside a vertex. Ten vertices of 20 bytes are 200: three
  // steps of 64, then 8 left for memcpy.
  std::size_t n = count * sizeof(ImDrawVert);
#if defined(__SSE2__)
  for (; n >= 64; n -= 64, d += 64, s += 64) {
    // Unaligned loads and stores, since a segment can start at any vertex and so off a 16-byte
    // boundary.
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
    __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 48), e);
  }
#endif
  // The remaining bytes, or the whole copy where SSE2 is not available.
  std::memcpy(d, s, n);
}

bool same_clip(const ImVec4& a, const ImVec4& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

}  // namespace

std::unique_ptr<KeptDrawing> ImGuiPainter::draw_and_keep(const std::function<void(Painter&)>& paint) {
  // Records the state of list_ itself, since that is what later lists are compared with.
  auto kept = std::make_unique<ImGuiKeptDrawing>(ImGuiKeptDrawing::made_for(list_));
  // Drawn into a list of its own with this list's state, then copied in as any later frame is.
  ImDrawList own(list_._Data);
  // Gives the new list its first command, and resets flags and fringe scale, so both have to be
  // set after it.
  own._ResetForNewFrame();
  // With 16-bit indices a large drawing then spreads over several vertex ranges, each command
  // carrying its own VtxOffset.
  own.Flags = list_.Flags | ImDrawListFlags_AllowVtxOffset;
  own._FringeScale = list_._FringeScale;
  const ImVec4 clip = list_._CmdHeader.ClipRect;
  // The rect is already the outcome of all clips on list_, so it is set as it stands and not
  // intersected again.
  own.PushClipRect(ImVec2(clip.x, clip.y), ImVec2(clip.z, clip.w), false);
  own.PushTextureID(list_._CmdHeader.TextureId);
  {
    ImGuiPainter painter(own);
    paint(painter);
  }
  for (const ImDrawCmd& cmd : own.CmdBuffer) {
    // Empty commands have no index range to scan, and callbacks are not carried into the kept
    // drawing.
    if (cmd.ElemCount == 0 || cmd.UserCallback) continue;
    const ImDrawIdx* idx = own.IdxBuffer.Data + cmd.IdxOffset;
    // Finds the vertices this command uses, since commands can share a range. Indices from 40 to
    // 99 give 60 vertices, stored with indices 0 to 59.
    unsigned low = ~0u;
    unsigned high = 0;
    for (unsigned i = 0; i < cmd.ElemCount; ++i) {
      low = std::min<unsigned>(low, idx[i]);
      high = std::max<unsigned>(high, idx[i]);
    }
    ImGuiKeptDrawing::Segment segment;
    segment.texture = cmd.TextureId;
    segment.clip = cmd.ClipRect;
    // A segment under the outer clip needs no push of its own when it is drawn.
    segment.own_clip = !same_clip(cmd.ClipRect, clip);
    segment.first_vertex = kept->vertices.size();
    segment.vertex_count = high - low + 1;
    segment.first_index = kept->indices.size();
    segment.index_count = cmd.ElemCount;
    // A command's indices count from its VtxOffset, not from the start of the buffer.
    const ImDrawVert* first = own.VtxBuffer.Data + cmd.VtxOffset + low;
    kept->vertices.insert(kept->vertices.end(), first, first + segment.vertex_count);
    for (unsigned i = 0; i < cmd.ElemCount; ++i)
      kept->indices.push_back(static_cast<ImDrawIdx>(idx[i] - low));
    kept->segments.push_back(segment);
  }
  // The result needs no check: the drawing was made for the state list_ has now, provided `paint`
  // draws only through the painter it is given.
  draw_kept(*kept);
  return kept;
}

bool ImGuiPainter::draw_kept(const KeptDrawing& kept) {
  const auto* drawing = dynamic_cast<const ImGuiKeptDrawing*>(&kept);
  // Refuses before anything is added to the list, so on false the caller can draw the content
  // afresh.
  if (!drawing || !drawing->fits(list_)) return false;
  for (const ImGuiKeptDrawing::Segment& segment : drawing->segments) {
    // The stored clip was already cut to the outer one, which fits() found unchanged, so it is set
    // without intersecting.
    if (segment.own_clip)
      list_.PushClipRect(ImVec2(segment.clip.x, segment.clip.y), ImVec2(segment.clip.z, segment.clip.w),
                         false);
    // As textured_mesh does: a texture of its own for the segment, then back.
    const bool other_texture = segment.texture != list_._CmdHeader.TextureId;
    if (other_texture) list_.PushTextureID(segment.texture);
    // Clip and texture must be in place by now, because this adds the indices to the current
    // command.
    list_.PrimReserve(static_cast<int>(segment.index_count), static_cast<int>(segment.vertex_count));
    copy_vertices(list_._VtxWritePtr, drawing->vertices.data() + segment.first_vertex, segment.vertex_count);
    // Read after PrimReserve for the same reason as in textured_mesh. With a base of 100, kept
    // indices 0, 1, 2 become 100, 101, 102.
    const auto base = static_cast<ImDrawIdx>(list_._VtxCurrentIdx);
    const ImDrawIdx* from = drawing->indices.data() + segment.first_index;
    ImDrawIdx* to = list_._IdxWritePtr;
    for (unsigned i = 0; i < segment.index_count; ++i)
      to[i] = static_cast<ImDrawIdx>(base + from[i]);
    // Direct writes leave the cursors where they were; the next segment and later shapes start
    // from them.
    list_._VtxWritePtr += segment.vertex_count;
    list_._IdxWritePtr += segment.index_count;
    list_._VtxCurrentIdx += segment.vertex_count;
    if (other_texture) list_.PopTextureID();
    if (segment.own_clip) list_.PopClipRect();
  }
  return true;
}

void ImGuiPainter::push_clip(const Rect& rect) {
  // Intersects with the current clip, so a nested clip can only narrow it. Each push needs its
  // pop_clip.
  list_.PushClipRect(im(rect.min), im(rect.max), true);
}

void ImGuiPainter::pop_clip() {
  list_.PopClipRect();
}

}  // namespace qv
