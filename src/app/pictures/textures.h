#pragma once

// Pictures on the GPU: the uploader the host provides, shared texture handles, and the
// texture cache with its memory budget.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "app/pictures/texture_decode.h"
#include "codec/picture.h"
#include "filters/filters.h"
#include "storage/kind.h"

namespace qv {

// Makes and frees GPU textures. Main thread only. OpenGL in the program, a fake in tests.
class TextureUploader {
 public:
  virtual ~TextureUploader() = default;
  // 0 when the GPU could not take the picture.
  virtual std::uint64_t upload(const Picture& picture, bool mipmaps, const std::string& name) = 0;
  // A mipmapped texture whose levels below the picture are made already (mipmap_levels), so the
  // GPU only copies them; by default it makes its own.
  virtual std::uint64_t upload_with_levels(const Picture& picture, const std::vector<Picture>& levels,
                                           const std::string& name) {
    (void)levels;
    return upload(picture, true, name);
  }
  virtual void release(std::uint64_t id) = 0;
};

// One uploaded texture; freed on the GPU when the last handle goes (on the main thread, as
// every handle lives in the App).
class GpuTexture {
 public:
  GpuTexture(std::shared_ptr<TextureUploader> uploader, std::uint64_t id, std::uint32_t width,
             std::uint32_t height, bool mipmaps);
  GpuTexture(const GpuTexture&) = delete;
  GpuTexture& operator=(const GpuTexture&) = delete;
  ~GpuTexture();

  std::uint64_t id() const { return id_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // What the texture takes on the GPU, mipmaps included.
  std::size_t bytes() const { return bytes_; }

 private:
  std::shared_ptr<TextureUploader> uploader_;
  std::uint64_t id_;
  std::uint32_t width_;
  std::uint32_t height_;
  std::size_t bytes_;
};
using Texture = std::shared_ptr<const GpuTexture>;

// Empty when the uploader refused the picture.
Texture upload_texture(const std::shared_ptr<TextureUploader>& uploader, const Picture& picture, bool mipmaps,
                       const std::string& name);
// Mipmapped, with the levels below the picture given (none: the GPU makes them).
Texture upload_texture(const std::shared_ptr<TextureUploader>& uploader, const Picture& picture,
                       const std::vector<Picture>& levels, const std::string& name);

struct TextureLoading {
  friend bool operator==(TextureLoading, TextureLoading) = default;
};
using TextureState = std::variant<TextureLoading, Texture, std::string>;  // Loading, Ready, Failed(text)

inline const Texture* ready_texture(const TextureState& state) {
  return std::get_if<Texture>(&state);
}

// Items drawn with their longer side under this many screen points use the small variant.
inline constexpr float SMALL_TEXTURE_BELOW = 256.0f;
// The small variant's key is the filter key with this suffix; no filter key contains "@".
inline constexpr std::string_view SMALL_TEXTURE_SUFFIX = "@small";

TextureSize texture_size_for(float longer_side_points);
std::string texture_key(std::string_view file, const Filter& filter, TextureSize size);

// The board's textures by key, with what they take and when each was last drawn, so that the
// least recently drawn can go when the total passes the budget. A texture that leaves the cache
// may still be drawn by the frame on its way to the screen: it is released at the next
// release_dropped(), which the frame loop calls when a new frame begins.
class TextureCache {
 public:
  const TextureState* find(const std::string& key) const;
  void set(const std::string& key, TextureState state);
  void erase(const std::string& key);
  void clear();
  // Marks a texture as drawn in `frame`.
  void touch(const std::string& key, std::uint64_t frame);
  // Releases textures not drawn in `frame`, least recently drawn first, until the total is
  // within `budget`. Gives the number released.
  std::size_t trim(std::size_t budget, std::uint64_t frame);
  // Keeps a texture that left elsewhere (an animation's frame) alive until release_dropped().
  void hold_until_next_frame(Texture texture);
  void release_dropped();
  std::size_t dropped() const { return dropped_.size(); }

  std::size_t size() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    TextureState state;
    std::uint64_t last_drawn = 0;
  };
  void drop(TextureState state);

  std::unordered_map<std::string, Entry> entries_;
  std::size_t bytes_ = 0;
  std::vector<Texture> dropped_;

 public:
  // Iteration for readers; the values are the states.
  template <class F>
  void for_each(F f) const {
    for (const auto& [key, entry] : entries_)
      f(key, entry.state);
  }
};

// The mean colour of a picture's opaque parts, weighted by alpha, from at most about 4,096
// pixels spread evenly over it; none for a fully transparent or empty picture.
std::optional<Color> average_color(const Picture& picture);

// The lower of 2 GiB and a quarter of the physical memory.
std::size_t texture_budget();

// Removes adjusted variants of the named pictures that are not in `keep` (all of them when
// `keep` is empty).
void stale_adjust_keys(TextureCache& textures, const std::vector<std::string>& files,
                       const std::vector<std::string>& keep);

}  // namespace qv
