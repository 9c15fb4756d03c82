/*
 * Draws a round magnifier at the pointer by painting the board's Image items a second time,
 * enlarged about the disc's centre and cut to its outline. show_magnifier decides whether it
 * appears and supplies the foreground painter and the textures. paint_loupe then lays down the
 * disc, one textured mesh per picture in paint order, the ring and the label. The outline computed
 * once per call serves as background, clipping shape and ring.
 */
#include "app/canvas/loupe.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <variant>

#include "app/canvas/camera.h"
#include "app/canvas/decorations.h"
#include "app/canvas/paint_order.h"
#include "app/pictures/texture_access.h"
#include "app/shell/app.h"
#include "storage/geometry.h"
#include "ui/imgui_painter.h"
#include "ui/text_field.h"

namespace qv {

namespace {

constexpr PremulColor kDisc = PremulColor::opaque(30, 31, 34);

// The texture for the magnified size; while it loads, the one the canvas shows.
std::optional<TextureView> loupe_texture(App& app, TextureSource& textures, const Item& item,
                                         Vec2 magnified) {
  const TextureLookup state = textures.texture_for(item.file, card_filter(app, item), magnified);
  if (const auto* ready = std::get_if<TextureView>(&state)) return *ready;
  // Keyed by item id: a picture with no entry here gives no texture, and paint_loupe leaves it
  // out.
  const auto last = app.pictures.last_shown_keys.find(item.id);
  if (last == app.pictures.last_shown_keys.end()) return std::nullopt;
  return textures.ready(last->second);
}

}  // namespace

std::vector<Vec2> loupe_outline(Vec2 center) {
  std::vector<Vec2> points;
  points.reserve(72);
  // Points lie 5 degrees apart and the first is not repeated at the end, so whoever strokes the
  // outline has to close it.
  for (int i = 0; i < 72; ++i) {
    const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 72.0f;
    points.push_back(center + Vec2{std::cos(angle), std::sin(angle)} * LOUPE_RADIUS);
  }
  return points;
}

Rect loupe_source_square(Vec2 center, float zoom) {
  // 240 is the disc's diameter, twice LOUPE_RADIUS, and has to change with it. At zoom 3 the
  // square is 80 points wide, so half is 40.
  const float half = 240.0f / zoom * 0.5f;
  return {center - Vec2{half, half}, center + Vec2{half, half}};
}

std::string loupe_label(float zoom) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f\u00d7", static_cast<double>(zoom));
  return text;
}

std::vector<MeshVertex> loupe_picture_mesh(const Item& item, const Rect& shown, Vec2 center, float zoom,
                                           const std::vector<Vec2>& outline) {
  // Scaling about the centre keeps what is under the pointer in place: at zoom 3 an edge 10 points
  // left of the centre lands 30 points left of it.
  const Rect magnified{center + (shown.min - center) * zoom, center + (shown.max - center) * zoom};
  // Written as a negation so that a width or height that is not a number is turned away too.
  if (!(magnified.width() > 0.0f && magnified.height() > 0.0f)) return {};
  const std::vector<Vec2> clipped = clip_polygon_to_rect(outline, magnified);
  if (clipped.size() < 3) return {};
  std::vector<MeshVertex> mesh;
  mesh.reserve(clipped.size());
  // The coordinate is worked out from the whole magnified rect, so cutting the outline does not
  // shift or stretch the picture.
  for (const Vec2 p : clipped)
    mesh.push_back({p, screen_to_picture_uv(item, magnified, p), WHITE});
  return mesh;
}

void paint_loupe(App& app, Painter& painter, TextureSource& textures, Vec2 canvas_origin, Vec2 center) {
  const float zoom = app.study.loupe_zoom;
  const std::vector<Vec2> outline = loupe_outline(center);
  painter.fill_convex(outline, kDisc);
  const Rect source = loupe_source_square(center, zoom);
  const std::vector<Item>& items = app.board.items;
  const std::vector<std::size_t> order =
      items_in_paint_order(items, [](const Item& item) { return item.kind.is<Kind::Image>(); });
  std::vector<std::uint32_t> indices;
  for (const std::size_t index : order) {
    const Item& item = items[index];
    const Rect shown = item_screen_rect(item, app.board.view, canvas_origin);
    // Checked before the texture lookup, so no magnified texture is asked for when a picture
    // cannot reach the disc.
    if (!shown.intersects(source)) continue;
    const auto texture = loupe_texture(app, textures, item, shown.size() * zoom);
    if (!texture) continue;
    const std::vector<MeshVertex> mesh = loupe_picture_mesh(item, shown, center, zoom, outline);
    if (mesh.empty()) continue;
    indices.clear();
    // A fan from vertex 0: five vertices give 0-1-2, 0-2-3 and 0-3-4. This works because a convex
    // outline cut by a rect stays convex.
    for (std::uint32_t i = 1; i + 1 < mesh.size(); ++i)
      indices.insert(indices.end(), {0u, i, i + 1});
    painter.textured_mesh(texture->id, mesh, indices);
  }
  std::vector<Vec2> ring = outline;
  // Repeating the first point closes the ring.
  ring.push_back(outline.front());
  // The wider dark line goes first and leaves a 1.5-point edge on both sides of the accent line.
  painter.polyline(ring, PremulColor{0, 0, 0, 150}, 5.0f);
  painter.polyline(ring, ACCENT, 2.0f);
  const std::string label = loupe_label(zoom);
  const Vec2 extent = painter.measure_text(FontFamily::Proportional, 13.0f, label);
  // The label's centre sits 14 points below the disc's edge, which is 120 from the centre.
  const Vec2 pill_center{center.x, center.y + 134.0f};
  const Vec2 half = (extent + Vec2{12.0f, 6.0f}) * 0.5f;
  painter.fill_rect({pill_center - half, pill_center + half}, PremulColor{0, 0, 0, 190}, 8.0f);
  painter.text(FontFamily::Proportional, 13.0f, pill_center - extent * 0.5f, WHITE, label);
}

void show_magnifier(App& app, const FrameInput& input, const Rect& canvas) {
  if (text_field_had_keys() || focus_requested(app.editing) || !magnifier_held(input)) return;
  if (!input.pointer_inside || !canvas.contains(input.pointer)) return;
  // A painter layer over everything, not an area: an area would count as a panel and refuse
  // the presses under it.
  ImGuiPainter painter(*ImGui::GetForegroundDrawList());
  AppTextures textures(app);
  paint_loupe(app, painter, textures, canvas.min, input.pointer);
  app.cursor = Cursor::Hidden;
  app.repainter->request_repaint();
}

}  // namespace qv
