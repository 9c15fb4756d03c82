#pragma once

// Palette cards from pictures: one job per selected picture on the CPU pool, its colours
// arriving through the palette channel.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "codec/picture.h"
#include "storage/item.h"
#include "storage/kind.h"

namespace qv {

struct App;

struct PaletteResult {
  std::uint64_t generation = 0;
  std::uint64_t item = 0;
  std::variant<std::vector<Color>, std::string> result;  // most populous first, or an error text
};

struct PaletteJob {
  std::filesystem::path path;
  std::uint64_t item = 0;
  Rect4 crop{0.0f, 0.0f, 1.0f, 1.0f};
  std::size_t k = 6;
  std::uint64_t generation = 0;
};

// The part of the picture the crop shows, at least one pixel either way and inside it.
Picture crop_picture(const Picture& picture, const Rect4& crop);

// Reads and decodes the file (held to the decode budget), crops it and extracts its palette.
PaletteResult palette_job(const PaletteJob& job);

// One palette job per selected picture; k colours each.
void start_palette_extraction(App& app, std::size_t k);

}  // namespace qv
