#pragma once

// How painting reaches picture textures: it asks for a picture under a filter every frame and
// draws what is ready. The App's texture cache answers; tests answer with a fake.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "app/pictures/textures.h"
#include "base/vec2.h"
#include "filters/filters.h"

namespace qv {

struct App;

struct TextureView {
  std::uint64_t id = 0;  // the uploader's handle, as the painter's meshes take it
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const TextureView&, const TextureView&) = default;
};

// Loading, ready, or failed with the error text.
using TextureLookup = std::variant<TextureLoading, TextureView, std::string>;

class TextureSource {
 public:
  virtual ~TextureSource() = default;
  // The picture `file` under `filter`; the first request of a variant starts its decode.
  // `drawn_size` (points) lets the cache answer small items with a small variant.
  virtual TextureLookup texture_for(const std::string& file, const Filter& filter, Vec2 drawn_size) = 0;
  // The cache key of the variant texture_for answers with.
  virtual std::string key_for(const std::string& file, const Filter& filter, Vec2 drawn_size) = 0;
  // The variant cached under `key` when it is ready; starts nothing.
  virtual std::optional<TextureView> ready(const std::string& key) = 0;
  // The frame to show now of an animated picture; none for a still picture or while its frames
  // are not decoded.
  virtual std::optional<TextureView> animated_frame(const std::string& file) = 0;
  // The mean colour of the picture's small variant once one has loaded; starts nothing.
  virtual std::optional<Color> average_color(const std::string& file) = 0;
  // Whether any picture has one yet: a large board of pictures still loading asks no further.
  virtual bool has_average_colors() = 0;
};

// The App's texture cache and animated pictures as a TextureSource.
class AppTextures final : public TextureSource {
 public:
  explicit AppTextures(App& app) : app_(app) {}

  TextureLookup texture_for(const std::string& file, const Filter& filter, Vec2 drawn_size) override;
  std::string key_for(const std::string& file, const Filter& filter, Vec2 drawn_size) override;
  std::optional<TextureView> ready(const std::string& key) override;
  std::optional<TextureView> animated_frame(const std::string& file) override;
  std::optional<Color> average_color(const std::string& file) override;
  bool has_average_colors() override;

 private:
  App& app_;
};

}  // namespace qv
