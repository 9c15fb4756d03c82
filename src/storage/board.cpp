#include "storage/board.h"

#include <algorithm>
#include <cmath>

#include "storage/board_json.h"

namespace qv {

float View::clamped_zoom() const {
  if (std::isnan(zoom)) return 1.0f;
  return std::clamp(zoom, kMinZoom, kMaxZoom);
}

Result<std::string> board_to_json(const Board& board) {
  return to_json(board, JsonLayout::Pretty, 128);
}

Result<Board> parse_board(std::string_view bytes) {
  return from_json<Board>(bytes);
}

}  // namespace qv
