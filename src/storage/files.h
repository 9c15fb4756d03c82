#pragma once

// Whole-file reads and crash-safe writes of the files the program saves.

#include <filesystem>
#include <string>
#include <string_view>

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
// part. The temporary is `temporary` when given (it must be in the same folder; an old one is
// overwritten), else a fresh hidden name. On failure the temporary is removed and the old file
// stays as it was.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   const std::filesystem::path& temporary = {},
                                   Durability durability = Durability::Disk);

// Low-level steps the writers share: 0 on success, else the errno of the failure.
int write_all(int fd, std::string_view bytes);  // retries short writes and EINTR
int fsync_retrying(int fd);

}  // namespace qv
