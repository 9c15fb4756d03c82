#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "storage/item.h"

namespace qv {

inline constexpr double FRAMES_SCAN_EVERY = 0.4;

// The .png files of the folder, sorted by path; empty when it cannot be read.
std::vector<std::filesystem::path> list_incoming_frames(const std::filesystem::path& folder);

// (item id, address) of each link card without a stored picture not yet asked for in this
// generation, in list order.
std::vector<std::pair<std::uint64_t, std::string>> links_needing_preview(
    const std::vector<Item>& items, const std::set<std::pair<std::uint64_t, std::uint64_t>>& requested,
    std::uint64_t generation);

}  // namespace qv
