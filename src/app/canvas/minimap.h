#pragma once

// The minimap in the canvas's bottom-right corner: every item as a patch or a tiny picture and
// the part the canvas shows; a click glides there, a drag jumps and pans.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "base/rect.h"
#include "base/vec2.h"
#include "storage/board.h"
#include "storage/item.h"
#include "ui/painter.h"

namespace qv {

struct App;

// The map of a frame: its extent W (board), scale s (points per board unit), size M = W × s
// and the canvas's part of the board V.
struct MinimapGeometry {
  Rect world;
  float scale = 0.0f;
  Vec2 size;
  Rect view;
};

// The canvas rect in board coordinates.
Rect visible_board_rect(const View& view, Vec2 canvas_size);

// None when the map is not shown: no unpinned item, or (unless a drag holds `held`) all of
// them in view.
std::optional<MinimapGeometry> minimap_geometry(const std::vector<Item>& items, const View& view,
                                                Vec2 canvas_size, const std::optional<Rect>& held);
// The board rect of the unpinned items; none without one.
std::optional<Rect> minimap_content(const std::vector<Item>& items);
// The same from the content's rect.
std::optional<MinimapGeometry> content_minimap_geometry(const std::optional<Rect>& content, const View& view,
                                                        Vec2 canvas_size, const std::optional<Rect>& held);

// Where the map's top-left stands: its bottom-right 14 left and 34 above the canvas's.
Vec2 minimap_origin(const Rect& canvas, Vec2 map_size);

// An item's patch: its board rect on the map, at least 2 × 2 points about its centre.
Rect minimap_item_rect(const Item& item, Vec2 map_min, Vec2 world_min, float scale);
// The viewport's rect on the map, clamped into it.
Rect minimap_viewport_rect(const MinimapGeometry& g, Vec2 map_min);

struct MinimapGlideTo {
  Vec2 point;
};
struct MinimapJumpTo {
  Vec2 point;
};
struct MinimapPanBy {
  Vec2 delta;
};
using MinimapAction = std::variant<std::monostate, MinimapGlideTo, MinimapJumpTo, MinimapPanBy>;

// What the map's pointer did this frame.
struct MinimapPointer {
  bool hovered = false;
  bool drag_started = false;
  bool dragging = false;  // a drag that began in an earlier frame goes on
  bool drag_stopped = false;
  bool clicked = false;    // a primary click without a drag
  std::optional<Vec2> at;  // the pointer
  Vec2 moved;              // the pointer's movement this frame, points
};
struct MinimapResult {
  MinimapAction action;
  bool drag_started = false;
  bool drag_stopped = false;
  bool hovered = false;
};
// The action for what the pointer did on a map whose top-left is `map_min`.
MinimapResult minimap_pointer_result(const MinimapGeometry& g, Vec2 map_min, const MinimapPointer& pointer);

// The card texture the canvas last showed for a picture, when still ready; none otherwise.
using MinimapTextures = std::function<std::optional<std::uint64_t>(const Item&)>;

// Paints the items in `order` (indices into `items`) on a map at `map_min`.
void paint_minimap_patches(Painter& painter, const MinimapGeometry& g, Vec2 map_min,
                           const std::vector<Item>& items, const std::vector<std::size_t>& order,
                           const MinimapTextures& textures);
// What paints the patches on a map at the given top-left.
using MinimapPatches = std::function<void(Painter&, Vec2 map_min)>;
// Paints the map at `map_min`: background, the patches, the viewport.
void paint_minimap(Painter& painter, const MinimapGeometry& g, Vec2 map_min, const MinimapPatches& patches);
void paint_minimap(Painter& painter, const MinimapGeometry& g, Vec2 map_min, const std::vector<Item>& items,
                   const std::vector<std::size_t>& order, const MinimapTextures& textures);

// The area "quiverlen-minimap": the painted map with one button for clicks and drags.
// `dragging` says whether a drag on the map was under way before this frame.
MinimapResult show_minimap(Vec2 top_left, const MinimapGeometry& g, const MinimapPatches& patches,
                           bool dragging);

// What the map keeps between frames: what it needs of the items, worked out again only when the
// board's revision changes, and its patches as the painter drew them, drawn anew only when the
// items, the map's place or scale, or the pictures' textures change.
struct MinimapPatchesKey {
  std::uint64_t revision = 0;
  Vec2 map_min;
  Vec2 world_min;
  float scale = 0.0f;
  std::uint64_t textures = 0;  // a digest of the textures the patches show
  friend bool operator==(const MinimapPatchesKey&, const MinimapPatchesKey&) = default;
};
struct MinimapKeep {
  std::optional<std::uint64_t> revision;
  std::optional<Rect> content;
  std::vector<std::size_t> order;
  std::unique_ptr<KeptDrawing> patches;
  MinimapPatchesKey patches_key;
  std::uint64_t patch_drawings = 0;  // how often the patches were drawn anew
};

// Applies a result: the held extent, the camera's move, the change time.
void apply_minimap_result(App& app, const Rect& canvas, const MinimapGeometry& g,
                          const MinimapResult& result);

// The host's step.
void minimap_step(App& app, const Rect& canvas);

}  // namespace qv
