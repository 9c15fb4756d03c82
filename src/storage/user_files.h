#pragma once

// The per-user state kept outside the boards: where boards live, settings.json and
// recent.json. Every operation fails quietly: a missing or malformed file gives the defaults,
// and a failed write is dropped. Nothing is cached; each call reads the environment and the
// files anew.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "storage/json.h"

namespace qv {

struct Settings {
  bool animations = true;
  bool minimap = true;
  bool check_updates = true;
  std::string language = "auto";  // "auto", "en", "es", "ca"; any text is kept on reading

  bool operator==(const Settings&) const = default;
};

struct Recent {
  std::vector<std::filesystem::path> boards;  // most recent first, canonical, at most kMaxRecent
};

template <>
struct JsonSchema<Settings> {
  static constexpr std::string_view name = "Settings";
  static constexpr auto fields = std::make_tuple(
      defaulted("animations", &Settings::animations), defaulted("minimap", &Settings::minimap),
      defaulted("check_updates", &Settings::check_updates), defaulted("language", &Settings::language));
};

template <>
struct JsonSchema<Recent> {
  static constexpr std::string_view name = "Recent";
  static constexpr auto fields = std::make_tuple(required("boards", &Recent::boards));
};

inline constexpr std::size_t kMaxRecent = 12;

// The values of HOME, XDG_CONFIG_HOME and XDG_DATA_HOME; empty when unset.
struct UserEnvironment {
  std::string_view home;
  std::string_view xdg_config_home;
  std::string_view xdg_data_home;
};

struct UserFolders {
  std::filesystem::path config;  // settings.json and recent.json
  std::filesystem::path data;    // the boards, one folder each
};

// None unless both folders resolve. An XDG value counts only when absolute (as the XDG rules
// say); otherwise an absolute HOME supplies the usual fallback.
std::optional<UserFolders> user_folders(const UserEnvironment& env);
// The same from the process environment, read on every call.
std::optional<UserFolders> user_folders();

// The data folder's "default", or "quiverlen-board" in the working folder when the per-user
// folders are unavailable.
std::filesystem::path default_board_folder();
// The folder holding the default board: the data folder, or the empty (working) path.
std::filesystem::path boards_root();

// Keeps letters, numbers, spaces, "-" and "_" (Unicode-aware); invalid UTF-8 is dropped.
std::string keep_name_chars(std::string_view text);
// A folder name from a name the user typed; none when nothing usable is left.
std::optional<std::string> sanitize_board_name(std::string_view text);

// The last name in a path as valid UTF-8; the whole path for a root, "" or a path ending "..".
std::string display_name(const std::filesystem::path& path);

// Equal paths ignoring repeated separators, a trailing separator and inner "." components;
// case and ".." components still count.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

Settings load_settings();
void save_settings(const Settings& settings);
// The listed folders that still exist, in order; the file is not rewritten.
std::vector<std::filesystem::path> load_recent();
// Puts the folder (canonical when possible) first in recent.json.
void add_recent(const std::filesystem::path& folder);
// The same in the given folders, without reading the environment (so it may run on a thread
// while another changes it).
void add_recent(const std::filesystem::path& folder, const UserFolders& folders);

}  // namespace qv
