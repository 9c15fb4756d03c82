#pragma once

// The pointer's drags on the board: which press starts what, the resize handle and its rule,
// and the box selection. Moving items is in moving.h.

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "base/rect.h"
#include "base/vec2.h"
#include "storage/board.h"
#include "storage/item.h"

namespace qv {

struct App;

// Half the side of the resize handle's square on an item's bottom-right corner, screen points.
inline constexpr float RESIZE_HANDLE_REACH = 6.0f;
// The narrowest a shape-keeping item gets, in screen points.
inline constexpr float MIN_RESIZE_SCREEN_WIDTH = 16.0f;
inline constexpr float MIN_NOTE_WIDTH = 80.0f;
inline constexpr Vec2 MIN_BOX_ITEM_SIZE{160.0f, 74.0f};  // frames, slots and drawings
// A Ctrl-click is a box of less than this, in screen points.
inline constexpr float LINK_CLICK_REACH = 4.0f;

// The selected, unlocked item whose resize handle lies under the screen point, the last in the
// list first.
std::optional<std::uint64_t> resize_handle_at(const std::vector<Item>& items,
                                              const std::unordered_set<std::uint64_t>& selection,
                                              const View& view, Vec2 canvas_origin, Vec2 point);

// Width over height for the kinds that keep their shape (pictures, palettes, file and link
// cards). None for the others, and none when the ratio cannot be kept (a zero or non-finite
// side), so no later step divides by it.
std::optional<float> resize_aspect(const Item& item);

// The size an item takes when its bottom-right corner is `d` board units from its top-left
// corner, at zoom `zoom`. Sizes stay finite: a result that is not keeps the item's size.
Vec2 resized_size(const Item& item, std::optional<float> aspect, Vec2 d, float zoom);

// The ids a box (screen points) takes: frames lying wholly inside it, any other kind touching
// it; locked and pinned items too. In list order, before groups are completed.
std::vector<std::uint64_t> items_in_box(const std::vector<Item>& items, const View& view, Vec2 canvas_origin,
                                        const Rect& box);

// Does any of the rects hold the point (edges included).
bool any_contains(const std::vector<Rect>& rects, Vec2 point);

// Presses and double-clicks handed to other areas (minimal forms in pointer_needed.cpp).
// The measure and perspective tools: true when the tool took the primary press.
bool tool_press(App& app, Vec2 canvas_origin, Vec2 point);

}  // namespace qv
