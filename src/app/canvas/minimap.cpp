/*
 * Shows a small map of the board with the visible part outlined, and turns clicks and drags on it
 * into camera moves. Each step derives the geometry from the content bounds and the view, paints
 * the patches, reads the pointer and applies the result. The world rect stored when a drag starts
 * is shared state: it freezes the map's scale and also tells the next step that a drag is running.
 * Bounds and paint order are kept per board revision, and the painted patches are kept until their
 * key changes.
 */
#include "app/canvas/minimap.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "app/canvas/camera.h"
#include "app/canvas/decorations.h"
#include "app/canvas/paint.h"
#include "app/canvas/paint_order.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "looks/cards.h"
#include "ui/areas.h"
#include "ui/imgui_painter.h"

namespace qv {

namespace {

constexpr PremulColor kBackdrop{0, 0, 0, 190};
constexpr PremulColor kNoTexture = PremulColor::opaque(95, 95, 95);
constexpr PremulColor kNoColours = PremulColor::opaque(120, 120, 120);
constexpr PremulColor kFrame = PremulColor::opaque(110, 110, 110);
constexpr PremulColor kSlot = PremulColor::opaque(130, 130, 130);
constexpr PremulColor kNoCard = PremulColor::opaque(120, 120, 130);
constexpr PremulColor kViewFill{11, 19, 31, 31};

PremulColor rgb(const Color& c) {
  return PremulColor::opaque(c[0], c[1], c[2]);
}

Rect grown(const Rect& r, float by) {
  return {r.min - Vec2{by, by}, r.max + Vec2{by, by}};
}

Rect united(const Rect& a, const Rect& b) {
  return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)},
          {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
}

bool inside(const Rect& inner, const Rect& outer) {
  return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
         inner.max.y <= outer.max.y;
}

Vec2 clamped(Vec2 p, const Rect& r) {
  return {std::clamp(p.x, r.min.x, r.max.x), std::clamp(p.y, r.min.y, r.max.y)};
}

// Patches that are one filled rect each, gathered into runs for Painter::fill_rects: a large
// board is thousands of them, and the draw list is the same as from one call per patch.
class PatchRuns {
 public:
  explicit PatchRuns(Painter& painter) : painter_(painter) {}
  PatchRuns(const PatchRuns&) = delete;
  PatchRuns& operator=(const PatchRuns&) = delete;
  // The last, partly filled run is painted here, so the painter has to outlive this object.
  ~PatchRuns() { flush(); }
  void fill(const Rect& r, PremulColor color) {
    // A full buffer is painted before it takes the next patch: 600 fills in a row go out as 256,
    // 256 and 88.
    if (count_ == runs_.size()) flush();
    runs_[count_++] = FilledRect{r, color};
  }
  // Before anything else is painted, so the order stays.
  void flush() {
    if (count_ > 0) painter_.fill_rects(std::span<const FilledRect>(runs_.data(), count_));
    count_ = 0;
  }

