// Laying items out in rows.

#include "app/study/organize.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <vector>

#include "app/editing/editing.h"
#include "app/shell/app.h"

namespace qv {

namespace {

// The total order of floats: NaNs sort consistently instead of breaking the sort.
std::strong_ordering total_order(float a, float b) {
  return std::strong_order(a, b);
}

}  // namespace

bool arrange_is_less(const Item& a, const Item& b, const SortValues* values) {
  if (values && !values->empty()) {
    const auto va = values->find(a.id);
    const auto vb = values->find(b.id);
    const bool has_a = va != values->end();
    const bool has_b = vb != values->end();
    if (has_a != has_b) return has_a;
    if (has_a && total_order(va->second, vb->second) != 0) return total_order(va->second, vb->second) < 0;
  }
  const float ca = a.pos.y + a.size.y * 0.5f;
  const float cb = b.pos.y + b.size.y * 0.5f;
  if (total_order(ca, cb) != 0) return total_order(ca, cb) < 0;
  return a.pos.x < b.pos.x;
}

void App::arrange_grid(bool same_height, const SortValues* values) {
  std::unordered_set<std::uint64_t> chosen = editing.selection;
  if (chosen.empty())
    for (const Item& item : board.items)
      chosen.insert(item.id);
  std::vector<std::size_t> cands;
  for (std::size_t i = 0; i < board.items.size(); ++i) {
    const Item& item = board.items[i];
    if (chosen.contains(item.id) && !item.kind.is<Kind::Frame>() && !item.locked && !item.pinned)
      cands.push_back(i);
  }
  if (cands.empty()) return;
  push_undo(*this);
  Vec2 origin{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  for (std::size_t i : cands) {
    origin.x = std::min(origin.x, board.items[i].pos.x);
    origin.y = std::min(origin.y, board.items[i].pos.y);
  }
  std::stable_sort(cands.begin(), cands.end(), [&](std::size_t a, std::size_t b) {
    return arrange_is_less(board.items[a], board.items[b], values);
  });
  if (same_height) {
    std::vector<float> heights;
    for (std::size_t i : cands)
      heights.push_back(board.items[i].size.y);
    std::sort(heights.begin(), heights.end(), [](float a, float b) { return total_order(a, b) < 0; });
    const float m = heights[heights.size() / 2];
    for (std::size_t i : cands) {
      Vec2& size = board.items[i].size;
      // A height that is zero or not finite gives no aspect to keep, and a width that would
      // overflow is no size: such an item keeps the size it has.
      if (!(size.y > 0.0f) || !std::isfinite(size.y)) continue;
      const float width = (m / size.y) * size.x;
      if (!std::isfinite(width) || !std::isfinite(m)) continue;
      size = {width, m};
    }
  }
  float area = 0.0f;
  float widest = 0.0f;
  for (std::size_t i : cands) {
    const Vec2 size = board.items[i].size;
    area += (size.x + 16.0f) * (size.y + 16.0f);
    widest = std::max(widest, size.x);
  }
  const float row_width = std::max(std::sqrt(area * 1.6f), widest);
  float x = 0.0f;
  float row_y = 0.0f;
  float row_h = 0.0f;
  for (std::size_t i : cands) {
    Item& item = board.items[i];
    if (x > 0.0f && row_width < x + item.size.x) {
      row_y += row_h + 16.0f;
      row_h = 0.0f;
      x = 0.0f;
    }
    item.pos = {origin.x + x, origin.y + row_y};
    row_h = std::max(row_h, item.size.y);
    x += item.size.x + 16.0f;
  }
  stamp_change(*this);
}

}  // namespace qv
