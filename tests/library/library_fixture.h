#pragma once

// Board folders of generated pictures for the library tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "storage/board.h"
#include "support/temp_dir.h"

namespace qv::testing {

// A board.json whose Image items name `files`, in order.
inline void write_board(const std::filesystem::path& folder, const std::vector<std::string>& files) {
  Board board;
  for (const std::string& file : files) {
    Item item;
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

// Left to right from dark to light, with a colour that changes down the rows: neither
// symmetric nor uniform.
inline Picture ramp(std::uint32_t w, std::uint32_t h) {
  Picture p = make_picture(w, h);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      px[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
      px[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
      px[2] = 90;
      px[3] = 255;
    }
  }
  return p;
}

inline Picture mirrored(const Picture& picture) {
  Picture out = picture;
  for (std::uint32_t y = 0; y < picture.height; ++y)
    for (std::uint32_t x = 0; x < picture.width; ++x)
      for (std::uint32_t c = 0; c < 4; ++c)
        out.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4 + c] =
            picture.rgba[(static_cast<std::size_t>(y) * picture.width + picture.width - 1 - x) * 4 + c];
  return out;
}

}  // namespace qv::testing
