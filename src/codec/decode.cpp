/*
 * Turns the bytes of a picture file into RGBA pixels, or into just a format and size. The content
 * decides the format, and a switch hands the bytes to libpng, TurboJPEG, libwebp, stb_image or the
 * GIF functions. Outside GIF, the decoders keep one order: read the size from the header, check it
 * with within_budget, and only then allocate and decode. Library handles sit in owning objects, so
 * an early error return releases them. read_picture_info and decode_picture turn std::bad_alloc
 * into an error result.
 */
#include <png.h>
#include <stb_image.h>
#include <turbojpeg.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "codec/codec.h"
#include "codec/decode_internal.h"
#include "storage/store.h"

namespace qv {

namespace codec_detail {

Result<void> within_budget(std::uint32_t width, std::uint32_t height, const DecodeBudget& budget) {
  // A zero side must be refused here: it comes to 0 bytes, which fits_decode_budget would accept.
  if (width == 0 || height == 0)
    return Error{"the picture has no pixels (" + std::to_string(width) + " × " + std::to_string(height) +
                 " pixels)"};
  return fits_decode_budget(width, height, budget);
}

// The smallest scaling factor of at most 1 whose scaled longer side still reaches `fit`.
JpegScale jpeg_scale(int width, int height, std::uint32_t fit) {
  // Full size is the starting choice and stays if no smaller factor qualifies. With a longer side
  // of 4000 and fit 1000, 1/4 gives exactly 1000 and wins, while 1/8 gives 500 and is too short.
  // With fit 1001, 1/4 falls short too and 3/8, giving 1500, is taken.
  tjscalingfactor best{1, 1};
  const int longer = std::max(width, height);
  if (fit == 0 || static_cast<std::uint32_t>(longer) <= fit) return {best.num, best.denom};
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  for (int i = 0; factors && i < count; ++i) {
    const tjscalingfactor f = factors[i];
    // TurboJPEG also lists factors that enlarge.
    if (f.num > f.denom) continue;
    const auto scaled = static_cast<std::uint32_t>(TJSCALED(longer, f));
    // The cross product compares the two fractions in integers: f is smaller than best when f.num
    // / f.denom < best.num / best.denom. The list may therefore come in any order.
    if (scaled >= fit && f.num * best.denom < best.num * f.denom) best = f;
  }
  return {best.num, best.denom};
}

}  // namespace codec_detail

Result<void> fits_decode_budget(std::uint32_t width, std::uint32_t height, const DecodeBudget& budget) {
  const std::string size = std::to_string(width) + " × " + std::to_string(height) + " pixels";
  if (width > budget.max_side || height > budget.max_side)
    return Error{"the picture is too large: " + size + ", at most " + std::to_string(budget.max_side) +
                 " a side"};
  // The product is taken in 64 bits, since two 32-bit sides can overflow 32 bits. Under the
  // default budget 16384 × 8192 needs exactly 512 MiB and passes, while 16384 × 16384 needs 1024
  // MiB and is refused although each side is allowed.
  const std::uint64_t bytes = std::uint64_t{width} * height * 4;
  if (bytes > budget.max_bytes)
    return Error{"the picture is too large: " + size + " need " + std::to_string(bytes >> 20) +
                 " MiB, at most " + std::to_string(budget.max_bytes >> 20) + " MiB"};
  return {};
}

namespace codec_detail {

// Builds the common wording of decode errors, such as "damaged PNG picture: no header chunk". The
// detail is copied, so it may point into a library handle that is about to be destroyed.
Error damaged(std::string_view format, std::string_view detail) {
  std::string text = "damaged ";
  text += format;
  text += " picture";
  if (!detail.empty()) {
    text += ": ";
    text += detail;
  }
  return Error{std::move(text)};
}

}  // namespace codec_detail

using codec_detail::damaged;
using codec_detail::within_budget;

namespace {

const std::uint8_t* data_of(std::string_view bytes) {
  return reinterpret_cast<const std::uint8_t*>(bytes.data());
}

Error out_of_memory() {
  return Error{"not enough memory to decode the picture"};
}

std::string_view stb_reason() {
  // stb_image may have no reason to give; the empty text then makes damaged leave out the colon.
  const char* reason = stbi_failure_reason();
  return reason ? reason : "";
}

// Formats stb_image reads besides BMP: the fallback for what has no decoder of its own.
bool stb_fallback(std::string_view extension) {
  return extension == "pbm" || extension == "hdr";
}

// ---- PNG (libpng's simplified API, which keeps its longjmp error handling inside libpng)

struct PngImage {
  png_image image{};
  // libpng's simplified API expects a zeroed structure with the version set before reading begins.
  // The structure then holds a pointer to libpng's own state, which the destructor frees; a copy
  // would free it twice.
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
};

// The size straight from the header chunk, which the format fixes at the start of the file:
// libpng would first read every chunk before the pixel data.
Result<PictureInfo> png_info(std::string_view bytes) {
  // The 8-byte signature and the 4-byte chunk length put the chunk type at offset 12, the width at
  // 16 and the height at 20. The 24 bytes demanded here are what the reads below need.
  if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return damaged("PNG", "no header chunk");
  auto be32 = [bytes](std::size_t at) {
    std::uint32_t v = 0;
    // PNG stores numbers with the high byte first: 00 00 01 2C becomes 300.
    for (std::size_t i = 0; i < 4; ++i)
      v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
  };
  return PictureInfo{PictureFormat::Png, be32(16), be32(20)};
}

Result<Picture> decode_png(std::string_view bytes, const DecodeBudget& budget) {
  auto info = png_info(bytes);
  if (!info) return std::move(info).error();
  if (auto fits = within_budget(info->width, info->height, budget); !fits) return std::move(fits).error();
  PngImage png;
  if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()))
    return damaged("PNG", png.image.message);
  // The buffer is sized from png_info, but libpng writes as many rows and pixels as its own header
  // reading says. Without this check a difference could write past the buffer.
  if (png.image.width != info->width || png.image.height != info->height)
    return damaged("PNG", "inconsistent size");
  // libpng converts palette, gray and 16-bit pictures to this layout, so the buffer is four bytes
  // a pixel whatever the file holds.
  png.image.format = PNG_FORMAT_RGBA;
  Picture picture{info->width, info->height, {}};
  picture.rgba = pixel_storage(picture.pixel_count() * 4);
  // A row stride of 0 means tightly packed rows, as Picture holds them.
  if (!png_image_finish_read(&png.image, nullptr, picture.rgba.data(), 0, nullptr))
    return damaged("PNG", png.image.message);
  return picture;
}

