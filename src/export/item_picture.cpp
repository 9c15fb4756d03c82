#include "export/item_picture.h"

#include <algorithm>
#include <new>
#include <variant>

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

struct CropRect {
  std::uint32_t x = 0, y = 0, w = 0, h = 0;
};

// The part of a w × h picture that the item's crop keeps.
CropRect crop_rect(const Rect4& c, std::uint32_t w, std::uint32_t h) {
  if (is_whole(c) || w == 0 || h == 0) return {0, 0, w, h};
  const std::uint32_t x = std::min(crop_edge(c[0], w), w);
  const std::uint32_t y = std::min(crop_edge(c[1], h), h);
  std::uint32_t cw =
      std::max<std::uint32_t>(1, round_to<std::uint32_t>((static_cast<double>(c[2]) - c[0]) * w));
  std::uint32_t ch =
      std::max<std::uint32_t>(1, round_to<std::uint32_t>((static_cast<double>(c[3]) - c[1]) * h));
  cw = std::min(cw, w - x);
  ch = std::min(ch, h - y);
  return {x, y, cw, ch};
}

Picture crop_to_item(Picture picture, const Rect4& c) {
  if (is_whole(c) || picture.empty()) return picture;
  const CropRect r = crop_rect(c, picture.width, picture.height);
  return crop(picture, r.x, r.y, r.w, r.h);
}

// Filters that map each pixel on its own: cropping before them gives the same pixels, on fewer.
bool per_pixel(const BaseFilter& base) {
  const auto* analysis = std::get_if<BaseFilter::Analysis>(&base.value);
  return analysis == nullptr || (analysis->mode != Analysis::Detail && analysis->mode != Analysis::Squint);
}

bool per_pixel(const Filter& filter) {
  if (const auto* adjusted = std::get_if<Filter::Adjusted>(&filter.value)) return per_pixel(adjusted->base);
  if (const auto* analysis = std::get_if<Filter::Analysis>(&filter.value))
    return per_pixel(BaseFilter(*analysis));
  return true;
}

// Filters whose result moves as little as their input: a picture decoded at a DCT scale shows
// through them as it shows plain. Bands of values, the saturation map and the detail edges
// are steps, and a pixel near a step changes band; those pictures are decoded whole.
bool follows_input(const BaseFilter& base) {
  const auto* analysis = std::get_if<BaseFilter::Analysis>(&base.value);
  return analysis == nullptr || analysis->mode == Analysis::None || analysis->mode == Analysis::Squint;
}

bool follows_input(const Filter& filter) {
  if (const auto* adjusted = std::get_if<Filter::Adjusted>(&filter.value))
    return follows_input(adjusted->base);
  if (const auto* analysis = std::get_if<Filter::Analysis>(&filter.value))
    return follows_input(BaseFilter(*analysis));
  return true;
}

// Squint works on the picture reduced to fit this square; decoded at least this large it
// sees what it sees at full resolution, but for the rounding of the reduction.
constexpr std::uint32_t NEIGHBOURHOOD_WORK_SIDE = 1024;

std::uint32_t eighths_of(std::uint32_t side, std::uint32_t eighths) {
  return static_cast<std::uint32_t>((std::uint64_t{side} * eighths + 7) / 8);
}

// The fewest eighths of a JPEG's size at which the item's cropped and turned picture still
// covers `need`; 8 when nothing smaller does.
std::uint32_t needed_eighths(const PictureInfo& info, const Item& item, const Filter& filter,
                             PictureSize need) {
  if (!follows_input(filter)) return 8;
  const bool turned = item.rotation % 2u == 1;
  const std::uint32_t need_w = turned ? need.height : need.width;
  const std::uint32_t need_h = turned ? need.width : need.height;
  const std::uint32_t least_side = per_pixel(filter) ? 0 : NEIGHBOURHOOD_WORK_SIDE;
  for (std::uint32_t n = 1; n < 8; ++n) {
    const std::uint32_t w = eighths_of(info.width, n), h = eighths_of(info.height, n);
    if (std::max(w, h) < least_side) continue;
    const CropRect r = crop_rect(item.crop, w, h);
    if (r.w >= need_w && r.h >= need_h) return n;
  }
  return 8;
}

// The file decoded whole, or a JPEG at the DCT scale of `eighths` when the decoder gives
// exactly that size.
Result<Picture> decode_scaled(std::string_view bytes, const PictureInfo& info, std::uint32_t eighths) {
  if (eighths >= 8) return decode_picture(bytes);
  DecodeOptions options;
  const std::uint32_t w = eighths_of(info.width, eighths), h = eighths_of(info.height, eighths);
  options.jpeg_fit = std::max(w, h);
  Result<Picture> picture = decode_picture(bytes, options);
  // A scale of the same longer side but a shorter other side: the whole picture instead.
  if (picture && (picture->width != w || picture->height != h)) return decode_picture(bytes);
  return picture;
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
    Picture picture = crop_to_item(apply_filter(std::move(*decoded), filter), item.crop);
    picture = turn_quarters(std::move(picture), item.rotation % 4u);
    if (item.flip_x) mirror_x_in_place(picture);
    return picture;
  } catch (const std::bad_alloc&) {
    return failed("not enough memory");
  }
}

Result<Picture> load_item_picture_to_cover(const std::filesystem::path& images, const Item& item,
                                           const Filter& filter, PictureSize need) {
  const auto failed = [&](std::string_view reason) { return Error{item.file + ": " + std::string(reason)}; };
  if (!is_bare_picture_name(item.file)) return failed("not a picture name of this board");
  try {
    Result<std::string> bytes = read_whole_file(images / item.file);
    if (!bytes) return failed(bytes.error().text);
    const Result<PictureInfo> info = read_picture_info(*bytes);
    const std::uint32_t eighths =
        info && info->format == PictureFormat::Jpeg ? needed_eighths(*info, item, filter, need) : 8;
    Result<Picture> decoded = info ? decode_scaled(*bytes, *info, eighths) : decode_picture(*bytes);
    if (!decoded) return failed(decoded.error().text);
    bytes = std::string();
    Picture picture = per_pixel(filter) ? apply_filter(crop_to_item(std::move(*decoded), item.crop), filter)
                                        : crop_to_item(apply_filter(std::move(*decoded), filter), item.crop);
    picture = turn_quarters(std::move(picture), item.rotation % 4u);
    if (item.flip_x) mirror_x_in_place(picture);
    return picture;
  } catch (const std::bad_alloc&) {
    return failed("not enough memory");
  }
}

}  // namespace qv
