#pragma once

// What the canvas draws around and over items to show their state: the selection outline, the
// dashed outline of selected groups, lock and pin badges, tag chips and the drop-to-fill pill.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/rect.h"
#include "storage/item.h"
#include "ui/badges.h"
#include "ui/painter.h"

namespace qv {

inline constexpr PremulColor ACCENT = PremulColor::opaque(90, 160, 255);
inline constexpr float BADGE_MIN_SIDE = 36.0f;

void paint_selection_outline(Painter& painter, const Rect& rect, bool unlocked);

struct BadgeFlag {
  bool present = false;
  BadgeKind kind = BadgeKind::Lock;
};
// The kinds whose flag is set, in order.
std::vector<BadgeKind> collect_badges(std::initializer_list<BadgeFlag> flags);

// The item's badges along its top-right corner; none on a rect whose smaller side is under 36.
void paint_badges(Painter& painter, const Rect& rect, bool locked, bool pinned);

// Per group id, the union of its selected members' unmoved screen rects, in the order the
// groups are first met in the list. `unmoved` gives an item's unmoved screen rect.
template <class Unmoved>
std::vector<Rect> selected_group_rects(const std::vector<Item>& items,
                                       const std::unordered_set<std::uint64_t>& selection, Unmoved unmoved) {
  std::vector<Rect> rects;
  if (selection.empty()) return rects;
  std::vector<std::uint64_t> groups;
  for (const Item& item : items) {
    if (!item.group || !selection.contains(item.id)) continue;
    const Rect r = unmoved(item);
    std::size_t g = 0;
    while (g < groups.size() && groups[g] != *item.group)
      ++g;
    if (g == groups.size()) {
      groups.push_back(*item.group);
      rects.push_back(r);
    } else {
      rects[g] = {{std::min(rects[g].min.x, r.min.x), std::min(rects[g].min.y, r.min.y)},
                  {std::max(rects[g].max.x, r.max.x), std::max(rects[g].max.y, r.max.y)}};
    }
  }
  return rects;
}

void paint_group_outline(Painter& painter, const Rect& group);

// One row of chips under `rect`, reaching at most to max(right, left + 160); the first chip that
// does not fit ends the row.
void paint_tag_chips(Painter& painter, const Rect& rect, const std::vector<std::string>& tags);

// The accent ring round the slot and the pill above it; `label` is the slot's label.
void paint_drop_hint(Painter& painter, const Rect& slot, const std::string& label);

// The rect a box-select or crop drag spans, filled faintly and outlined.
void paint_drag_box(Painter& painter, Vec2 start, Vec2 pointer);
// The frame shown while files are dragged over the window.
void paint_drop_frame(Painter& painter, const Rect& canvas);

}  // namespace qv
