#pragma once

#include <cstddef>
#include <vector>

#include "storage/item.h"

namespace qv {

// Unpinned frames, then the other unpinned items, then pinned items; each group in list order,
// restricted to the items `keep` accepts. Indices into `items` rather than copies, in one pass:
// a large board is walked every frame.
template <class Keep>
std::vector<std::size_t> items_in_paint_order(const std::vector<Item>& items, Keep keep) {
  std::vector<std::size_t> frames;
  std::vector<std::size_t> others;
  std::vector<std::size_t> pinned;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    if (!keep(item)) continue;
    if (item.pinned)
      pinned.push_back(i);
    else if (item.kind.is<Kind::Frame>())
      frames.push_back(i);
    else
      others.push_back(i);
  }
  frames.reserve(frames.size() + others.size() + pinned.size());
  frames.insert(frames.end(), others.begin(), others.end());
  frames.insert(frames.end(), pinned.begin(), pinned.end());
  return frames;
}

// The same order for every item, written into `order` so its room is kept between frames.
inline void fill_paint_order(const std::vector<Item>& items, std::vector<std::size_t>& order) {
  order.clear();
  order.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!items[i].pinned && items[i].kind.is<Kind::Frame>()) order.push_back(i);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!items[i].pinned && !items[i].kind.is<Kind::Frame>()) order.push_back(i);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].pinned) order.push_back(i);
}

inline std::vector<std::size_t> items_in_paint_order(const std::vector<Item>& items) {
  return items_in_paint_order(items, [](const Item&) { return true; });
}

}  // namespace qv
