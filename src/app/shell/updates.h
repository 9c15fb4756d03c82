#pragma once

#include <string_view>

namespace qv {

inline constexpr std::string_view RUNNING_VERSION = "0.5.0";

// True when version text a is greater than b: "v" prefixes and "-…"/"+…" suffixes ignored,
// parts compared as numbers from the left, missing parts counting as 0.
bool is_newer_version(std::string_view a, std::string_view b);

}  // namespace qv