// ---- JPEG (TurboJPEG)

struct TurboHandle {
  // Owns the handle, which may be null when TurboJPEG could not create one; users test it before
  // the first call.
  tjhandle handle;
  explicit TurboHandle(tjhandle h) : handle(h) {}
  ~TurboHandle() {
    if (handle) tjDestroy(handle);
  }
  TurboHandle(const TurboHandle&) = delete;
  TurboHandle& operator=(const TurboHandle&) = delete;
};

// The size as the file declares it, before any scaling, with TurboJPEG's number for the colour
// space.
struct JpegHeader {
  int width = 0;
  int height = 0;
  int colorspace = 0;
};

Result<JpegHeader> jpeg_header(tjhandle handle, std::string_view bytes) {
  JpegHeader header;
  int subsampling = 0;
  // A non-zero result is treated as damage here even if it is only a warning, unlike in the pixel
  // decode below.
  if (tjDecompressHeader3(handle, data_of(bytes), static_cast<unsigned long>(bytes.size()), &header.width,
                          &header.height, &subsampling, &header.colorspace) != 0)
    return damaged("JPEG", tjGetErrorStr2(handle));
  if (header.width <= 0 || header.height <= 0) return damaged("JPEG", "no size in its header");
  return header;
}

Result<PictureInfo> jpeg_info(std::string_view bytes) {
  TurboHandle turbo(tjInitDecompress());
  if (!turbo.handle) return out_of_memory();
  auto header = jpeg_header(turbo.handle, bytes);
  if (!header) return std::move(header).error();
  return PictureInfo{PictureFormat::Jpeg, static_cast<std::uint32_t>(header->width),
                     static_cast<std::uint32_t>(header->height)};
}

