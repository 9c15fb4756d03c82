#pragma once

// The files updates keep outside the boards: downloaded packages in a folder that only the user
// may enter, and the word a failed installation leaves for the next start.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace qv {

inline constexpr const char* UPDATE_LOCK_FILE = ".lock";
inline constexpr const char* UPDATE_FAILURE_FILE = "update-failed";
inline constexpr const char* UPDATE_LOG_FILE = "update.log";

// $XDG_CACHE_HOME/quiverlen/updates when that is absolute, else ~/.cache/quiverlen/updates.
std::optional<std::filesystem::path> update_folder();
// $XDG_STATE_HOME/quiverlen when that is absolute, else ~/.local/state/quiverlen.
std::optional<std::filesystem::path> update_state_folder();

// The update folder, made when missing and kept to its owner (mode 0700): a download never
// lands in a folder that another user could plant files in or read. A link, or a folder of
// another user, is refused.
Result<std::filesystem::path> prepare_update_folder();

// A shared hold on the folder while a package in it waits to be installed; start-up clears the
// folder only when no one holds it. Released when the last copy goes; none when the folder
// cannot be locked.
std::shared_ptr<void> hold_update_folder(const std::filesystem::path& folder);

// Start-up: the downloaded packages, signatures and partial files of earlier updates are
// deleted, unless an update in progress holds the folder. Every failure is ignored.
void remove_old_executables();
void remove_old_executables(const std::filesystem::path& folder);

// The installing helper leaves the reason of a failure for the next start, which takes it (the
// note goes once read). The text is one line of visible characters.
void record_update_failure(std::string_view reason);
std::optional<std::string> take_update_failure();

}  // namespace qv
