#pragma once

// Moving items with the pointer: who moves, snapping the moving box to the items in view, the
// release that throws them or fills an image slot, and the click that selects a group.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/shell/app.h"
#include "base/rect.h"
#include "base/vec2.h"
#include "storage/board.h"
#include "storage/item.h"

namespace qv {

// Snapping reaches this far, in screen points.
inline constexpr float SNAP_REACH = 7.0f;
// A moved line lies on a target line when this close, in board units (one guide per line).
inline constexpr float GUIDE_MATCH = 0.001f;

using StartPositions = std::unordered_map<std::uint64_t, Vec2>;

// The position of every item that is neither locked nor pinned and is selected or carried.
StartPositions move_start_positions(const std::vector<Item>& items,
                                    const std::unordered_set<std::uint64_t>& selection,
                                    const std::unordered_set<std::uint64_t>& carried);
// The board rects of the moving items where they started, with their current sizes, in list
// order.
std::vector<Rect> drag_start_rects(const std::vector<Item>& items, const StartPositions& starts);
// The board rects of the unpinned items that are not moving and overlap `visible` (touching
// counts), in list order.
std::vector<Rect> snap_target_rects(const std::vector<Item>& items, const StartPositions& starts,
                                    const Rect& visible);
std::vector<std::uint64_t> moved_item_ids(StartPositions starts);

struct Snap {
  Vec2 offset;  // the raw offset corrected on each axis that snapped
  std::vector<SnapGuide> guides;
};
// Snaps the box `moving` shifted by `offset` to the nearest edge or centre line of the targets
// within `reach` board units, each axis on its own; ties keep the earlier target and, within a
// target, the earlier pair (left, centre, right against left, centre, right).
Snap snap_offset(const Rect& moving, Vec2 offset, const std::vector<Rect>& targets, float reach);

// One frame of a move by `d` screen points (not zero): the raw offset grows, the moving items
// follow it, snapped unless `snapping` is off, and selected pinned items follow the pointer on
// the screen. `guides` is rewritten.
void move_items(DragMove& move, std::vector<Item>& items, const std::unordered_set<std::uint64_t>& selection,
                const View& view, const Rect& canvas, Vec2 d, bool snapping, std::vector<SnapGuide>& guides);

// The only selected item when it is a picture that is neither locked nor pinned.
std::optional<std::uint64_t> single_dragged_image(const App& app);
// The last unlocked, unselected slot whose screen rect holds the point.
std::optional<std::uint64_t> slot_at_point(const std::vector<Item>& items,
                                           const std::unordered_set<std::uint64_t>& selection,
                                           const View& view, Vec2 canvas_origin, Vec2 point);
// The empty slot a drop at `hover` would fill: files dragged over the window, or one picture
// moved by the pointer. The painter asks every frame to highlight it.
std::optional<std::uint64_t> slot_under_drop(const App& app, std::optional<Vec2> hover, Vec2 canvas_origin);

// A primary press on item `hit` (`toggle`: Shift or Ctrl held) starts a move.
void start_move(App& app, std::uint64_t hit, bool toggle);
// The running move's frame; `d` is this frame's pointer movement in screen points.
void advance_move(App& app, DragMove& move, const Rect& canvas, Vec2 d, bool snapping);
// Puts the single dragged picture into the slot under the pointer; true when it did.
bool fill_slot_under_drop(App& app, std::optional<Vec2> hover, Vec2 canvas_origin);
// The move is over: thrown on, or, when it never moved, a click that selects the group under
// the pointer (unless `toggle`).
void end_move(App& app, DragMove move, std::optional<Vec2> pointer, Vec2 canvas_origin, bool toggle,
              Vec2 velocity);

}  // namespace qv
