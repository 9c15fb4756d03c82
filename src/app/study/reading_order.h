#pragma once

#include <cstdint>
#include <vector>

#include "storage/item.h"

namespace qv {

// The ids of the pictures (kind Image) row by row, left to right: sorted by vertical centre,
// an item joins a row when the row's first item reaches down to its centre.
std::vector<std::uint64_t> reading_order(const std::vector<Item>& items);

}  // namespace qv
