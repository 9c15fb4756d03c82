/*
 * Declares how a picture file becomes pixels for a texture, a thumbnail or animation frames;
 * failures travel in the Result.
 */
#pragma once

// Placeholder until the worker-side decoding lands; same declarations.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/result.h"
#include "codec/picture.h"
#include "filters/filters.h"

namespace qv {

enum class TextureSize : std::uint8_t { Full, Small };  // Full: longer side ≤ 4096; Small: ≤ 512
struct DecodedTexture {
  Picture picture;
  // Present when the filter is Plain, taken from the shrunk picture; readers must cope with it
  // being empty.
  std::optional<Picture> picking;
};
Result<DecodedTexture> decode_for_texture(const std::filesystem::path& path, const Filter& filter,
                                          TextureSize size);
Result<Picture> decode_thumbnail(const std::filesystem::path& path);
struct AnimFrame {
  Picture picture;
  float delay = 0.1f;
};
std::optional<std::vector<AnimFrame>> decode_animation(const std::filesystem::path& path);

}  // namespace qv
