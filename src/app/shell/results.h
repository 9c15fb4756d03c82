#pragma once

#include <filesystem>
#include <vector>

namespace qv {

inline constexpr double FRAMES_SCAN_EVERY = 0.4;

// The .png files of the folder, sorted by path; empty when it cannot be read.
std::vector<std::filesystem::path> list_incoming_frames(const std::filesystem::path& folder);

}  // namespace qv
