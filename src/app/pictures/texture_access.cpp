/*
 * Answers painting's requests from the App's pictures, reducing each texture to its handle and
 * size. Requests by file and filter choose their variant through size_for, so key_for and
 * texture_for agree on the size. Lookups by key, and those of mean colours, read what is already
 * there.
 */
#include "app/pictures/texture_access.h"

#include <algorithm>

#include "app/shell/app.h"

namespace qv {

namespace {

// The longer side decides: 40 × 300 points asks for the size that suits 300.
TextureSize size_for(Vec2 drawn) {
  return texture_size_for(std::max(drawn.x, drawn.y));
}

// The view does not own the texture; it is usable only while the App keeps that texture.
TextureView view_of(const Texture& texture) {
  return {texture->id(), texture->width(), texture->height()};
}

}  // namespace

TextureLookup AppTextures::texture_for(const std::string& file, const Filter& filter, Vec2 drawn_size) {
  const TextureState& state = app_.texture_for(file, filter, size_for(drawn_size));
  if (const Texture* texture = ready_texture(state)) return view_of(*texture);
  if (const auto* error = std::get_if<std::string>(&state)) return *error;
  // Neither a texture nor an error text means the decode is still under way.
  return TextureLoading{};
}

std::string AppTextures::key_for(const std::string& file, const Filter& filter, Vec2 drawn_size) {
  return texture_key(file, filter, size_for(drawn_size));
}

std::optional<TextureView> AppTextures::ready(const std::string& key) {
  const TextureState* state = app_.pictures.textures.find(key);
  const Texture* texture = state ? ready_texture(*state) : nullptr;
  if (!texture) return std::nullopt;
  // Drawn this frame, so the budget keeps it.
  app_.pictures.textures.touch(key, app_.pictures.frame_number);
  return view_of(*texture);
}

std::optional<TextureView> AppTextures::animated_frame(const std::string& file) {
  // This local ends with the call; the animation's entry goes on holding the frame.
  const Texture frame = app_.animated_frame_for(file);
  if (!frame) return std::nullopt;
  return view_of(frame);
}

bool AppTextures::has_average_colors() {
  return !app_.pictures.average_colors.empty();
}

std::optional<Color> AppTextures::average_color(const std::string& file) {
  const auto& colors = app_.pictures.average_colors;
  const auto found = colors.find(file);
  return found == colors.end() ? std::nullopt : std::optional<Color>(found->second);
}

}  // namespace qv
