#pragma once

// The folder a board file unpacks into. It is made hidden beside the boards and takes the
// board's name only once everything in it is written and flushed, so a window closed or a
// program killed mid-way never leaves a half-made board where the user looks.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace qv {

// ".quiverlen-unpacking-" and 16 lower-case hex digits: the one form of name the unpack makes,
// and the only one it ever removes.
bool is_unpack_working_name(std::string_view name);
// The path's last name is of that form; such folders are never listed as boards.
bool is_unpack_working_folder(const std::filesystem::path& path);

// A new, empty working folder with its folder "images" under `boards_root` (the empty path:
// the working folder of the process).
Result<std::filesystem::path> make_unpack_working_folder(const std::filesystem::path& boards_root);

// Gives the finished working folder the name `base` beside it, or the first free one of
// "base 2", "base 3", …. Nothing that holds a name (a folder, even an empty one, a file, a
// link) is ever replaced, even one that appeared while the board was unpacked.
Result<std::filesystem::path> move_unpacked_into_place(const std::filesystem::path& working,
                                                       const std::string& base);

// Removes a working folder and all in it; a path not of the working form is left alone.
void remove_unpack_working_folder(const std::filesystem::path& working);

// What an unpack that never ended (the program was killed) leaves: removed by the next unpack
// once nothing in it has changed for this long, so one still running elsewhere is left be.
inline constexpr std::chrono::hours kUnpackLeftoverAge{1};
// Removes the working folders under `boards_root` untouched since `now` − kUnpackLeftoverAge.
// Only real folders of the working form count; nothing else under the root is looked into.
void remove_unpack_leftovers(
    const std::filesystem::path& boards_root,
    std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

}  // namespace qv
