#include "contact/sheet_picture.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <variant>

#include "codec/codec.h"
#include "codec/numeric.h"
#include "export/item_picture.h"
#include "filters/filters.h"
#include "storage/files.h"
#include "storage/store.h"

namespace qv {

namespace fs = std::filesystem;

PictureSize sheet_picture_size(PictureSize size, std::uint32_t px_w, std::uint32_t px_h) {
  if (size.width <= px_w && size.height <= px_h) return size;
  const float ratio = std::min(static_cast<float>(px_w) / static_cast<float>(size.width),
                               static_cast<float>(px_h) / static_cast<float>(size.height));
  return {std::max<std::uint32_t>(1, round_to<std::uint32_t>(static_cast<float>(size.width) * ratio)),
          std::max<std::uint32_t>(1, round_to<std::uint32_t>(static_cast<float>(size.height) * ratio))};
}

namespace {

// Files and decodes above this are read one at a time.
constexpr std::uint64_t kLargeBytes = std::uint64_t{24} << 20;

Picture fitted(Picture picture, std::uint32_t px_w, std::uint32_t px_h) {
  const PictureSize size = sheet_picture_size({picture.width, picture.height}, px_w, px_h);
  if (size == PictureSize{picture.width, picture.height}) return picture;
  return resize(picture, size.width, size.height, ResizeFilter::CatmullRom);
}

// The whole picture at full size, then shrunk.
Result<Picture> whole_decode(const fs::path& images, const Item& item, std::uint32_t px_w, std::uint32_t px_h,
                             std::mutex& large) {
  std::lock_guard lock(large);
  Result<Picture> loaded = load_item_picture(images, item, item_filter(item));
  if (!loaded) return std::move(loaded).error();
  return fitted(std::move(*loaded), px_w, px_h);
}

// Filters whose pixels depend on that pixel alone: on a smaller decode they give the same picture
// to the rounding. The study modes look at neighbours or the whole picture's values.
bool pixel_by_pixel(const BaseFilter& base) {
  return !std::holds_alternative<BaseFilter::Analysis>(base.value) ||
         std::get<BaseFilter::Analysis>(base.value).mode == Analysis::None;
}
bool pixel_by_pixel(const Filter& filter) {
  if (filter.is<Filter::Plain>() || filter.is<Filter::Gray>()) return true;
  if (const auto* adjusted = std::get_if<Filter::Adjusted>(&filter.value))
    return pixel_by_pixel(adjusted->base);
  if (const auto* analysis = std::get_if<Filter::Analysis>(&filter.value))
    return analysis->mode == Analysis::None;
  return false;
}

bool is_whole(const Rect4& crop) {
  return crop[0] == 0.0f && crop[1] == 0.0f && crop[2] == 1.0f && crop[3] == 1.0f;
}

// The jpeg_fit of a picture to be stored at `stored` (turned as the item shows it): the decode's
// longer side L·f must reach ⌈L·side / stored side⌉ for both sides, which keeps each decoded side at
// or above the stored one (TJSCALED rounds up).
std::uint32_t fit_for(PictureInfo info, PictureSize stored, bool turned) {
  const std::uint64_t w = turned ? stored.height : stored.width;
  const std::uint64_t h = turned ? stored.width : stored.height;
  const std::uint64_t longer = std::max(info.width, info.height);
  const std::uint64_t by_w = (longer * w + info.width - 1) / info.width;
  const std::uint64_t by_h = (longer * h + info.height - 1) / info.height;
  return static_cast<std::uint32_t>(std::max(by_w, by_h));
}

// The decoded bytes of a JPEG decoded with `fit`, at most: the DCT scales go in eighths.
std::uint64_t scaled_bytes(PictureInfo info, std::uint32_t fit) {
  const std::uint64_t longer = std::max(info.width, info.height);
  const std::uint64_t scaled = std::min<std::uint64_t>(longer, fit + longer / 8 + 1);
  return scaled * scaled * 4;
}

}  // namespace

Result<Picture> sheet_picture(const fs::path& images, const Item& item, std::uint32_t px_w,
                              std::uint32_t px_h, std::mutex& large) {
  const Filter filter = item_filter(item);
  // Anything unusual, and every failure, goes the whole way, so errors read as they always did.
  if (!is_whole(item.crop) || !pixel_by_pixel(filter) || !is_bare_picture_name(item.file))
    return whole_decode(images, item, px_w, px_h, large);
  const fs::path path = images / item.file;
  std::error_code error;
  const std::uintmax_t file_size = fs::file_size(path, error);
  if (error || file_size > kLargeBytes) return whole_decode(images, item, px_w, px_h, large);
  Result<std::string> bytes = read_whole_file(path);
  if (!bytes) return whole_decode(images, item, px_w, px_h, large);
  const Result<PictureInfo> info = read_picture_info(*bytes);
  if (!info || info->format != PictureFormat::Jpeg || info->width == 0 || info->height == 0)
    return whole_decode(images, item, px_w, px_h, large);
  const bool turned = item.rotation % 2u == 1;
  const PictureSize shown =
      turned ? PictureSize{info->height, info->width} : PictureSize{info->width, info->height};
  const PictureSize stored = sheet_picture_size(shown, px_w, px_h);
  if (stored == shown) return whole_decode(images, item, px_w, px_h, large);
  DecodeOptions options;
  options.jpeg_fit = fit_for(*info, stored, turned);
  std::optional<std::unique_lock<std::mutex>> lock;
  if (scaled_bytes(*info, options.jpeg_fit) > kLargeBytes) lock.emplace(large);
  Result<Picture> decoded = decode_picture(*bytes, options);
  if (!decoded) {
    lock.reset();
    return whole_decode(images, item, px_w, px_h, large);
  }
  bytes = std::string();
  Picture picture = apply_filter(std::move(*decoded), filter);
  picture = turn_quarters(std::move(picture), item.rotation % 4u);
  if (item.flip_x) mirror_x_in_place(picture);
  if (PictureSize{picture.width, picture.height} == stored) return picture;
  return resize(picture, stored.width, stored.height, ResizeFilter::CatmullRom);
}

}  // namespace qv
