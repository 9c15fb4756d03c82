#pragma once

// Opening what a file or link card stands for. A board may come from anyone, so a card opens
// only what cannot start a program: programs, scripts and launchers show their folder instead.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace qv {

struct App;

enum class FileOpening : std::uint8_t {
  Open,           // a folder, or a plain file that opens in its viewer
  FolderRuns,     // it could start a program: its folder opens instead
  FolderNotFile,  // neither a folder nor a regular file (a pipe, a device): its folder opens
};

// How an existing path may be opened: folders, and regular files without an execute bit whose
// name (and, through links, their target's name) has none of the extensions of programs and
// launchers.
FileOpening file_opening(const std::filesystem::path& path);

// A double-click on a card, or the card menu's Open.
void open_item(App& app, std::uint64_t id);

}  // namespace qv