Result<Picture> decode_jpeg(std::string_view bytes, const DecodeOptions& options) {
  TurboHandle turbo(tjInitDecompress());
  if (!turbo.handle) return out_of_memory();
  auto header = jpeg_header(turbo.handle, bytes);
  if (!header) return std::move(header).error();
  // The budget is for the picture as the file declares it: a huge progressive JPEG keeps its
  // whole coefficient buffer in memory whatever the output scale.
  if (auto fits = within_budget(static_cast<std::uint32_t>(header->width),
                                static_cast<std::uint32_t>(header->height), options.budget);
      !fits)
    return std::move(fits).error();
  // From here on the sizes are the scaled ones; with jpeg_fit 0 the factor is 1/1 and they equal
  // the header's.
  const auto [num, denom] = codec_detail::jpeg_scale(header->width, header->height, options.jpeg_fit);
  const tjscalingfactor scale{num, denom};
  // TJSCALED rounds up, as TurboJPEG does itself, so the library finds the same factor again from
  // the width and height passed to it. A side of 1001 at 1/8 becomes 126.
  const int width = TJSCALED(header->width, scale);
  const int height = TJSCALED(header->height, scale);
  // TurboJPEG does not convert these two to RGB. Both are decoded to four CMYK bytes a pixel,
  // which fit the RGBA buffer and are converted in place below.
  const bool cmyk = header->colorspace == TJCS_CMYK || header->colorspace == TJCS_YCCK;
  Picture picture{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
  picture.rgba = pixel_storage(picture.pixel_count() * 4);
  if (tjDecompress2(turbo.handle, data_of(bytes), static_cast<unsigned long>(bytes.size()),
                    picture.rgba.data(), width, width * 4, height, cmyk ? TJPF_CMYK : TJPF_RGBA,
                    TJFLAG_LIMITSCANS) != 0) {  // a small file of thousands of scans is an attack
    // Warnings leave a usable picture (stray bytes between markers are common), except the
    // one that says the data ended early: the rest would be gray filler.
    const std::string text = tjGetErrorStr2(turbo.handle);
    // The error code separates warnings from fatal errors, but the early end is a warning like
    // others and can only be told by its text. That check depends on the library's wording.
    if (tjGetErrorCode(turbo.handle) != TJERR_WARNING || text.find("Premature end") != std::string::npos)
      return damaged("JPEG", text);
  }
  if (cmyk) {
    // Adobe writes inverted CMYK, which libjpeg hands over as stored.
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
      std::uint8_t* p = picture.rgba.data() + i;
      // K is read before the fourth byte becomes alpha. In the inverted form 255 means no ink, so
      // each colour is the product of its own value and K over 255.
      const unsigned k = p[3];
      // Adding 127 rounds to the nearest integer: 200 with K 128 gives (25600 + 127) / 255 = 100.
      // K 255 leaves the value as it is, and K 0 gives black.
      p[0] = static_cast<std::uint8_t>((p[0] * k + 127) / 255);
      p[1] = static_cast<std::uint8_t>((p[1] * k + 127) / 255);
      p[2] = static_cast<std::uint8_t>((p[2] * k + 127) / 255);
      p[3] = 255;
    }
  }
  return picture;
}

// ---- WebP

Result<PictureInfo> webp_info(std::string_view bytes, bool* animated = nullptr) {
  // For an animation these features give the canvas size, not that of a single frame, so the
  // budget check covers what the decoder composes.
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(data_of(bytes), bytes.size(), &features);
  if (status != VP8_STATUS_OK) {
    return damaged("WebP",
                   status == VP8_STATUS_NOT_ENOUGH_DATA ? "the file ends early" : "unreadable header");
  }
  // Callers that need only the size pass no pointer.
  if (animated) *animated = features.has_animation != 0;
  return PictureInfo{PictureFormat::Webp, static_cast<std::uint32_t>(features.width),
                     static_cast<std::uint32_t>(features.height)};
}

