#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/vec2.h"
#include "storage/item.h"

namespace qv {

inline constexpr float kMinZoom = 0.02f;
inline constexpr float kMaxZoom = 50.0f;

// The camera: a board point p is shown at the canvas origin + offset + p * zoom.
struct View {
  Vec2 offset;
  float zoom = 1.0f;

  // The file may hold any zoom; everything that uses it goes through here.
  float clamped_zoom() const;
};

struct WindowSettings {
  float opacity = 1.0f;
  bool always_on_top = false;
};

enum class WatermarkPosition : std::uint8_t { TopLeft, TopRight, BottomLeft, BottomRight, Center, Tiled };

struct Watermark {
  std::string text;  // empty or blank: no watermark
  WatermarkPosition position = WatermarkPosition::BottomRight;
  float opacity = 0.6f;
  bool perspective_lines = false;
};

struct WatchFolder {
  std::filesystem::path path;
  std::vector<std::string> seen;     // handled file names
  std::vector<std::string> skipped;  // there before watching began, not added
  std::optional<std::uint64_t> frame;
  std::array<float, 3> cursor{};  // next x, y of the current row, height of the row
};

enum class Paper : std::uint8_t { Auto, Letter, A4 };

// Contact-sheet options.
struct Options {
  std::uint32_t columns = 3;
  Paper paper = Paper::Auto;
};

struct Board {
  std::vector<Item> items;
  View view;
  std::uint64_t next_id = 0;
  WindowSettings window;
  Watermark watermark;
  std::optional<std::filesystem::path> export_dir;  // none: exports/ in the board folder
  std::optional<WatchFolder> watch;
  Options contact;
  std::map<std::uint8_t, View> saved_views;  // digit key -> view
};

Result<std::string> board_to_json(const Board& board);
// Reads a board and mends what would make it unsafe to edit or save: every number that is not
// finite becomes the nearest finite one (NaN: 0), items that repeat an id get fresh ones
// (renumber_repeated_ids), and watched-folder names that are not bare names are dropped.
Result<Board> parse_board(std::string_view bytes);
// The same, also telling how many items got a fresh id, for the caller that opens the board
// to say so.
Result<Board> parse_board_renumbering(std::string_view bytes, std::size_t& renumbered);
void make_finite(Board& board);
// Every item that repeats the id of one before it in the list gets a fresh id, in list order;
// the first keeps it, so whatever refers to that id (a group, the watch frame) stays with it.
// `next_id` is then raised above every item id and group id (new groups draw from it too).
// Gives the number of items renumbered.
std::size_t renumber_repeated_ids(Board& board);
// A name that stays inside the folder it is joined to: not empty, not "." or "..", no "/" and
// no NUL.
bool is_bare_file_name(std::string_view name);
inline Board empty_board() {
  return Board{};
}

}  // namespace qv
