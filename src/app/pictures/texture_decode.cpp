#include "app/pictures/texture_decode.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "app/pictures/textures.h"
#include "base/text.h"
#include "codec/jpeg_rows.h"
#include "codec/transform.h"
#include "storage/files.h"
#include "storage/store.h"

namespace qv {

namespace {

Error out_of_memory() {
  return Error{"not enough memory to decode the picture"};
}

// The size by the ratio rule when the longer side exceeds `side`; otherwise the size itself.
PictureSize within(PictureSize size, std::uint32_t side) {
  if (size.width <= side && size.height <= side) return size;
  return fit_size(size, {side, side});
}

// Area-averaged to exactly `size`. The target sizes come from the declared size, not from
// what a DCT-scaled decode gave, so every path ends at the size the rule names.
Picture shrink_to(Picture picture, PictureSize size) {
  if (picture.width == size.width && picture.height == size.height) return picture;
  return reduce(picture, size.width, size.height);
}

// The same from a picture that stays as it is: only the result is new memory.
Picture copy_shrunk(const Picture& picture, PictureSize size) {
  if (picture.width == size.width && picture.height == size.height) return picture;
  return reduce(picture, size.width, size.height);
}

// The DCT scale to ask for: Full only for pictures of twice the limit or more, where a scaled
// decode saves most of the work; Small always.
std::uint32_t jpeg_fit(PictureSize declared, TextureSize size) {
  if (size == TextureSize::Small) return kSmallTextureSide;
  return std::max(declared.width, declared.height) >= 2 * kTextureSide ? kTextureSide : 0;
}

// A JPEG's small texture from its rows as they are decoded at the DCT scale: the area average
// comes out of the one pass to the bit as `reduce` makes it of the whole scaled decode, which
// is never held. None for a decode that needs no shrinking and for anything the row decoder
// declines (CMYK, damage, warnings): the whole decode answers those as before.
std::optional<Picture> streamed_small(std::string_view bytes, PictureSize target) {
  std::optional<RowShrinker> shrinker;
  std::size_t shown = 0;
  JpegRowSink sink;
  sink.begin = [&](std::uint32_t width, std::uint32_t height) {
    if (width == target.width && height == target.height) return false;
    shrinker.emplace(width, height);
    shown = shrinker->add_target(target.width, target.height, RowShrinker::Filter::Area);
    return true;
  };
  sink.rows = [&](const std::uint8_t* rgb, std::uint32_t count) { shrinker->add_rows(rgb, count); };
  if (!decode_jpeg_rows(bytes, sink, {}, kSmallTextureSide)) return std::nullopt;
  return shrinker->take(shown);
}

Result<DecodedTexture> decode_texture_bytes(std::string bytes, const Filter& filter, TextureSize size) {
  auto info = read_picture_info(bytes);
  if (!info) return std::move(info).error();
  const PictureSize declared{info->width, info->height};
  const PictureSize full = within(declared, kTextureSide);
  const PictureSize picking = within(full, kPickingSide);
  const bool plain = filter.is<Filter::Plain>();

  const PictureSize small = within(declared, kSmallTextureSide);
  DecodedTexture out;
  std::optional<Picture> streamed;
  if (size == TextureSize::Small && info->format == PictureFormat::Jpeg)
    streamed = streamed_small(bytes, small);
  if (streamed) {
    out.picture = std::move(*streamed);
  } else {
    DecodeOptions options;
    if (info->format == PictureFormat::Jpeg) options.jpeg_fit = jpeg_fit(declared, size);
    auto decoded = decode_picture(bytes, options);
    std::string().swap(bytes);  // the file's memory is not held through the shrinking
    if (!decoded) return std::move(decoded).error();
    out.picture = shrink_to(std::move(*decoded), size == TextureSize::Full ? full : small);
  }
  // A picture shown small is picked from small: a board of a thousand photographs keeps a
  // quarter of the memory, and the copy still holds more pixels than the screen shows. Plain,
  // the shown picture is that copy: the App keeps it after the upload.
  if (plain && size == TextureSize::Full) out.picking = copy_shrunk(out.picture, picking);
  out.picking_is_picture = plain && size == TextureSize::Small;
  out.picture = apply_filter(std::move(out.picture), filter);
  if (size == TextureSize::Small) out.average = average_color(out.picture);
  // The many small pictures of a large board would each stall the window's frame while the GPU
  // made their levels (a software renderer makes them on the same thread). A full-size
  // picture's levels would cost its job a fifth more time and a third more memory: the GPU
  // makes those.
  if (size == TextureSize::Small) out.mipmaps = mipmap_levels(out.picture);
  return out;
}

// The content a file name's extension promises, as the content detection names it, and the
// format's name for the error text.
struct NamedFormat {
  std::string_view extension;
  std::string_view content;
  std::string_view name;
};

constexpr std::array<NamedFormat, 12> kNamedFormats{{
    {"png", "png", "PNG"},
    {"jpg", "jpg", "JPEG"},
    {"jpeg", "jpg", "JPEG"},
    {"jpe", "jpg", "JPEG"},
    {"gif", "gif", "GIF"},
    {"webp", "webp", "WebP"},
    {"bmp", "bmp", "BMP"},
    {"pbm", "pbm", "PNM"},
    {"pgm", "pbm", "PNM"},
    {"ppm", "pbm", "PNM"},
    {"pnm", "pbm", "PNM"},
    {"hdr", "hdr", "HDR"},
}};

const NamedFormat* format_by_name(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  if (extension.size() < 2) return nullptr;
  extension.erase(0, 1);
  for (const NamedFormat& format : kNamedFormats)
    if (equals_ignoring_ascii_case(format.extension, extension)) return &format;
  return nullptr;
}

Result<Picture> decode_thumbnail_bytes(std::string bytes, const NamedFormat& named) {
  // Content of no known format gets the codec's own text below.
  const auto content = picture_extension(bytes);
  if (content && *content != named.content)
    return Error{"damaged " + std::string(named.name) + " picture: the file holds no " +
                 std::string(named.name) + " data"};
  auto info = read_picture_info(bytes);
  if (!info) return std::move(info).error();
  const PictureSize target = fit_size({info->width, info->height}, {kThumbnailSide, kThumbnailSide});
  DecodeOptions options;
  options.jpeg_fit = kThumbnailSide;
  auto decoded = decode_picture(bytes, options);
  std::string().swap(bytes);
  if (!decoded) return std::move(decoded).error();
  Picture& picture = *decoded;
  if (picture.width >= target.width && picture.height >= target.height)
    return shrink_to(std::move(picture), target);
  return resize(picture, target.width, target.height, ResizeFilter::Triangle);
}

}  // namespace

Result<DecodedTexture> decode_for_texture(const std::filesystem::path& path, const Filter& filter,
                                          TextureSize size) {
  try {
    auto bytes = read_whole_file(path);
    if (!bytes) return std::move(bytes).error();
    return decode_texture_bytes(std::move(*bytes), filter, size);
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
}

Result<Picture> decode_thumbnail(const std::filesystem::path& path) {
  try {
    const NamedFormat* named = format_by_name(path);
    if (!named) return Error{"the file name's extension names no picture format Quiverlen reads"};
    auto bytes = read_whole_file(path);
    if (!bytes) return std::move(bytes).error();
    return decode_thumbnail_bytes(std::move(*bytes), *named);
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
}

bool animation_fits(std::uint32_t width, std::uint32_t height, std::size_t frames,
                    const DecodeBudget& budget) {
  if (width == 0 || height == 0 || width > budget.max_side || height > budget.max_side) return false;
  const PictureSize kept = within({width, height}, kAnimFrameSide);
  const std::uint64_t canvas = std::uint64_t{width} * height * 4;
  const std::uint64_t frame = std::uint64_t{kept.width} * kept.height * 4;
  return canvas <= budget.max_bytes && frames <= (budget.max_bytes - canvas) / frame;
}

std::optional<std::vector<AnimFrame>> decode_animation(const std::filesystem::path& path) {
  try {
    const auto bytes = read_whole_file(path);
    if (!bytes) return std::nullopt;
    const auto info = read_picture_info(*bytes);
    if (!info || info->format != PictureFormat::Gif) return std::nullopt;
    // Counting reads no pixels: an animation over the budget, or a still GIF, is refused
    // before any frame is decoded.
    const auto count = count_gif_frames(*bytes, kMaxAnimFrames);
    if (!count || *count < 2 || !animation_fits(info->width, info->height, *count)) return std::nullopt;
    GifOptions options;
    options.max_frames = kMaxAnimFrames;
    options.fit = kAnimFrameSide;
    auto frames = decode_gif_frames(*bytes, options);
    if (!frames || frames->size() < 2) return std::nullopt;
    std::vector<AnimFrame> out;
    out.reserve(frames->size());
    for (GifFrame& frame : *frames)
      out.push_back(
          {std::move(frame.picture), std::max(static_cast<float>(frame.delay_ms) / 1000.0f, kMinFrameDelay)});
    return out;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace qv