Result<Picture> decode_webp(std::string_view bytes, const DecodeBudget& budget) {
  bool animated = false;
  auto info = webp_info(bytes, &animated);
  if (!info) return std::move(info).error();
  if (auto fits = within_budget(info->width, info->height, budget); !fits) return std::move(fits).error();
  Picture picture{info->width, info->height, {}};
  picture.rgba = pixel_storage(picture.pixel_count() * 4);
  if (!animated) {
    // libwebp gets the buffer's size and refuses to decode if the rows would not fit. A stride of
    // width × 4 leaves no padding between rows.
    if (!WebPDecodeRGBAInto(data_of(bytes), bytes.size(), picture.rgba.data(), picture.rgba.size(),
                            static_cast<int>(info->width * 4)))
      return damaged("WebP", "");
    return picture;
  }
  // An animation shows its first frame, composed on the canvas by the demuxer.
  WebPAnimDecoderOptions anim_options;
  // Fills in the defaults and fails if the library's version does not match the headers, so the
  // fields below are set after it.
  if (!WebPAnimDecoderOptionsInit(&anim_options)) return damaged("WebP", "");
  // This mode leaves colours unmultiplied by alpha, the same layout as a still picture gets above.
  anim_options.color_mode = MODE_RGBA;
  anim_options.use_threads = 0;
  // This only points at the caller's bytes, which the decoder goes on reading, so they must stay
  // in place until it is deleted.
  const WebPData data{data_of(bytes), bytes.size()};
  std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(
      WebPAnimDecoderNew(&data, &anim_options), WebPAnimDecoderDelete);
  WebPAnimInfo anim_info;
  if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &anim_info)) return damaged("WebP", "");
  // The copy below takes its length from the size in info, so a smaller canvas would be read past
  // its end.
  if (anim_info.canvas_width != info->width || anim_info.canvas_height != info->height)
    return damaged("WebP", "inconsistent canvas size");
  std::uint8_t* frame = nullptr;
  int timestamp = 0;
  // The frame belongs to the decoder and is gone when the decoder is deleted on return, hence the
  // copy into the picture.
  if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) || !frame) return damaged("WebP", "");
  std::memcpy(picture.rgba.data(), frame, picture.rgba.size());
  return picture;
}

// ---- BMP and the other formats stb_image reads

Result<PictureInfo> stb_info(std::string_view bytes, PictureFormat format, std::string_view name) {
  // stb_image takes the length as an int. decode_stb calls this function first, so its own cast to
  // int relies on this check as well.
  if (bytes.size() > INT_MAX) return damaged(name, "file too large");
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data_of(bytes), static_cast<int>(bytes.size()), &width, &height, &channels))
    return damaged(name, stb_reason());
  if (width <= 0 || height <= 0) return damaged(name, "no size in its header");
  return PictureInfo{format, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

Result<Picture> decode_stb(std::string_view bytes, const DecodeBudget& budget, PictureFormat format,
                           std::string_view name) {
  auto info = stb_info(bytes, format, name);
  if (!info) return std::move(info).error();
  if (auto fits = within_budget(info->width, info->height, budget); !fits) return std::move(fits).error();
  int width = 0, height = 0, channels = 0;
  // stb_image allocates this memory itself, so for a while the pixels exist twice, here and in the
  // picture. The budget counts them once.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data_of(bytes), static_cast<int>(bytes.size()), &width, &height, &channels, 4),
      stbi_image_free);
  if (!pixels) return damaged(name, stb_reason());
  // The number of bytes copied comes from info, so it has to match what stb_image decoded.
  if (static_cast<std::uint32_t>(width) != info->width || static_cast<std::uint32_t>(height) != info->height)
    return damaged(name, "inconsistent size");
  Picture picture{info->width, info->height, {}};
  picture.rgba.assign(pixels.get(), pixels.get() + picture.pixel_count() * 4);
  return picture;
}

