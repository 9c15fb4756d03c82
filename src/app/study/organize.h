#pragma once

// Organizing the selection: align, space evenly, and the grid arrange that sorting also uses.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/rect.h"
#include "base/vec2.h"
#include "storage/item.h"

namespace qv {

struct App;

using SortValues = std::unordered_map<std::uint64_t, float>;

// Valued items first by value, then reading order (vertical centre, then x).
bool arrange_is_less(const Item& a, const Item& b, const SortValues* values);

enum class AlignKind : std::uint8_t { Left, Center, Right, Top, Middle, Bottom };

// Indices of the selected items that are neither locked nor pinned, in list order.
std::vector<std::size_t> organize_candidates(const App& app);
// Lines the candidates up on one edge or centre line of their bounding box (two or more).
void align_selection(App& app, AlignKind kind);
// Equal gaps between three or more candidates along x (across) or y, the outer extent kept.
void space_evenly(App& app, bool across);
// The candidates in position order along the axis, equal positions in list order.
std::vector<std::size_t> space_evenly_order(const std::vector<Item>& items, std::vector<std::size_t> cands,
                                            bool across);

// Whether the align bar shows this frame.
bool align_bar_shown(const App& app);
// Where the bar's top-left corner stands.
Vec2 align_bar_origin(const Rect& canvas);
// The bar's content: the action clicked this frame, if any, lands in one of the two outputs.
void align_bar_ui(std::optional<AlignKind>& align, std::optional<bool>& space);
// The area "quiverlen-align" at `top_left` holding the bar in its frame.
void show_align_bar_area(Vec2 top_left, std::optional<AlignKind>& align, std::optional<bool>& space);
// The bar when it shows, and what was clicked in it.
void show_align_bar(App& app, const Rect& canvas);

}  // namespace qv
