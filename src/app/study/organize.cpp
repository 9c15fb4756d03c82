// Laying items out in rows.

#include "app/study/organize.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/editing/editing.h"
#include "app/shell/app.h"
#include "i18n/i18n.h"

namespace qv {

namespace {

// The total order of floats: NaNs sort consistently instead of breaking the sort.
std::strong_ordering total_order(float a, float b) {
  return std::strong_order(a, b);
}

}  // namespace

// A null or empty map leaves plain reading order. Items without a value come after those with one,
// and equal values fall through to the position.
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
  // Centres are compared exactly, so x decides only between items whose centres are equal; a
  // slightly higher item comes first even if it stands further right.
  if (total_order(ca, cb) != 0) return total_order(ca, cb) < 0;
  return a.pos.x < b.pos.x;
}

// Sorts the candidates, gives them one height if asked, then fills rows from the top-left corner
// of the area they covered. Sizes must be final before the row width is worked out, and the old
// positions are needed for the origin and the sort before they are overwritten.
void App::arrange_grid(bool same_height, const SortValues* values) {
  // An empty selection stands for the whole board.
  std::unordered_set<std::uint64_t> chosen = editing.selection;
  if (chosen.empty())
    for (const Item& item : board.items)
      chosen.insert(item.id);
  std::vector<std::size_t> cands;
  for (std::size_t i = 0; i < board.items.size(); ++i) {
    const Item& item = board.items[i];
    // Frames, locked and pinned items stay put even when selected, and don't count towards the
    // origin or the row width.
    if (chosen.contains(item.id) && !item.kind.is<Kind::Frame>() && !item.locked && !item.pinned)
      cands.push_back(i);
  }
  if (cands.empty()) return;
  // A layout already in place (one candidate, or a grid laid out before) keeps redo.
  Snapshot before = board.items;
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
    // The middle height, or the upper of the two middle ones for an even count: 100, 200, 300, 400
    // gives 300.
    const float m = heights[heights.size() / 2];
    for (std::size_t i : cands) {
      Vec2& size = board.items[i].size;
      // A height that is zero or not finite gives no aspect to keep, and a width that would
      // overflow is no size: such an item keeps the size it has.
      if (!(size.y > 0.0f) || !std::isfinite(size.y)) continue;
      // The width scales with the height to keep the aspect: 200 × 100 at a common height of 300
      // becomes 600 × 300.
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
  // Aims at a block about 1.6 times as wide as high, but never narrower than the widest item. Four
  // items of 84 × 84 count as 100 × 100 with their gaps, so the area is 40000 and the row width
  // about 253: two fit, and a third would reach 284.
  const float row_width = std::max(std::sqrt(area * 1.6f), widest);
  float x = 0.0f;
  float row_y = 0.0f;
  float row_h = 0.0f;
  for (std::size_t i : cands) {
    Item& item = board.items[i];
    // The test on x keeps the item that starts a row from wrapping again and leaving an empty row.
    if (x > 0.0f && row_width < x + item.size.x) {
      row_y += row_h + 16.0f;
      row_h = 0.0f;
      x = 0.0f;
    }
    item.pos = {origin.x + x, origin.y + row_y};
    row_h = std::max(row_h, item.size.y);
    x += item.size.x + 16.0f;
  }
  if (push_undo_if_changed(*this, std::move(before))) stamp_change(*this);
}

// Unlike arrange_grid, this keeps frames and takes an empty selection as no items at all.
std::vector<std::size_t> organize_candidates(const App& app) {
  std::vector<std::size_t> cands;
  // Asked every frame for the align bar: a board with nothing selected is not walked.
  if (app.editing.selection.empty()) return cands;
  for (std::size_t i = 0; i < app.board.items.size(); ++i) {
    const Item& item = app.board.items[i];
    if (app.editing.selection.contains(item.id) && !item.locked && !item.pinned) cands.push_back(i);
  }
  return cands;
}

void align_selection(App& app, AlignKind kind) {
  const std::vector<std::size_t> cands = organize_candidates(app);
  // A single item is its own bounding box, so there is nothing to line it up with.
  if (cands.size() < 2) return;
  std::vector<Item>& items = app.board.items;
  Vec2 lo = items[cands.front()].pos;
  Vec2 hi = items[cands.front()].pos + items[cands.front()].size;
  for (std::size_t i : cands) {
    const Item& item = items[i];
    // Comparisons written so that a NaN operand never wins.
    if (item.pos.x < lo.x) lo.x = item.pos.x;
    if (item.pos.y < lo.y) lo.y = item.pos.y;
    if (item.pos.x + item.size.x > hi.x) hi.x = item.pos.x + item.size.x;
    if (item.pos.y + item.size.y > hi.y) hi.y = item.pos.y + item.size.y;
  }
  // Left, Center and Right set x; Top, Middle and Bottom set y, each to its line of the box.
  const bool vertical = kind >= AlignKind::Top;
  // Relies on the order of AlignKind: 0 is the low edge, 1 the centre line and 2 the high edge on
  // either axis, so Bottom (5) gives 2.
  const int line = static_cast<int>(kind) % 3;
  const float low = vertical ? lo.y : lo.x;
  const float high = vertical ? hi.y : hi.x;
  // Copied before the first write, because undo needs the old positions and the comparison at the
  // end needs something to compare with.
  Snapshot before = items;
  for (std::size_t i : cands) {
    Item& item = items[i];
    float& coord = vertical ? item.pos.y : item.pos.x;
    const float size = vertical ? item.size.y : item.size.x;
    // In a box from 0 to 100 an item 20 wide goes to 0, 40 or 80. The box was measured beforehand,
    // so moving one item doesn't shift the line for the next.
    coord = line == 0 ? low : line == 1 ? (low + high) * 0.5f - 0.5f * size : high - size;
  }
  if (push_undo_if_changed(app, std::move(before))) stamp_change(app);
}

std::vector<std::size_t> space_evenly_order(const std::vector<Item>& items, std::vector<std::size_t> cands,
                                            bool across) {
  std::stable_sort(cands.begin(), cands.end(), [&](std::size_t a, std::size_t b) {
    const float pa = across ? items[a].pos.x : items[a].pos.y;
    const float pb = across ? items[b].pos.x : items[b].pos.y;
    return total_order(pa, pb) < 0;
  });
  return cands;
}

void space_evenly(App& app, bool across) {
  std::vector<std::size_t> cands = organize_candidates(app);
  if (cands.size() < 3) {
    study_hint(app, "Select 3 or more items to space evenly");
    return;
  }
  std::vector<Item>& items = app.board.items;
  // Returns a reference, so the last loop can write positions through it.
  const auto pos = [&](std::size_t i) -> float& { return across ? items[i].pos.x : items[i].pos.y; };
  const auto size = [&](std::size_t i) { return across ? items[i].size.x : items[i].size.y; };
  cands = space_evenly_order(items, std::move(cands), across);
  const float start = pos(cands.front());
  float end = std::numeric_limits<float>::lowest();
  float total = 0.0f;
  for (std::size_t i : cands) {
    // The far end is searched for, since a long item early in the order can reach past the last
    // one.
    if (pos(i) + size(i) > end) end = pos(i) + size(i);
    total += size(i);
  }
  // With n items there are n - 1 gaps. Items at 0..10, 20..30 and 90..100 leave 70 free, so the
  // gap is 35 and they start at 0, 45 and 90. The gap is negative when the items need more room
  // than there is, and they then overlap evenly.
  const float gap = (end - start - total) / static_cast<float>(cands.size() - 1);
  Snapshot before = items;
  float cursor = start;
  for (std::size_t i : cands) {
    pos(i) = cursor;
    cursor = cursor + (gap + size(i));
  }
  if (push_undo_if_changed(app, std::move(before))) stamp_change(app);
}

// The bar stays away during a drag, a text edit or cropping, even with enough items selected.
bool align_bar_shown(const App& app) {
  return organize_candidates(app).size() >= 2 && std::holds_alternative<DragNone>(app.editing.drag) &&
         !app.editing.text_edit && !app.study.crop_mode;
}

Vec2 align_bar_origin(const Rect& canvas) {
  // Fixed distances from the canvas's centre and bottom: a canvas of 1000 × 800 at the origin
  // gives (250, 736).
  return {canvas.center().x - 250.0f, canvas.max.y - 64.0f};
}

}  // namespace qv
