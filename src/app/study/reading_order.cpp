/*
 * Cuts the pictures, sorted by vertical centre, into rows and sorts each row by left edge.
 */
#include "app/study/reading_order.h"

#include <algorithm>
#include <compare>

namespace qv {

std::vector<std::uint64_t> reading_order(const std::vector<Item>& items) {
  std::vector<const Item*> pictures;
  for (const Item& item : items)
    if (item.kind.is<Kind::Image>()) pictures.push_back(&item);
  const auto centre = [](const Item* item) { return item->pos.y + item->size.y * 0.5f; };
  // strong_order ranks even NaN consistently, which the sort relies on.
  std::stable_sort(pictures.begin(), pictures.end(),
                   [&](const Item* a, const Item* b) { return std::strong_order(centre(a), centre(b)) < 0; });
  std::vector<std::uint64_t> ids;
  ids.reserve(pictures.size());
  auto row = pictures.begin();
  while (row != pictures.end()) {
    // A first picture spanning 0 to 100 takes in centres up to 100. The search starts after it, so
    // each row holds at least one picture and the loop ends.
    const float bottom = (*row)->pos.y + (*row)->size.y;
    auto end = std::find_if(row + 1, pictures.end(), [&](const Item* item) { return bottom < centre(item); });
    std::stable_sort(row, end,
                     [](const Item* a, const Item* b) { return std::strong_order(a->pos.x, b->pos.x) < 0; });
    for (auto it = row; it != end; ++it)
      ids.push_back((*it)->id);
    row = end;
  }
  return ids;
}

}  // namespace qv
