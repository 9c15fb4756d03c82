#pragma once

// Board items for tests: an item of a kind with a place and a size, everything else default.

#include <cstdint>
#include <string>
#include <utility>

#include "app/editing/adding.h"
#include "base/vec2.h"
#include "storage/item.h"

namespace qv::testing {

inline Item make_item(std::uint64_t id, Kind kind, Vec2 pos = {0, 0}, Vec2 size = {100, 100}) {
  Item item = new_item(id);
  item.kind = std::move(kind);
  item.pos = pos;
  item.size = size;
  return item;
}

// A picture card whose stored file is "p{id}.png".
inline Item picture_card(std::uint64_t id, Vec2 pos = {}, Vec2 size = {100, 80}) {
  Item item = make_item(id, Kind::Image{}, pos, size);
  item.file = "p" + std::to_string(id) + ".png";
  return item;
}

}  // namespace qv::testing
