#pragma once

// The one-file board: a ZIP archive (".quiverlen") holding board.json and the pictures, to send
// a board to someone or keep it, and to open such a file as a board folder of its own.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "base/result.h"
#include "storage/board.h"

namespace qv {

// What one archive may make the reader allocate and write; an archive from elsewhere is
// untrusted, and a few kilobytes of deflate can claim gigabytes.
inline constexpr std::uint64_t kMaxArchiveEntryBytes = std::uint64_t{512} << 20;
inline constexpr std::uint64_t kMaxArchivePictureBytes = std::uint64_t{4} << 30;

struct ArchiveLimits {
  std::uint64_t entry_bytes = kMaxArchiveEntryBytes;      // board.json and each picture
  std::uint64_t picture_bytes = kMaxArchivePictureBytes;  // all pictures together
};

// True when the extension (after the last dot, ASCII case ignored) is "quiverlen". A name
// whose only dot leads it, and "..", have no extension.
bool is_board_file_path(const std::filesystem::path& path);

// Packs board.json and the pictures the items show into `destination`, through a temporary
// file beside it that replaces the destination only once complete. Returns how many pictures
// went in; a picture that cannot be read is left out.
Result<std::size_t> write_board_file(const std::filesystem::path& board_folder, const Board& board,
                                     const std::filesystem::path& destination);

// Unpacks an archive into a new board folder under `boards_root`, named after the archive,
// and returns that folder. The board opens without its watched folder and export folder.
// A failure after the folder was made removes it again.
Result<std::filesystem::path> unpack_board_file(const std::filesystem::path& archive,
                                                const std::filesystem::path& boards_root,
                                                const ArchiveLimits& limits = {});

}  // namespace qv
