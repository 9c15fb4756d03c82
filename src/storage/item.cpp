#include "storage/item.h"

namespace qv {

std::optional<Item> find_item(const std::vector<Item>& items, std::uint64_t id) {
  for (const Item& item : items)
    if (item.id == id) return item.clone();
  return std::nullopt;
}

std::optional<Item> next_selected_item(const std::vector<Item>& items, std::size_t& pos,
                                       const std::unordered_set<std::uint64_t>& selected) {
  if (selected.empty()) {
    pos = items.size();
    return std::nullopt;
  }
  for (; pos < items.size(); ++pos) {
    if (selected.count(items[pos].id)) return items[pos++].clone();
  }
  return std::nullopt;
}

}  // namespace qv
