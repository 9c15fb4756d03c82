#pragma once

#include <cstdint>
#include <string>

#include "storage/item.h"

namespace qv::testing {

// A picture card whose stored file is "p{id}.png".
inline Item picture_card(std::uint64_t id, Vec2 pos = {}, Vec2 size = {100, 80}) {
  Item item;
  item.id = id;
  item.file = "p" + std::to_string(id) + ".png";
  item.pos = pos;
  item.size = size;
  item.kind = Kind::Image{};
  return item;
}

}  // namespace qv::testing
