/*
 * Writes generated pictures and a board.json to disk with the program's own encoders, so scans
 * read real files. The two are independent: a test can list a picture that does not exist.
 */
#pragma once

// Board folders of generated pictures for the library tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "storage/board.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace qv::testing {

// A board.json whose Image items name `files`, in order.
inline void write_board(const std::filesystem::path& folder, const std::vector<std::string>& files) {
  Board board;
  for (const std::string& file : files) {
    Item item;
    // A fresh id per item keeps two items distinct even when they name the same file.
    item.id = board.next_id++;
    item.file = file;
    item.kind = Kind::Image{};
    board.items.push_back(item);
  }
  write_file(folder / "board.json", *board_to_json(board));
}

inline void write_png(const std::filesystem::path& path, const Picture& picture) {
  write_file(path, *encode_png(picture));
}

inline Picture mirrored(const Picture& picture) {
  Picture out = picture;
  // Pixels come from the untouched original, never from columns already overwritten: at width 32,
  // column 0 takes column 31.
  for (std::uint32_t y = 0; y < picture.height; ++y)
    for (std::uint32_t x = 0; x < picture.width; ++x)
      for (std::uint32_t c = 0; c < 4; ++c)
        out.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4 + c] =
            picture.rgba[(static_cast<std::size_t>(y) * picture.width + picture.width - 1 - x) * 4 + c];
  return out;
}

}  // namespace qv::testing
