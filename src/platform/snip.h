#pragma once

// The screen snip on Linux: the desktop's own screenshot tool in area mode, writing a PNG into
// a private temporary folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/process.h"

namespace qv {

inline constexpr double SNIP_DELAY = 0.35;        // seconds before the tool starts, while the window goes
inline constexpr double SNIP_TIME_LIMIT = 120.0;  // seconds the tool may run

// The process layer and clock the snip uses; the system's, or fakes in tests.
struct SnipServices {
  std::function<std::optional<std::filesystem::path>(std::string_view)> find_program;
  std::function<Result<LimitedRun>(const std::vector<std::string>&, double)> run_limited;
  std::function<void(double)> sleep;
  std::filesystem::path temp_root;  // TMPDIR, else /tmp
  std::string current_desktop;      // XDG_CURRENT_DESKTOP
};

SnipServices system_snip_services();

// The command line of the first tool found that writes the snip to `file`; KDE desktops try
// spectacle first. None when no tool is installed.
std::optional<std::vector<std::string>> snip_command(const SnipServices& services,
                                                     const std::filesystem::path& file);

// Lets the user pick an area of the screen. The PNG bytes, none when the user cancelled (or
// the time ran out), or an error.
Result<std::optional<std::string>> snip_screen(const SnipServices& services);

}  // namespace qv