// Changes ASCII letters only, independent of the locale. It makes the format name in error texts
// from an extension, such as "HDR" from "hdr".
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The extension is kept beside the format because PictureFormat::Other stands for more than one,
// and error texts need the particular name.
struct Detected {
  PictureFormat format;
  std::string extension;
};

Result<Detected> detect(std::string_view bytes) {
  // An empty file gets its own text, apart from content that is not recognised and from a format
  // that is recognised but has no decoder here.
  if (bytes.empty()) return Error{"the file is empty"};
  const auto extension = picture_extension(bytes);
  if (!extension) return Error{"not a picture in a format Quiverlen reads"};
  static constexpr std::pair<std::string_view, PictureFormat> formats[] = {
      {"png", PictureFormat::Png},   {"jpg", PictureFormat::Jpeg}, {"gif", PictureFormat::Gif},
      {"webp", PictureFormat::Webp}, {"bmp", PictureFormat::Bmp},
  };
  for (const auto& [name, format] : formats)
    if (*extension == name) return Detected{format, *extension};
  // This test comes last: anything recognised by content but neither in the table nor read by the
  // fallback ends as "not supported".
  if (stb_fallback(*extension)) return Detected{PictureFormat::Other, *extension};
  return Error{upper(*extension) + " pictures are not supported"};
}

}  // namespace

Result<PictureFormat> detect_format(std::string_view bytes) {
  auto detected = detect(bytes);
  if (!detected) return std::move(detected).error();
  return detected->format;
}

Result<PictureInfo> read_picture_info(std::string_view bytes) {
  // Strings as well as pixel buffers can run out of memory, so detection is inside the try block
  // too. Only std::bad_alloc is caught.
  try {
    auto detected = detect(bytes);
    if (!detected) return std::move(detected).error();
    switch (detected->format) {
      case PictureFormat::Png:
        return png_info(bytes);
      case PictureFormat::Jpeg:
        return jpeg_info(bytes);
      case PictureFormat::Gif:
        return codec_detail::gif_info(bytes);
      case PictureFormat::Webp:
        return webp_info(bytes);
      case PictureFormat::Bmp:
        return stb_info(bytes, PictureFormat::Bmp, "BMP");
      case PictureFormat::Other:
        break;
    }
    // The temporary string lives until the call returns, and damaged copies the name into its
    // text, so passing it as a view leaves nothing dangling.
    return stb_info(bytes, PictureFormat::Other, upper(detected->extension));
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
}

Result<Picture> decode_picture(std::string_view bytes, const DecodeOptions& options) {
  try {
    auto detected = detect(bytes);
    if (!detected) return std::move(detected).error();
    switch (detected->format) {
      case PictureFormat::Png:
        return decode_png(bytes, options.budget);
      case PictureFormat::Jpeg:
        return decode_jpeg(bytes, options);
      case PictureFormat::Gif: {
        GifOptions gif;
        gif.budget = options.budget;
        // Reading stops after the first frame, so damage further on does not fail a still view.
        // GifOptions::fit stays 0 and the frame keeps its full size.
        gif.max_frames = 1;
        auto frames = decode_gif_frames(bytes, gif);
        if (!frames) return std::move(frames).error();
        // A GIF can be read without error and still hold no frame; front() on an empty vector
        // would be undefined.
        if (frames->empty()) return damaged("GIF", "no frames");
        // Moves the pixels out instead of copying them; the frame list is dropped right after.
        return std::move(frames->front().picture);
      }
      case PictureFormat::Webp:
        return decode_webp(bytes, options.budget);
      case PictureFormat::Bmp:
        return decode_stb(bytes, options.budget, PictureFormat::Bmp, "BMP");
      case PictureFormat::Other:
        break;
    }
    // Only the formats accepted by stb_fallback get here, since detect has already refused the
    // rest.
    return decode_stb(bytes, options.budget, PictureFormat::Other, upper(detected->extension));
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
}

}  // namespace qv