 private:
  Painter& painter_;
  std::array<FilledRect, 256> runs_;
  std::size_t count_ = 0;
};

void paint_item(PatchRuns& runs, Painter& painter, const Item& item, const Rect& r,
                const MinimapTextures& textures) {
  // The case numbers are positions in the kind's variant, so reordering its alternatives means
  // renumbering them. Cases that call the painter directly flush first, or patches gathered
  // earlier would land on top of them.
  switch (item.kind.value.index()) {
    case 0:  // Image
      if (const auto texture = textures(item)) {
        runs.flush();
        painter.quad(image_quad(*texture, r, item, WHITE, 0.0f));
      } else {
        runs.fill(r, kNoTexture);
      }
      return;
    case 1: {  // Palette
      const auto& colors = item.kind.get<Kind::Palette>()->colors;
      // A palette is shown by its first colour alone.
      runs.fill(r, colors.empty() ? kNoColours : rgb(colors.front()));
      return;
    }
    case 2:  // Note
      runs.fill(r, rgb(note_colors(item.kind.get<Kind::Note>()->color).body));
      return;
    case 3:  // Frame
      runs.flush();
      painter.stroke_rect(r, kFrame, 1.0f, StrokeAlign::Inside);
      return;
    case 4:  // Placeholder
      runs.flush();
      painter.stroke_rect(r, kSlot, 1.0f, StrokeAlign::Inside);
      return;
    // A Drawing gets no patch, though it still counts towards the content bounds.
    case 6:  // Drawing
      return;
    default: {  // File, Link
      const std::optional<FileCardLook> look = file_card_look(item.kind);
      runs.fill(r, look ? rgb(look->color) : kNoCard);
    }
  }
}

// The texture under a cache key, while it is ready.
std::optional<std::uint64_t> ready_texture_id(const App& app, const std::string& key) {
  const TextureState* state = app.pictures.textures.find(key);
  const Texture* texture = state ? ready_texture(*state) : nullptr;
  if (!texture) return std::nullopt;
  return (*texture)->id();
}

// The texture the canvas last drew for a picture, while it is still ready.
std::optional<std::uint64_t> shown_texture(const App& app, std::uint64_t id) {
  const auto key = app.pictures.last_shown_keys.find(id);
  if (key == app.pictures.last_shown_keys.end()) return std::nullopt;
  return ready_texture_id(app, key->second);
}

// Spreads every input bit over the whole word, so that nearby ids do not give nearby values. The
// multiplications wrap, which is well defined for unsigned numbers.
std::uint64_t mixed(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// Changes whenever a picture's shown texture does: a sum over the pictures the canvas has drawn
// (only they can show one), which does not depend on the map's order of visits.
std::uint64_t shown_textures_digest(const App& app) {
  // Mixing the id together with the texture ties each texture to its picture before the values are
  // added. A texture that is not ready counts as 0, so becoming ready changes the sum as well.
  std::uint64_t digest = 0;
  for (const auto& [id, key] : app.pictures.last_shown_keys)
    digest += mixed(mixed(id) ^ ready_texture_id(app, key).value_or(0));
  return digest;
}

}  // namespace

Rect visible_board_rect(const View& view, Vec2 canvas_size) {
  // The inverse of board * zoom + offset, measured from the canvas's corner. With offset -100,
  // zoom 2 and a canvas 800 wide, the board is visible from x 50 to 450.
  return {(Vec2{} - view.offset) / view.zoom, (canvas_size - view.offset) / view.zoom};
}

std::optional<Rect> minimap_content(const std::vector<Item>& items) {
  std::optional<Rect> content;
  for (const Item& item : items) {
    // Pinned items do not stretch the map; a board holding nothing else has no content and so no
    // map.
    if (item.pinned) continue;
    const Rect r{item.pos, item.pos + item.size};
    content = content ? united(*content, r) : r;
  }
  return content;
}

std::optional<MinimapGeometry> minimap_geometry(const std::vector<Item>& items, const View& view,
                                                Vec2 canvas_size, const std::optional<Rect>& held) {
  return content_minimap_geometry(minimap_content(items), view, canvas_size, held);
}

std::optional<MinimapGeometry> content_minimap_geometry(const std::optional<Rect>& content, const View& view,
                                                        Vec2 canvas_size, const std::optional<Rect>& held) {
  if (!content) return std::nullopt;
  MinimapGeometry g;
  g.view = visible_board_rect(view, canvas_size);
  // During a drag the stored world is used as it is and the test for content in view is skipped.
  // Otherwise the map would rescale or vanish under the pointer as the view moves.
  if (held) {
    g.world = *held;
  } else {
    // With all content already in view there is no map.
    if (inside(*content, g.view)) return std::nullopt;
    const Rect u = united(*content, g.view);
    // The margin is 3% of the longer side, added on every side: 1000 by 500 grows by 30 to 1060 by
    // 560.
    g.world = grown(u, 0.03f * std::max(u.width(), u.height()));
  }
  // Fits the world into 200 by 140 points with one scale for both axes: 1060 by 560 gives about
  // 0.189 and a map of 200 by 106. The floor of 1 avoids dividing by zero.
  g.scale = std::min(200.0f / std::max(g.world.width(), 1.0f), 140.0f / std::max(g.world.height(), 1.0f));
  g.size = g.world.size() * g.scale;
  // A board of far-flung numbers may give no map that can be drawn.
  if (!(std::isfinite(g.scale) && g.scale > 0.0f && std::isfinite(g.size.x) && std::isfinite(g.size.y)))
    return std::nullopt;
  return g;
}

Vec2 minimap_origin(const Rect& canvas, Vec2 map_size) {
  // Leaves 14 points to the right of the map and 34 below it.
  return canvas.max - map_size - Vec2{14.0f, 34.0f};
}

Rect minimap_item_rect(const Item& item, Vec2 map_min, Vec2 world_min, float scale) {
  Rect r{map_min + (item.pos - world_min) * scale, map_min + (item.pos + item.size - world_min) * scale};
  const Vec2 c = r.center();
  // A patch is at least 2 points in each direction and grows about its own centre, so tiny items
  // stay visible in the right place.
  const Vec2 half{std::max(r.width() * 0.5f, 1.0f), std::max(r.height() * 0.5f, 1.0f)};
  return {c - half, c + half};
}

Rect minimap_viewport_rect(const MinimapGeometry& g, Vec2 map_min) {
  const Rect map{map_min, map_min + g.size};
  // With a held world the view can leave the map, so both corners are clamped to its edge.
  return {clamped(map_min + (g.view.min - g.world.min) * g.scale, map),
          clamped(map_min + (g.view.max - g.world.min) * g.scale, map)};
}

MinimapResult minimap_pointer_result(const MinimapGeometry& g, Vec2 map_min, const MinimapPointer& pointer) {
  MinimapResult result;
  result.hovered = pointer.hovered;
  // Undoes the map's scaling: at scale 0.2, 10 points on the map are 50 on the board.
  const auto board_point = [&](Vec2 p) { return g.world.min + (p - map_min) / g.scale; };
  if (pointer.drag_started && pointer.at) {
    result.drag_started = true;
    // A drag that begins inside the viewport only takes hold of it, and panning follows from the
    // next frame. One that begins outside first brings the view to that point.
    if (!minimap_viewport_rect(g, map_min).contains(*pointer.at))
      result.action = MinimapJumpTo{board_point(*pointer.at)};
  } else if (pointer.dragging) {
    const Vec2 delta = pointer.moved / g.scale;
    // A drag held still yields no action, so apply_minimap_result does not stamp a change for it.
    if (delta != Vec2{}) result.action = MinimapPanBy{delta};
  } else if (pointer.clicked && pointer.at) {
    result.action = MinimapGlideTo{board_point(*pointer.at)};
  }
  result.drag_stopped = pointer.drag_stopped;
  return result;
}

void paint_minimap_patches(Painter& painter, const MinimapGeometry& g, Vec2 map_min,
                           const std::vector<Item>& items, const std::vector<std::size_t>& order,
                           const MinimapTextures& textures) {
  PatchRuns runs(painter);
  for (const std::size_t index : order) {
    const Item& item = items[index];
    paint_item(runs, painter, item, minimap_item_rect(item, map_min, g.world.min, g.scale), textures);
  }
}

void paint_minimap(Painter& painter, const MinimapGeometry& g, Vec2 map_min, const std::vector<Item>& items,
                   const std::vector<std::size_t>& order, const MinimapTextures& textures) {
  paint_minimap(painter, g, map_min,
                [&](Painter& p, Vec2 at) { paint_minimap_patches(p, g, at, items, order, textures); });
}

void paint_minimap(Painter& painter, const MinimapGeometry& g, Vec2 map_min, const MinimapPatches& patches) {
  const Rect map{map_min, map_min + g.size};
  // The clip matches the backdrop with its 2-point rim and cuts off patches that stick out, as
  // items can when the world is held.
  painter.push_clip(grown(map, 2.0f));
  painter.fill_rect(grown(map, 2.0f), kBackdrop, 6.0f);
  patches(painter, map_min);
  const Rect viewport = minimap_viewport_rect(g, map_min);
  painter.fill_rect(viewport, kViewFill);
  painter.stroke_rect(viewport, ACCENT, 1.5f, StrokeAlign::Inside);
  painter.pop_clip();
}

MinimapResult show_minimap(Vec2 top_left, const MinimapGeometry& g, const MinimapPatches& patches,
                           bool dragging) {
  // Room for the backdrop's 2-point rim round the map.
  begin_bare_area("quiverlen-minimap", top_left, 2.0f);
  // One invisible button as large as the map takes the pointer. Its actual rect, not top_left,
  // gives the corner used for both painting and hit positions.
  ImGui::InvisibleButton("map", ImVec2(g.size.x, g.size.y));
  const ImVec2 lo = ImGui::GetItemRectMin();
  const Vec2 map_min{lo.x, lo.y};
  {
    ImGuiPainter painter(*ImGui::GetWindowDrawList());
    paint_minimap(painter, g, map_min, patches);
  }
  const ImGuiIO& io = ImGui::GetIO();
  MinimapPointer pointer;
  pointer.hovered = ImGui::IsItemHovered();
  const bool active = ImGui::IsItemActive();
  // ImGui reports dragging only once the pointer has passed its drag threshold, so a press with a
  // slight wobble remains a click.
  const bool dragged = active && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
  // True for a single frame: apply_minimap_result then stores the world, and the next call arrives
  // with dragging set.
  pointer.drag_started = dragged && !dragging;
  pointer.dragging = dragging && active;
  pointer.drag_stopped = dragging && !active;
  // A click is a release over the map with no drag running, so the end of a drag does not also
  // start a glide.
  pointer.clicked = !dragging && ImGui::IsItemDeactivated() && pointer.hovered;
  if (ImGui::IsMousePosValid()) pointer.at = Vec2{io.MousePos.x, io.MousePos.y};
  pointer.moved = {io.MouseDelta.x, io.MouseDelta.y};
  ImGui::End();
  return minimap_pointer_result(g, map_min, pointer);
}

void apply_minimap_result(App& app, const Rect& canvas, const MinimapGeometry& g,
                          const MinimapResult& result) {
  CanvasState& state = app.canvas_state;
  // The hold and the cursor are handled before the early return below, because a drag can start or
  // stop without any action.
  if (result.drag_started) state.minimap_world = g.world;
  if (result.drag_stopped) state.minimap_world.reset();
  if (result.hovered) app.cursor = Cursor::Grab;
  if (std::holds_alternative<std::monostate>(result.action)) return;
  View& view = app.board.view;
  const float z = view.zoom;
  const Vec2 c = canvas.size() * 0.5f;
  if (const auto* glide = std::get_if<MinimapGlideTo>(&result.action)) {
    // An offset of c - point * z puts the point in the middle: with a canvas 800 wide, zoom 2 and
    // x 300, the offset is -200 and 300 * 2 - 200 is 400.
    glide_to_view(app, View{c - glide->point * z, z});
  } else if (const auto* jump = std::get_if<MinimapJumpTo>(&result.action)) {
    // Camera motion is stopped before the offset is set, so that a glide under way does not
    // compete with the drag.
    stop_camera_motion(app);
    view.offset = c - jump->point * z;
  } else if (const auto* pan = std::get_if<MinimapPanBy>(&result.action)) {
    stop_camera_motion(app);
    // Moving the viewport right over the board shifts the content left, hence the minus; the zoom
    // turns board distance into screen distance.
    view.offset = view.offset - pan->delta * z;
  }
  stamp_change(app);
}

void minimap_step(App& app, const Rect& canvas) {
  std::optional<Rect>& held = app.canvas_state.minimap_world;
  MinimapKeep& keep = app.canvas_state.minimap_keep;
  // Rescans the items only when the revision differs, so a change to them has to raise
  // board_revision to reach the map. While the map is off nothing is scanned, and the stale
  // revision triggers the scan once it is on again.
  if (app.minimap && keep.revision != app.board_revision) {
    keep.content = minimap_content(app.board.items);
    fill_paint_order(app.board.items, keep.order);
    keep.revision = app.board_revision;
  }
  const std::optional<MinimapGeometry> g =
      app.minimap ? content_minimap_geometry(keep.content, app.board.view, canvas.size(), held)
                  : std::nullopt;
  if (!g) {
    held.reset();  // no map, so no drag on it to end
    return;
  }
  const auto patches = [&app, &keep, &g](Painter& painter, Vec2 map_min) {
    // Everything that moves or recolours a patch goes into the key. The viewport is painted
    // separately, so panning inside a held world can reuse the kept patches, while a change of
    // world or scale repaints them.
    const MinimapPatchesKey key{app.board_revision, map_min, g->world.min, g->scale,
                                shown_textures_digest(app)};
    // Repaints as well when the painter reports that it could not draw the kept patches.
    if (keep.patches && keep.patches_key == key && painter.draw_kept(*keep.patches)) return;
    // The card the canvas drew, without counting as drawn: the budget must not keep every
    // picture for a map of 200 points.
    const auto textures = [&app](const Item& item) { return shown_texture(app, item.id); };
    keep.patches = painter.draw_and_keep(
        [&](Painter& p) { paint_minimap_patches(p, *g, map_min, app.board.items, keep.order, textures); });
    keep.patches_key = key;
    ++keep.patch_drawings;
  };
  // Whether a world is held is read before the result is applied, so the pointer is judged by the
  // state the previous step left.
  const MinimapResult result = show_minimap(minimap_origin(canvas, g->size), *g, patches, held.has_value());
  apply_minimap_result(app, canvas, *g, result);
}

}  // namespace qv
