#define GL_GLEXT_PROTOTYPES 1
#include "platform/gl_uploader.h"

#include <SDL_opengl.h>
#include <SDL_opengl_glext.h>

namespace qv {

std::uint64_t GlUploader::upload(const Picture& picture, bool mipmaps, const std::string&) {
  return make(picture, mipmaps, {});
}

std::uint64_t GlUploader::upload_with_levels(const Picture& picture, const std::vector<Picture>& levels,
                                             const std::string&) {
  for (const Picture& level : levels)
    if (level.empty() || !level.well_formed()) return 0;
  return make(picture, true, levels);
}

// Mipmaps the GPU makes itself when no levels are given. Making them here would stall a
// software renderer's frame for each picture (and its first call compiles a shader), so the
// texture jobs hand their levels in.
std::uint64_t GlUploader::make(const Picture& picture, bool mipmaps, const std::vector<Picture>& levels) {
  if (!alive_ || picture.empty() || !picture.well_formed()) return 0;
  GLint limit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  if (picture.width > static_cast<std::uint32_t>(limit) || picture.height > static_cast<std::uint32_t>(limit))
    return 0;
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint id = 0;
  glGenTextures(1, &id);
  if (id == 0) return 0;
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows are tightly packed whatever the width.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(picture.width),
               static_cast<GLsizei>(picture.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data());
  if (mipmaps && levels.empty()) {
    glGenerateMipmap(GL_TEXTURE_2D);
  } else if (mipmaps) {
    for (std::size_t i = 0; i < levels.size(); ++i)
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i + 1), GL_RGBA8, static_cast<GLsizei>(levels[i].width),
                   static_cast<GLsizei>(levels[i].height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   levels[i].rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()));
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  if (glGetError() != GL_NO_ERROR) {  // out of memory on the GPU
    glDeleteTextures(1, &id);
    return 0;
  }
  return id;
}

void GlUploader::release(std::uint64_t id) {
  if (!alive_) return;
  const GLuint name = static_cast<GLuint>(id);
  glDeleteTextures(1, &name);
}

}  // namespace qv
