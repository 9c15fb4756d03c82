/*
 * Turns a picture file into texture pixels: read, decode, shrink to the requested size, then
 * filter, with a read or decode error handed straight back.
 */
#include "app/texture_decode.h"

#include "codec/codec.h"
#include "codec/transform.h"
#include "storage/files.h"

namespace qv {

Result<DecodedTexture> decode_for_texture(const std::filesystem::path& path, const Filter& filter,
                                          TextureSize size) {
  auto bytes = read_whole_file(path);
  if (!bytes) return bytes.error();
  auto picture = decode_picture(*bytes);
  if (!picture) return picture.error();
  const std::uint32_t side = size == TextureSize::Small ? 512 : 4096;
  Picture shown = thumbnail(std::move(*picture), side, side);
  DecodedTexture decoded;
  // Made before the filter runs, because the next line moves `shown` away. With a filter other
  // than Plain, picking stays empty.
  if (std::holds_alternative<BaseFilter::Plain>(filter.value)) decoded.picking = thumbnail(shown, 1024, 1024);
  decoded.picture = apply_filter(std::move(shown), filter);
  return decoded;
}

Result<Picture> decode_thumbnail(const std::filesystem::path&) {
  return Error{"not yet"};
}
std::optional<std::vector<AnimFrame>> decode_animation(const std::filesystem::path&) {
  return std::nullopt;
}

}  // namespace qv
