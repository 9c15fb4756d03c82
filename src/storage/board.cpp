#include "storage/board.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

Result<Board> parse_board(std::string_view bytes) {
  auto board = from_json<Board>(bytes);
  if (board) make_finite(*board);
  return board;
}

}  // namespace qv
