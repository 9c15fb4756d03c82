#pragma once

#include <cstddef>
#include <vector>

#include "storage/item.h"

namespace qv {

// Unpinned frames, then the other unpinned items, then pinned items; each group in list order.
// Indices into `items` rather than copies: a large board is walked every frame.
inline std::vector<std::size_t> items_in_paint_order(const std::vector<Item>& items) {
  std::vector<std::size_t> order;
  order.reserve(items.size());
  const auto group = [&](auto wanted) {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (wanted(items[i])) order.push_back(i);
  };
  group([](const Item& item) { return !item.pinned && item.kind.is<Kind::Frame>(); });
  group([](const Item& item) { return !item.pinned && !item.kind.is<Kind::Frame>(); });
  group([](const Item& item) { return item.pinned.has_value(); });
  return order;
}

}  // namespace qv
