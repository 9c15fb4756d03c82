#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/vec2.h"
#include "storage/kind.h"

namespace qv {

// Left, top, right, bottom for a crop; x, y, width, height for a pinned rectangle.
using Rect4 = std::array<float, 4>;

enum class Analysis : std::uint8_t { None, Values3, Values5, Saturation, Detail, Squint };
enum class Guide : std::uint8_t { None, Thirds, PhiGrid, GoldenSpiral, Diagonals, Center };

struct Adjust {
  std::int8_t brightness = 0;
  std::int8_t contrast = 0;
  std::int8_t saturation = 0;

  constexpr bool is_zero() const { return brightness == 0 && contrast == 0 && saturation == 0; }
};

// One thing on a board. The saved order is item_json's; here the fields that painting reads
// of every item each frame come first, so a large board's walk touches few cache lines.
struct Item {
  Kind kind;
  Vec2 pos;
  Vec2 size;
  std::optional<Rect4> pinned;  // screen rectangle relative to the canvas
  std::uint8_t rotation = 0;    // quarter turns clockwise; always used modulo 4
  bool flip_x = false;          // mirrored after the turns
  bool grayscale = false;
  Analysis analysis = Analysis::None;
  std::uint64_t id = 0;
  std::string file;  // bare name inside images/, empty when the item has no picture
  Guide guide = Guide::None;
  std::uint8_t guide_orientation = 0;
  Rect4 crop{0.0f, 0.0f, 1.0f, 1.0f};
  bool locked = false;
  std::vector<std::string> tags;
  std::vector<Mark> marks;
  std::string caption;
  std::optional<std::uint64_t> group;
  std::vector<Vec2> vanishing;
  Adjust adjust;

  Item clone() const { return *this; }

  // Every field equal: floats by value (NaN never equals, -0 equals 0), texts byte for byte,
  // lists element by element, `kind` and `marks` by their own `eq`.
  bool eq(const Item& other) const;
};

std::optional<Item> find_item(const std::vector<Item>& items, std::uint64_t id);

// Returns a copy of the next selected item at or after `pos` and moves `pos` past it.
std::optional<Item> next_selected_item(const std::vector<Item>& items, std::size_t& pos,
                                       const std::unordered_set<std::uint64_t>& selected);

inline bool& item_flip_x_mut(Item& item) {
  return item.flip_x;
}
inline bool& item_grayscale_mut(Item& item) {
  return item.grayscale;
}

}  // namespace qv
