#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fd.h"
#include "base/result.h"
#include "storage/board.h"

namespace qv {

// Where the open board lives. While `load_error` is set the board.json on disk is not a board
// this version can read: nothing is saved over it and no picture is pruned. The same holds
// while another process has the board open, or while its images or backups folder is a
// symbolic link: the board is shown, and nothing is written into its folder.
struct BoardStore {
  std::filesystem::path path;
  std::optional<std::string> load_error;
  // Another process holds the board's lock.
  bool open_elsewhere = false;
  // "images" or "backups" when that entry of the folder is a symbolic link.
  std::optional<std::string> linked_folder;
  // The folder had no board.json and its images held files this program did not store:
  // nothing is pruned while it is open.
  bool foreign_images = false;
  // The lock on ".quiverlen.lock", held from load_board until the store goes or is unlocked;
  // the kernel lets go of it when the process ends, however it ends.
  Fd lock{-1};
};

inline constexpr const char* BOARD_LOCK_FILE = ".quiverlen.lock";

// Whether saving, backups and pruning may write into the board folder.
bool board_writable(const BoardStore& store);
// Lets go of the board's lock, so that another window (or this one again) can take it.
void unlock_board(BoardStore& store);

// A local calendar day as "YYYY-MM-DD".
std::string local_day(std::int64_t unix_seconds);
std::string today();

Result<BoardStore> open_board_folder(std::filesystem::path folder);
Board load_board(BoardStore& store);
Result<void> save_board(const BoardStore& store, const Board& board);
// The same with the day taken as today, for backups.
Result<void> save_board(const BoardStore& store, const Board& board, std::string_view today);

// An item's picture name is trusted only when it is a bare file name, so a board from
// elsewhere cannot make the program read or delete files outside images/.
bool is_bare_picture_name(std::string_view name);
// A name store_picture can give: 16 lower-case hex digits, a dot and an extension that
// picture_extension can give. Pruning removes nothing else.
bool is_stored_picture_name(std::string_view name);

std::uint64_t fnv1a64(std::string_view bytes);
Result<std::string> store_picture(const std::filesystem::path& folder, std::string_view bytes,
                                  std::string_view extension);
std::optional<std::string> picture_extension(
    std::string_view bytes, const std::optional<std::filesystem::path>& source = std::nullopt);
// None for a name that is not a bare picture name: such a picture counts as missing.
std::optional<std::filesystem::path> picture_path(const std::filesystem::path& folder, std::string_view file);

std::vector<std::string> list_backups(const BoardStore& store);
// `renumbered`, when given, receives how many items of the backup got a fresh id on reading.
std::optional<Board> load_backup(const BoardStore& store, std::string_view day,
                                 std::size_t* renumbered = nullptr);
// Says on stderr that opening the board at `source` gave items that repeated an id fresh ones;
// nothing when none did.
void report_renumbered(const std::filesystem::path& source, std::size_t renumbered);
void prune_images(const BoardStore& store, const Board& board);

}  // namespace qv
