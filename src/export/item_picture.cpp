#include "export/item_picture.h"

#include <new>

#include "codec/codec.h"
#include "codec/numeric.h"
#include "codec/transform.h"
#include "storage/files.h"
#include "storage/store.h"

namespace qv {

namespace {

std::uint32_t crop_edge(float fraction, std::uint32_t side) {
  return round_to<std::uint32_t>(static_cast<double>(fraction) * side);
}

bool is_whole(const Rect4& crop) {
  return crop[0] == 0.0f && crop[1] == 0.0f && crop[2] == 1.0f && crop[3] == 1.0f;
}

}  // namespace

Result<Picture> load_item_picture(const std::filesystem::path& images, const Item& item,
                                  const Filter& filter) {
  const auto failed = [&](std::string_view reason) { return Error{item.file + ": " + std::string(reason)}; };
  if (!is_bare_picture_name(item.file)) return failed("not a picture name of this board");
  try {
    Result<std::string> bytes = read_whole_file(images / item.file);
    if (!bytes) return failed(bytes.error().text);
    Result<Picture> decoded = decode_picture(*bytes);
    if (!decoded) return failed(decoded.error().text);
    bytes = std::string();
    Picture picture = apply_filter(std::move(*decoded), filter);
    if (!is_whole(item.crop) && !picture.empty()) {
      const std::uint32_t w = picture.width, h = picture.height;
      const Rect4& c = item.crop;
      std::uint32_t x = std::min(crop_edge(c[0], w), w);
      std::uint32_t y = std::min(crop_edge(c[1], h), h);
      std::uint32_t cw =
          std::max<std::uint32_t>(1, round_to<std::uint32_t>((static_cast<double>(c[2]) - c[0]) * w));
      std::uint32_t ch =
          std::max<std::uint32_t>(1, round_to<std::uint32_t>((static_cast<double>(c[3]) - c[1]) * h));
      cw = std::min(cw, w - x);
      ch = std::min(ch, h - y);
      picture = crop(picture, x, y, cw, ch);
    }
    picture = turn_quarters(std::move(picture), item.rotation % 4u);
    if (item.flip_x) mirror_x_in_place(picture);
    return picture;
  } catch (const std::bad_alloc&) {
    return failed("not enough memory");
  }
}

}  // namespace qv
