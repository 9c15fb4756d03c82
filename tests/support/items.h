#pragma once

// Board items for tests: an item of a kind with a place and a size, everything else default.

#include <cstdint>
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

}  // namespace qv::testing
