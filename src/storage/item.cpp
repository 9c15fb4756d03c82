/*
 * Equality and look-ups for board items. Both searches walk the list in order and hand back
 * clones, so what a caller holds does not change with the list afterwards.
 */
#include "storage/item.h"

namespace qv {

bool Item::eq(const Item& o) const {
  const auto same_marks = [](const std::vector<Mark>& a, const std::vector<Mark>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!a[i].eq(b[i])) return false;
    return true;
  };
  return id == o.id && file == o.file && pos == o.pos && size == o.size && rotation == o.rotation &&
         flip_x == o.flip_x && grayscale == o.grayscale && analysis == o.analysis && guide == o.guide &&
         guide_orientation == o.guide_orientation && crop == o.crop && kind.eq(o.kind) &&
         locked == o.locked && pinned == o.pinned && tags == o.tags && same_marks(marks, o.marks) &&
         caption == o.caption && group == o.group && vanishing == o.vanishing &&
         adjust.brightness == o.adjust.brightness && adjust.contrast == o.adjust.contrast &&
         adjust.saturation == o.adjust.saturation;
}

std::optional<Item> find_item(const std::vector<Item>& items, std::uint64_t id) {
  for (const Item& item : items)
    if (item.id == id) return item.clone();
  return std::nullopt;
}

std::optional<Item> next_selected_item(const std::vector<Item>& items, std::size_t& pos,
                                       const std::unordered_set<std::uint64_t>& selected) {
  if (selected.empty()) {
    // Nothing can match an empty selection, so `pos` goes straight to where a fruitless walk would
    // leave it.
    pos = items.size();
    return std::nullopt;
  }
  for (; pos < items.size(); ++pos) {
    // The post-increment resumes the next call past this match: with ids 5, 7, 9 and 5 and 9
    // selected, successive calls leave `pos` at 1, then 3.
    if (selected.count(items[pos].id)) return items[pos++].clone();
  }
  return std::nullopt;
}

}  // namespace qv
