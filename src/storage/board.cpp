#include "storage/board.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "storage/board_json.h"

namespace qv {

namespace {

// A number past the 32-bit range reads as an infinity, which the writer refuses: left as it
// is, one such number would stop every later save of the board.
void make_finite(float& v) {
  constexpr float largest = std::numeric_limits<float>::max();
  v = std::isnan(v) ? 0.0f : std::clamp(v, -largest, largest);
}

void make_finite(Vec2& v) {
  make_finite(v.x);
  make_finite(v.y);
}

template <std::size_t N>
void make_finite(std::array<float, N>& values) {
  for (float& v : values)
    make_finite(v);
}

void make_finite(std::vector<Vec2>& points) {
  for (Vec2& p : points)
    make_finite(p);
}

void make_finite(View& view) {
  make_finite(view.offset);
  make_finite(view.zoom);
}

void make_finite(Item& item) {
  make_finite(item.pos);
  make_finite(item.size);
  make_finite(item.crop);
  if (item.pinned) make_finite(*item.pinned);
  for (Mark& mark : item.marks)
    make_finite(mark.points);
  if (auto* drawing = item.kind.get<Kind::Drawing>()) make_finite(drawing->mark.points);
  make_finite(item.vanishing);
}

// Joined to the watched folder, any other name could reach outside it.
void drop_unsafe_names(WatchFolder& watch) {
  const auto unsafe = [](const std::string& name) { return !is_bare_file_name(name); };
  std::erase_if(watch.seen, unsafe);
  std::erase_if(watch.skipped, unsafe);
}

}  // namespace

float View::clamped_zoom() const {
  if (std::isnan(zoom)) return 1.0f;
  return std::clamp(zoom, kMinZoom, kMaxZoom);
}

void make_finite(Board& board) {
  for (Item& item : board.items)
    make_finite(item);
  make_finite(board.view);
  make_finite(board.window.opacity);
  make_finite(board.watermark.opacity);
  if (board.watch) make_finite(board.watch->cursor);
  for (auto& [key, view] : board.saved_views)
    make_finite(view);
}

Result<std::string> board_to_json(const Board& board) {
  return to_json(board, JsonLayout::Pretty, 128);
}

namespace {

// Whether no two items share an id and none holds the top one, the common case, told
// without a hash set: ids in increasing order, as new boards keep them, or else sorted.
bool ids_all_distinct(const std::vector<Item>& items, std::uint64_t top) {
  bool increasing = true;
  for (std::size_t i = 1; i < items.size() && increasing; ++i)
    increasing = items[i - 1].id < items[i].id;
  if (increasing) return items.empty() || items.back().id != top;
  std::vector<std::uint64_t> ids;
  ids.reserve(items.size());
  for (const Item& item : items)
    ids.push_back(item.id);
  std::sort(ids.begin(), ids.end());
  return std::adjacent_find(ids.begin(), ids.end()) == ids.end() && ids.back() != top;
}

}  // namespace

std::size_t renumber_repeated_ids(Board& board) {
  // No id can stand above the largest one, so an item holding it is renumbered too.
  constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
  if (ids_all_distinct(board.items, top)) {
    std::uint64_t above = 0;
    for (const Item& item : board.items) {
      above = std::max(above, item.id + 1);
      if (item.group && *item.group != top) above = std::max(above, *item.group + 1);
    }
    if (board.watch && board.watch->frame && *board.watch->frame != top)
      above = std::max(above, *board.watch->frame + 1);
    board.next_id = std::max(board.next_id, above);
    return 0;
  }
  std::unordered_set<std::uint64_t> taken;
  taken.reserve(board.items.size());
  std::vector<std::size_t> repeated;
  std::uint64_t above = 0;  // above every id kept and every group
  for (std::size_t i = 0; i < board.items.size(); ++i) {
    const Item& item = board.items[i];
    if (item.id != top && taken.insert(item.id).second)
      above = std::max(above, item.id + 1);
    else
      repeated.push_back(i);
    if (item.group && *item.group != top) above = std::max(above, *item.group + 1);
  }
  if (board.watch && board.watch->frame && *board.watch->frame != top)
    above = std::max(above, *board.watch->frame + 1);
  std::uint64_t fresh = std::max(board.next_id, above);
  for (const std::size_t i : repeated) {
    // Past the top the search starts again from 0 and takes the first id nobody holds.
    while (fresh == top || taken.contains(fresh))
      fresh = fresh == top ? 0 : fresh + 1;
    board.items[i].id = fresh;
    taken.insert(fresh);
    above = std::max(above, fresh + 1);
  }
  board.next_id = std::max(board.next_id, above);
  return repeated.size();
}

bool is_bare_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

Result<Board> parse_board_renumbering(std::string_view bytes, std::size_t& renumbered) {
  renumbered = 0;
  // The quick reader tells when no float needs mending, which spares a walk over the board.
  Board quick;
  bool finite = false;
  Result<Board> board = json_quick::read_document(bytes, quick, finite)
                            ? Result<Board>(std::move(quick))
                            : json_detail::read_document<Board>(bytes);
  if (!board) return board;
  if (!finite) make_finite(*board);
  renumbered = renumber_repeated_ids(*board);
  if (board->watch) drop_unsafe_names(*board->watch);
  return board;
}

Result<Board> parse_board(std::string_view bytes) {
  std::size_t renumbered = 0;
  return parse_board_renumbering(bytes, renumbered);
}

}  // namespace qv
