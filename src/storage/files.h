#pragma once

// Whole-file reads and crash-safe writes of the files the program saves.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace qv {

// The file's bytes, or the system's reason ("No such file or directory", ...).
Result<std::string> read_whole_file(const std::filesystem::path& path);
// One read of at most `limit` leading bytes of a regular file that is not a symbolic link, which
// is checked before it is opened; a failed read gives no bytes.
Result<std::string> read_file_start(const std::filesystem::path& path, std::size_t limit);

// Whether a write waits for the disk: a board's files must survive a crash or a power cut; a
// cache is rebuilt when it is lost or unreadable, and waiting on a busy disk would only slow it.
enum class Durability { Disk, Cache };

// Writes `bytes` to a temporary file beside `path`, flushes it to disk (unless it is a cache)
// and renames it over `path`, so a reader sees either the old file or the new one, never a
// part. The temporary is a new file with a random suffix, made with O_EXCL after `temporary`'s
// name when one is given (it must be in the same folder), else after a hidden form of `path`'s:
// nothing already in the folder is written through or removed, so two writers of one file
// never undo each other's temporary. On failure the temporary is removed and the old file stays
// as it was.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   const std::filesystem::path& temporary = {},
                                   Durability durability = Durability::Disk);
// The same for the entry `name` of the open folder `dir`, with a temporary named after
// `temporary_prefix` (else after `name`): a link that is later put on the way to the folder is
// never followed.
Result<void> write_file_atomically_at(int dir, const std::string& name, std::string_view bytes,
                                      std::string_view temporary_prefix = {},
                                      Durability durability = Durability::Disk);

// The folder `name` of the open folder `dir` (AT_FDCWD: of the working folder), opened without
// following a symbolic link in its place: a descriptor, or -1 with errno set (ELOOP for a link).
int open_folder_nofollow(int dir, const char* name);
// The names in the open folder `dir` (not "." and ".."), or none when it cannot be listed.
std::optional<std::vector<std::string>> folder_names(int dir);
// The bytes of the entry `name` of the open folder `dir`, as read_whole_file reads a path.
Result<std::string> read_whole_file_at(int dir, const char* name);

// 16 random lower-case hex digits for a temporary name, so writers in other processes (other
// machines on a shared folder, other PID namespaces) do not meet; an exclusive create catches
// the rare repeat.
std::string random_suffix();

// Low-level steps the writers share: 0 on success, else the errno of the failure.
int write_all(int fd, std::string_view bytes);  // retries short writes and EINTR
int fsync_retrying(int fd);
// Makes the names made or moved in `folder` (the empty path: the working folder) last; the
// entries stand either way, so a failure is not reported.
void sync_folder(const std::filesystem::path& folder);

}  // namespace qv
