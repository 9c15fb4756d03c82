/*
 * Resolves the per-user config and data folders, cleans typed board names, compares and labels
 * paths, and reads and writes two JSON records. Where a function comes in two forms, the one
 * without folders resolves them from the environment and hands over to the one that takes them.
 * Comparing and labelling share one split of a path into components. Adding a recent board loads
 * the filtered list, edits it and writes it back whole, so entries the filter dropped also leave
 * the file then.
 */
#include "storage/user_files.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "storage/files.h"
#include "storage/unpack_folder.h"

namespace qv {
namespace fs = std::filesystem;

namespace {

// Neither "/" nor "." passes, so a name built from kept characters stays one path component and
// can't be "..". The number types let through characters that aren't alphabetic, such as "7" and
// "²".
bool keeps(std::int32_t c) {
  if (c == ' ' || c == '-' || c == '_') return true;
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const int type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// The components that make a path what it is: the iteration's empty element for a trailing
// separator and "." after the first component say nothing.
std::vector<std::string> significant_components(const fs::path& p) {
  // "/a//b/./c/" gives "/", "a", "b", "c". A leading "." stays, so "./a" and "a" count as
  // different paths.
  std::vector<std::string> out;
  for (const fs::path& c : p) {
    if (c.empty()) continue;
    if (c.native() == "." && !out.empty()) continue;
    out.push_back(c.native());
  }
  return out;
}

std::optional<fs::path> xdg_folder(std::string_view xdg, std::string_view home, const char* fallback) {
  // Relative XDG values are to be ignored, and a relative HOME would put the files wherever
  // the process happens to run.
  if (!xdg.empty() && xdg.front() == '/') return fs::path(xdg) / "quiverlen";
  // With HOME as "/home/u" and no usable XDG value, the config folder becomes
  // "/home/u/.config/quiverlen".
  if (!home.empty() && home.front() == '/') return fs::path(home) / fallback / "quiverlen";
  return std::nullopt;
}

// The view points into the process environment rather than a copy, so it must be used up before
// the variable is changed.
std::string_view env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

std::optional<std::string> read_config(const char* name, const UserFolders& folders) {
  auto bytes = read_whole_file(folders.config / name);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

std::optional<std::string> read_config(const char* name) {
  auto folders = user_folders();
  if (!folders) return std::nullopt;
  return read_config(name, *folders);
}

template <class T>
void write_config(const char* name, const T& record, const UserFolders& folders) {
  std::error_code ec;
  fs::create_directories(folders.config, ec);  // a failure shows in the write
  auto bytes = to_json(record, JsonLayout::Pretty);
  // A record that can't be turned into JSON leaves the file already on disk as it was.
  if (!bytes) return;
  (void)write_file_atomically(folders.config / name, *bytes);
}

template <class T>
void write_config(const char* name, const T& record) {
  if (auto folders = user_folders()) write_config(name, record, *folders);
}

std::vector<fs::path> load_recent(const UserFolders& folders) {
  auto bytes = read_config("recent.json", folders);
  if (!bytes) return {};
  auto recent = from_json<Recent>(*bytes);
  if (!recent) return {};
  std::vector<fs::path> boards = std::move(recent).value().boards;
  // The error_code form makes a folder that can't be examined count as gone instead of throwing.
  std::erase_if(boards, [](const fs::path& p) {
    std::error_code ec;
    return is_unpack_working_folder(p) || !fs::is_directory(p, ec);
  });
  return boards;
}

}  // namespace

std::optional<UserFolders> user_folders(const UserEnvironment& e) {
  auto config = xdg_folder(e.xdg_config_home, e.home, ".config");
  auto data = xdg_folder(e.xdg_data_home, e.home, ".local/share");
  // One folder alone isn't enough: an absolute XDG_CONFIG_HOME with neither HOME nor XDG_DATA_HOME
  // set still gives none.
  if (!config || !data) return std::nullopt;
  return UserFolders{std::move(*config), std::move(*data)};
}

std::optional<UserFolders> user_folders() {
  return user_folders(UserEnvironment{env("HOME"), env("XDG_CONFIG_HOME"), env("XDG_DATA_HOME")});
}

fs::path default_board_folder() {
  auto folders = user_folders();
  return folders ? folders->data / "default" : fs::path("quiverlen-board");
}

fs::path boards_root() {
  auto folders = user_folders();
  return folders ? folders->data : fs::path();
}

std::string keep_name_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    // next_code_point moves `i` past what it read, so start to i spans the character's original
    // bytes, which are copied without encoding them again.
    const std::int32_t c = next_code_point(text, i);
    if (c != kIllFormed && keeps(c)) out.append(text.substr(start, i - start));
  }
  return out;
}

std::optional<std::string> sanitize_board_name(std::string_view text) {
  std::string kept = keep_name_chars(trim_white_space(text));
  // Dropping characters can bring a space to an end: "/ Plans" becomes " Plans", so the text is
  // trimmed again. The view points into `kept`, hence the copy on return.
  std::string_view name = trim_white_space(kept);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

std::string display_name(const fs::path& path) {
  auto components = significant_components(path);
  if (!components.empty()) {
    const std::string& last = components.back();
    // Components are never empty, so front() is valid; a leading "/" marks the root itself.
    if (last != "." && last != ".." && last.front() != '/') return lossy_utf8(last);
  }
  return lossy_utf8(path.native());
}

bool same_path(const fs::path& a, const fs::path& b) {
  return significant_components(a) == significant_components(b);
}

Settings load_settings() {
  auto bytes = read_config("settings.json");
  if (!bytes) return {};
  auto settings = from_json<Settings>(*bytes);
  if (!settings) return {};
  return std::move(settings).value();
}

void save_settings(const Settings& settings) {
  write_config("settings.json", settings);
}

std::vector<fs::path> load_recent() {
  auto folders = user_folders();
  return folders ? load_recent(*folders) : std::vector<fs::path>{};
}

void add_recent(const fs::path& folder) {
  if (auto folders = user_folders()) add_recent(folder, *folders);
}

void add_recent(const fs::path& folder, const UserFolders& folders) {
  // A board file's unpack in the making is not a board to come back to.
  if (is_unpack_working_folder(folder)) return;
  std::error_code ec;
  // Resolving links gives a folder reached by two routes a single entry.
  fs::path canonical = fs::canonical(folder, ec);
  if (ec) canonical = folder;
  Recent recent{load_recent(folders)};
  // The old entry goes before the new one is put in front, so reopening a board moves it up rather
  // than listing it twice. A new board on a full list makes 13 entries, and the resize drops the
  // oldest.
  std::erase_if(recent.boards, [&](const fs::path& p) { return same_path(p, canonical); });
  recent.boards.insert(recent.boards.begin(), std::move(canonical));
  if (recent.boards.size() > kMaxRecent) recent.boards.resize(kMaxRecent);
  write_config("recent.json", recent, folders);
}

}  // namespace qv
