#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/pictures/textures.h"

namespace qv {

// Uploads pictures as OpenGL textures in the window's context. Made and used on the main
// thread; after `shut_down` (the context is about to go) uploads fail and releases do nothing.
class GlUploader final : public TextureUploader {
 public:
  std::uint64_t upload(const Picture& picture, bool mipmaps, const std::string& name) override;
  std::uint64_t upload_with_levels(const Picture& picture, const std::vector<Picture>& levels,
                                   const std::string& name) override;
  void release(std::uint64_t id) override;
  void shut_down() { alive_ = false; }

 private:
  std::uint64_t make(const Picture& picture, bool mipmaps, const std::vector<Picture>& levels);
  bool alive_ = true;
};

}  // namespace qv
