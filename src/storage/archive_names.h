#pragma once

// The names inside and around a board archive: ZIP entry names, which are UTF-8 or code page 437,
// and the archive's own file name, which names the board folder it unpacks into.

#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view s);

// An entry's raw name as text: UTF-8 as it stands, else read as code page 437 (which gives
// every byte a character, so this never fails).
std::string entry_name_text(std::string_view raw);

// The file name without its last extension, as text (one U+FFFD per invalid byte).
std::string file_stem_text(const std::filesystem::path& path);

}  // namespace qv
