#pragma once

#include <cstdint>
#include <unordered_map>

#include "storage/item.h"

namespace qv {

using SortValues = std::unordered_map<std::uint64_t, float>;

// Valued items first by value, then reading order (vertical centre, then x).
bool arrange_is_less(const Item& a, const Item& b, const SortValues* values);

}  // namespace qv
