#pragma once

// Item tags: one normal form of a tag and the operations every tag-handling place shares.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/item.h"

namespace qv {

// A tag and how often the board's items carry it.
using TagCount = std::pair<std::string, std::size_t>;

// The normal form of a tag: the words (split at Unicode White_Space) joined by one space and
// lower-cased by the full Unicode mapping; none when no word remains. Ill-formed UTF-8 counts
// as U+FFFD.
std::optional<std::string> collapse_whitespace(std::string_view text);

// Appends the normal form of `text` to the item's tags unless it is absent, empty or held already.
void add_tag(Item& item, const std::optional<std::string>& text);

// Removes every entry equal to `text` byte for byte, keeping the order of the rest.
void remove_string(std::vector<std::string>& list, std::string_view text);

// One entry per distinct tag over all items, most used first, equal counts in byte order.
std::vector<TagCount> count_tags(const std::vector<Item>& items);

}  // namespace qv
