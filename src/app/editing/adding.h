#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "storage/item.h"
#include "storage/kind.h"

namespace qv {

// An item with every setting at its default, for the creators to fill in.
Item new_item(std::uint64_t id);
// A slot's label trimmed; none for an empty label or another kind.
std::optional<std::string> slot_label(const Item& item);
Kind file_kind_from_path(const std::filesystem::path& path);
std::vector<Kind> file_kinds(std::vector<std::filesystem::path> paths);

inline constexpr float PLACED_PICTURE_STEP = 24.0f;  // screen points right and down

}  // namespace qv
