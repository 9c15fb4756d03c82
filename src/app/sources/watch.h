#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

namespace qv {

struct FolderEntry {
  std::string name;
  std::uint64_t size = 0;
  std::filesystem::file_time_type modified;
};

using NameSet = std::unordered_set<std::string_view>;

// The folder's picture files by name (hidden files, links and folders left out), oldest
// first; or the system's reason when it cannot be read. Names in `known` are left out before
// their files are looked at, so a folder of many handled pictures costs little more than
// reading its names.
std::variant<std::vector<FolderEntry>, std::string> list_pictures(const std::filesystem::path& folder,
                                                                  const NameSet* known = nullptr);

inline constexpr double WATCH_SCAN_EVERY = 1.5;
inline constexpr double WATCH_SETTLE = 0.9;

}  // namespace qv
