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

void PictureBudget::take(std::uint64_t bytes) {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return used_ == 0 || used_ + bytes <= limit_; });
  used_ += bytes;
}

void PictureBudget::give_back(std::uint64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    used_ -= bytes;
  }
  freed_.notify_all();
}

namespace {

// Holds its share of the budget until it goes out of scope.
class Share {
 public:
  Share(PictureBudget& budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) { budget_.take(bytes_); }
  ~Share() { budget_.give_back(bytes_); }
  Share(const Share&) = delete;
  Share& operator=(const Share&) = delete;

 private:
  PictureBudget& budget_;
  std::uint64_t bytes_;
};

// Enough of a file for any header we read; the rest of the file follows once there is room.
constexpr std::size_t kHeaderBytes = 256 * 1024;

std::uint64_t rgba_bytes(std::uint64_t width, std::uint64_t height) {
  return width * height * 4;
}

Picture fitted(Picture picture, std::uint32_t px_w, std::uint32_t px_h) {
  const PictureSize size = sheet_picture_size({picture.width, picture.height}, px_w, px_h);
  if (size == PictureSize{picture.width, picture.height}) return picture;
  return resize(picture, size.width, size.height, ResizeFilter::CatmullRom);
}

// The whole picture at full size, then shrunk. `bytes` is what it holds on the way: the whole
// budget when the header cannot tell.
Result<Picture> whole_decode(const fs::path& images, const Item& item, std::uint32_t px_w, std::uint32_t px_h,
                             PictureBudget& budget, std::uint64_t bytes) {
  const Share share(budget, bytes);
  Result<Picture> loaded = load_item_picture(images, item, item_filter(item));
  if (!loaded) return std::move(loaded).error();
  return fitted(std::move(*loaded), px_w, px_h);
}

// Filters whose pixels depend on that pixel alone: on a smaller decode they give the same picture
// to the rounding. The study modes look at neighbours or the whole picture's values.
bool pixel_by_pixel(const BaseFilter& base) {
  const auto* analysis = std::get_if<BaseFilter::Analysis>(&base.value);
  return analysis == nullptr || analysis->mode == Analysis::None;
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

// The decoded bytes of a JPEG decoded with `fit`: TurboJPEG's scales below 1 are eighths, the
// smallest whose longer side reaches the fit taken.
std::uint64_t scaled_bytes(PictureInfo info, std::uint32_t fit) {
  const std::uint64_t longer = std::max(info.width, info.height);
  std::uint64_t n = 1;
  while (n < 8 && (longer * n + 7) / 8 < fit)
    ++n;
  return rgba_bytes((info.width * n + 7) / 8, (info.height * n + 7) / 8);
}

}  // namespace

Result<Picture> sheet_picture(const fs::path& images, const Item& item, std::uint32_t px_w,
                              std::uint32_t px_h, PictureBudget& budget) {
  const Filter filter = item_filter(item);
  // Anything unusual, and every failure, goes the whole way, so errors read as they always did.
  const auto whole = [&](std::uint64_t bytes) {
    return whole_decode(images, item, px_w, px_h, budget, bytes);
  };
  if (!is_bare_picture_name(item.file)) return whole(0);
  const fs::path path = images / item.file;
  std::error_code error;
  const std::uint64_t file_size = fs::file_size(path, error);
  if (error) return whole(0);
  const Result<std::string> head = read_file_start(path, kHeaderBytes);
  const Result<PictureInfo> info = head ? read_picture_info(*head) : Result<PictureInfo>(head.error());
  if (!info) return whole(budget.limit());
  // The decode, and the filtered or turned copy beside it.
  const std::uint64_t whole_bytes = file_size + 2 * rgba_bytes(info->width, info->height);
  if (!is_whole(item.crop) || !pixel_by_pixel(filter) || info->format != PictureFormat::Jpeg)
    return whole(whole_bytes);
  const bool turned = item.rotation % 2u == 1;
  const PictureSize shown =
      turned ? PictureSize{info->height, info->width} : PictureSize{info->width, info->height};
  const PictureSize stored = sheet_picture_size(shown, px_w, px_h);
  if (stored == shown) return whole(whole_bytes);
  DecodeOptions options;
  options.jpeg_fit = fit_for(*info, stored, turned);
  std::optional<Share> share;
  share.emplace(budget, file_size + 2 * scaled_bytes(*info, options.jpeg_fit));
  Result<std::string> bytes = read_whole_file(path);
  Result<Picture> decoded = bytes ? decode_picture(*bytes, options) : Result<Picture>(bytes.error());
  if (!decoded) {
    // A file that changed or is damaged: the whole way gives its error, with its own share.
    share.reset();
    return whole(whole_bytes);
  }
  bytes = std::string();
  Picture picture = apply_filter(std::move(*decoded), filter);
  picture = turn_quarters(std::move(picture), item.rotation % 4u);
  if (item.flip_x) mirror_x_in_place(picture);
  if (PictureSize{picture.width, picture.height} == stored) return picture;
  return resize(picture, stored.width, stored.height, ResizeFilter::CatmullRom);
}

}  // namespace qv
