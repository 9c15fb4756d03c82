#pragma once

// Storing a picture straight from an open file: its bytes go into images/ while they are
// hashed, so a file handed in is never held whole in memory. The name is the one
// store_picture gives the same bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace qv {

// Twice what the decoding budget lets a picture take decoded: no larger file can be a picture
// the board shows.
inline constexpr std::uint64_t MOST_PICTURE_FILE_BYTES = std::uint64_t{1} << 30;

// "the file is too large: …", for a file of `bytes` (or more) over MOST_PICTURE_FILE_BYTES.
std::string file_too_large(std::uint64_t bytes);

// `head` (what was already read from `source`) and the rest of `source` to its end, copied into
// images/ of the board folder under their content's name with `extension`. The copy goes
// through a fresh temporary file there, flushed and then renamed, and never through a
// symbolic link: images/ itself must be a folder, not a link. A picture of that name already
// there stays as it is. More than MOST_PICTURE_FILE_BYTES in all is refused. Gives the file
// name, or the system's reason.
Result<std::string> store_picture_stream(const std::filesystem::path& folder, std::string_view head,
                                         int source, std::string_view extension);

}  // namespace qv
