#pragma once

// The one-file board: a ZIP archive (".quiverlen") holding board.json and the pictures, to send
// a board to someone or keep it, and to open such a file as a board folder of its own.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/result.h"
#include "storage/board.h"

namespace qv {

// What one archive may make the reader allocate and write; an archive from elsewhere is
// untrusted, and a few kilobytes of deflate can claim gigabytes.
inline constexpr std::uint64_t kMaxArchiveEntryBytes = std::uint64_t{512} << 20;
inline constexpr std::uint64_t kMaxArchivePictureBytes = std::uint64_t{4} << 30;
// Pictures are compressed already and go in stored, and JSON deflates some ten times, while
// deflate reaches a thousand: an entry that unpacks to more than this many times its packed
// size is a bomb. Entries up to the floor are too small to matter.
inline constexpr std::uint64_t kMaxArchiveRatio = 200;
inline constexpr std::uint64_t kArchiveRatioFloor = std::uint64_t{1} << 20;
// What unpacking leaves free on the file system of the boards.
inline constexpr std::uint64_t kArchiveFreeSpaceMargin = std::uint64_t{256} << 20;

struct ArchiveLimits {
  std::uint64_t entry_bytes = kMaxArchiveEntryBytes;      // board.json and each picture
  std::uint64_t picture_bytes = kMaxArchivePictureBytes;  // all pictures together
  std::uint64_t ratio = kMaxArchiveRatio;                 // per entry, declared and actual size
  std::uint64_t ratio_floor = kArchiveRatioFloor;
  std::uint64_t free_margin = kArchiveFreeSpaceMargin;
};

// True when the extension (after the last dot, ASCII case ignored) is "quiverlen". A name
// whose only dot leads it, and "..", have no extension.
bool is_board_file_path(const std::filesystem::path& path);

// Packs board.json and the pictures the items show into `destination`, through a temporary
// file beside it that replaces the destination only once complete. Returns how many pictures
// went in; a picture that cannot be read is left out.
Result<std::size_t> write_board_file(const std::filesystem::path& board_folder, const Board& board,
                                     const std::filesystem::path& destination);

// Asked before each piece is written; false abandons the unpack. None means go on.
using KeepGoing = std::function<bool()>;

// Unpacks an archive into a new board folder under `boards_root`, named after the archive,
// and returns that folder. The board opens without its watched folder and export folder.
// Pictures are streamed to disk and counted as they come, so a bomb is refused however its
// headers lie. Everything goes into a hidden working folder first (storage/unpack_folder.h),
// which takes the board's name only once complete; a failure or an abandoned unpack removes
// it again. Takes as long as the pictures take to write: the board window runs it on a worker.
Result<std::filesystem::path> unpack_board_file(const std::filesystem::path& archive,
                                                const std::filesystem::path& boards_root,
                                                const ArchiveLimits& limits = {},
                                                const KeepGoing& keep_going = {});

}  // namespace qv
