#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "codec/picture.h"

namespace qv {

// Reading and writing picture files. Every function takes the file's bytes, reads the size
// from the header before it allocates, and reports damage as an error text; nothing throws.

enum class PictureFormat : std::uint8_t { Png, Jpeg, Gif, Webp, Bmp, Other };

// What a decode may allocate for pictures from outside. A header over it is refused with an
// error text before any pixel memory is taken.
struct DecodeBudget {
  std::uint32_t max_side = 16384;
  std::uint64_t max_bytes = std::uint64_t{512} << 20;  // decoded RGBA bytes
};

// The decoders' "the picture is too large: …" for a size over the budget, from the header alone.
Result<void> fits_decode_budget(std::uint32_t width, std::uint32_t height, const DecodeBudget& budget = {});

struct DecodeOptions {
  DecodeBudget budget;
  // When non-zero, a JPEG whose longer side exceeds it is decoded at the smallest DCT scale
  // (n/8, down to 1/8) whose longer side is still at least this long: the caller shrinks the
  // rest of the way, and the decode does a fraction of the work.
  std::uint32_t jpeg_fit = 0;
};

struct PictureInfo {
  PictureFormat format = PictureFormat::Other;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The format by the file's content alone; an error text names a known but unsupported format.
Result<PictureFormat> detect_format(std::string_view bytes);
// Format and size from the header only.
Result<PictureInfo> read_picture_info(std::string_view bytes);
// PNG, JPEG, GIF (its first frame), WebP (an animation's first frame), BMP, and the few other
// formats stb_image reads (binary PNM, Radiance HDR).
Result<Picture> decode_picture(std::string_view bytes, const DecodeOptions& options = {});

struct GifFrame {
  Picture picture;  // the whole canvas after this frame, disposal and transparency applied
  std::uint32_t delay_ms = 0;
};

struct GifOptions {
  DecodeBudget budget;           // for the canvas and all kept frames together
  std::size_t max_frames = 400;  // later frames are not read
  // When non-zero, kept frames whose longer side exceeds it are shrunk to fit a square of
  // this side as they are decoded, so long animations of large pictures stay small.
  std::uint32_t fit = 0;
};

// The frames of a GIF in order. A damaged frame fails the whole animation; a file that ends
// cleanly between frames without its trailer keeps the frames read so far.
Result<std::vector<GifFrame>> decode_gif_frames(std::string_view bytes, const GifOptions& options = {});
// How many frames a GIF holds, at most `max_frames`, from its records alone: no pixel is
// decoded, so a caller can hold the whole animation to a budget before decoding any of it.
// Ends and damage count as decode_gif_frames takes them.
Result<std::size_t> count_gif_frames(std::string_view bytes, std::size_t max_frames);

class WorkerPool;

struct PngOptions {
  int level = 6;  // zlib's 0..9
  // With a pool, bands of rows are deflated on the caller and at most `workers` − 1 of its
  // workers; the file is one stream all the same.
  WorkerPool* pool = nullptr;
  std::size_t workers = 1;
};

// 8-bit RGBA PNG, each row with the filter that libpng's heuristic picks, compressed once.
Result<std::string> encode_png(const Picture& picture, const PngOptions& options = {});
// JPEG at quality 1..100 (clamped), 4:2:0, alpha dropped.
Result<std::string> encode_jpeg(const Picture& picture, int quality);
// The same from pixels laid out B, G, R, X in memory (a little-endian 0xXXRRGGBB, as renderers
// give them), rows `stride` bytes apart; the fourth byte is ignored.
Result<std::string> encode_jpeg_bgrx(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                                     std::size_t stride, int quality);

}  // namespace qv
