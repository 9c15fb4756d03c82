#pragma once

// What the canvas draws around and over items to show their state: the selection outline, the
// dashed outline of selected groups, lock and pin badges, tag chips and the drop-to-fill pill.

#include <algorithm>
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

// The selection as a sorted list: every grouped item is looked up in it each frame, and a few
// comparisons beat hashing each id.
std::vector<std::uint64_t> sorted_selection(const std::unordered_set<std::uint64_t>& selection);

// Per group id, the union of its selected members' unmoved screen rects, in the order the
// groups are first met.
struct GroupRects {
  std::vector<std::uint64_t> groups;
  std::vector<Rect> rects;
  void add(std::uint64_t group, const Rect& member);
};

// The same over a whole list; `unmoved` gives an item's unmoved screen rect.
template <class Unmoved>
std::vector<Rect> selected_group_rects(const std::vector<Item>& items,
                                       const std::unordered_set<std::uint64_t>& selection, Unmoved unmoved) {
  GroupRects found;
  const std::vector<std::uint64_t> selected = sorted_selection(selection);
  for (const Item& item : items)
    if (item.group && std::binary_search(selected.begin(), selected.end(), item.id))
      found.add(*item.group, unmoved(item));
  return found.rects;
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
