#pragma once

// The worker side of the picture textures: board pictures, find-similar thumbnails and GIF
// animations, decoded from their files into owned pixels ready to upload. Pure functions of
// the file; safe on any thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/result.h"
#include "codec/codec.h"
#include "codec/picture.h"
#include "filters/filters.h"
#include "storage/kind.h"

namespace qv {

// Longest sides of what the decodes give.
inline constexpr std::uint32_t kTextureSide = 4096;
inline constexpr std::uint32_t kSmallTextureSide = 512;
inline constexpr std::uint32_t kPickingSide = 1024;
inline constexpr std::uint32_t kThumbnailSide = 220;
inline constexpr std::uint32_t kAnimFrameSide = 1024;
inline constexpr std::size_t kMaxAnimFrames = 400;
inline constexpr float kMinFrameDelay = 0.02f;  // seconds

// Full: longer side at most 4096. Small: at most 512, so boards of many pictures stay within
// memory; the picking copy still comes at full picking size.
enum class TextureSize : std::uint8_t { Full, Small };

struct DecodedTexture {
  Picture picture;                 // filtered, RGBA, straight alpha
  std::optional<Picture> picking;  // Plain only: unfiltered, longer side at most 1024
  // Small only: the picture's mipmap levels (mipmap_levels), made here so the main thread only
  // copies them to the GPU. None: the GPU makes them.
  std::vector<Picture> mipmaps;
  // Small and plain: `picture` is its own picking copy, kept once it is uploaded instead of a
  // copy made here.
  bool picking_is_picture = false;
  // Small only: average_color of `picture`, so the window's thread does not sample it.
  std::optional<Color> average = std::nullopt;
};

// The format comes from the content, never from the name. Errors: the system's reason for a
// read failure, the codec's text for a picture it cannot or will not decode.
Result<DecodedTexture> decode_for_texture(const std::filesystem::path& path, const Filter& filter,
                                          TextureSize size);

// Scaled, up or down, to fit 220 × 220. The format comes from the file name's extension, so a
// file whose content is of another format fails.
Result<Picture> decode_thumbnail(const std::filesystem::path& path);

struct AnimFrame {
  Picture picture;
  float delay = 0.1f;  // seconds
};

// The frames of an animated GIF, at most 400, each at most 1024 on its longer side and shown at
// least 0.02 s. None for anything that is not an animation to play: unreadable, not a GIF, one
// frame, damaged, or more frames than the decoding budget holds.
std::optional<std::vector<AnimFrame>> decode_animation(const std::filesystem::path& path);

// Whether an animation of `frames` frames on this canvas fits the budget: the canvas the decoder
// composes on plus every frame as kept, after the shrink to 1024.
bool animation_fits(std::uint32_t width, std::uint32_t height, std::size_t frames,
                    const DecodeBudget& budget = {});

}  // namespace qv
