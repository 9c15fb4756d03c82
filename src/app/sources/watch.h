#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace qv {

struct FolderEntry {
  std::string name;
  std::uint64_t size = 0;
  std::filesystem::file_time_type modified;
};

// The folder's picture files by name (hidden files, links and folders left out), oldest
// first; or the system's reason when it cannot be read.
std::variant<std::vector<FolderEntry>, std::string> list_pictures(const std::filesystem::path& folder);

inline constexpr double WATCH_SCAN_EVERY = 1.5;
inline constexpr double WATCH_SETTLE = 0.9;

}  // namespace qv
