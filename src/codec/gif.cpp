/*
 * Reads GIF files from memory through giflib, to learn their size, count their frames or turn them
 * into full pictures. Each job opens the bytes through the same read callback and then walks the
 * records in file order, draining every extension and data stream so that the next read starts at
 * a record. The frame decoder paints onto one canvas that lasts for the whole file, since a frame
 * may cover only part of it, and copies that canvas out for each frame. Bytes held are summed
 * against the budget along the way, and running out of memory becomes an Error.
 */
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "codec/codec.h"
#include "codec/decode_internal.h"
#include "codec/transform.h"

namespace qv {

using codec_detail::damaged;
using codec_detail::within_budget;

namespace {

// The callback's position in the input. giflib keeps a pointer to it, so it must outlive the
// handle: callers declare it first, which destroys it last.
struct Reader {
  std::string_view bytes;
  std::size_t pos = 0;
};

int read_bytes(GifFileType* gif, GifByteType* out, int length) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  const std::size_t wanted = length > 0 ? static_cast<std::size_t>(length) : 0;
  // pos never passes the end, so the subtraction cannot wrap. Near the end the count comes back
  // short, which is how giflib learns that the data ran out.
  const std::size_t n = std::min(wanted, reader->bytes.size() - reader->pos);
  std::memcpy(out, reader->bytes.data() + reader->pos, n);
  reader->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

Error gif_error(int code) {
  // giflib gives null for a code it has no text for.
  const char* text = GifErrorString(code);
  return damaged("GIF", text ? text : "unknown error");
}

Result<GifHandle> open_gif(Reader& reader) {
  int error = 0;
  GifHandle gif(DGifOpen(&reader, read_bytes, &error));
  if (!gif) return gif_error(error);
  return gif;
}

// The rows of a frame in the order its data stores them.
std::vector<std::uint32_t> row_order(std::uint32_t height, bool interlaced) {
  std::vector<std::uint32_t> rows;
  rows.reserve(height);
  if (!interlaced) {
    for (std::uint32_t y = 0; y < height; ++y)
      rows.push_back(y);
    return rows;
  }
  // The four interlace passes. For a height of 10 they yield 0, 8, then 4, then 2, 6, then 1, 3,
  // 5, 7, 9, so each row appears exactly once.
  static constexpr std::uint32_t start[] = {0, 4, 2, 1};
  static constexpr std::uint32_t step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (std::uint32_t y = start[pass]; y < height; y += step[pass])
      rows.push_back(y);
  return rows;
}

// Reads past a frame's data stream without decoding it; a frame without pixels has one too.
bool skip_image_data(GifFileType* gif) {
  int code_size = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &code_size, &block) == GIF_ERROR) return false;
  // giflib sets the block to null at the stream's terminator, which leaves the reader at the next
  // record.
  while (block)
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
  return true;
}

// Consumes a whole extension, and on the way fills `control` from a graphics control block.
// Callers that don't draw pass null.
bool skip_extension(GifFileType* gif, GraphicsControlBlock* control) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  // The first byte of a block is its length; a control block's payload is 4 bytes long and starts
  // after it.
  if (control && code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4)
    DGifExtensionToGCB(block[0], block + 1, control);
  while (block)
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  return true;
}

// The state of a frame with no control block before it: no delay, nothing to undo, and a
// transparent index of -1 that no pixel byte can equal.
GraphicsControlBlock no_control() {
  GraphicsControlBlock control;
  control.DisposalMode = DISPOSAL_UNSPECIFIED;
  control.UserInputFlag = false;
  control.DelayTime = 0;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  return control;
}

// Right and bottom are exclusive, so the default is an empty area.
struct Rect {
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;  // clipped to the canvas
};

Error too_large(const DecodeBudget& budget) {
  return Error{"the animation is too large: its frames need more than " +
               std::to_string(budget.max_bytes >> 20) + " MiB"};
}

}  // namespace

namespace codec_detail {

Result<PictureInfo> gif_info(std::string_view bytes) {
  try {
    Reader reader{bytes};
    auto gif = open_gif(reader);
    if (!gif) return std::move(gif).error();
    GifFileType* g = gif->get();
    if (g->SWidth > 0 && g->SHeight > 0)
      return PictureInfo{PictureFormat::Gif, static_cast<std::uint32_t>(g->SWidth),
                         static_cast<std::uint32_t>(g->SHeight)};
    // A screen of no size: the first frame's extent is the canvas, as the decoder takes it.
    for (;;) {
      GifRecordType type;
      if (DGifGetRecordType(g, &type) == GIF_ERROR) return gif_error(g->Error);
      if (type == EXTENSION_RECORD_TYPE) {
        if (!skip_extension(g, nullptr)) return gif_error(g->Error);
      } else if (type == IMAGE_DESC_RECORD_TYPE) {
        if (DGifGetImageDesc(g) == GIF_ERROR) return gif_error(g->Error);
        return PictureInfo{PictureFormat::Gif, static_cast<std::uint32_t>(g->Image.Left + g->Image.Width),
                           static_cast<std::uint32_t>(g->Image.Top + g->Image.Height)};
      } else {
        return damaged("GIF", "no frames");
      }
    }
  } catch (const std::bad_alloc&) {
    return Error{"not enough memory to decode the picture"};
  }
}

}  // namespace codec_detail

// Stops without an error at max_frames. Each picture is the canvas as it looks once that frame is
// drawn; what the frame asks to have undone is left until the next one arrives.
Result<std::vector<GifFrame>> decode_gif_frames(std::string_view bytes, const GifOptions& options) {
  try {
    Reader reader{bytes};
    auto opened = open_gif(reader);
    if (!opened) return std::move(opened).error();
    GifFileType* gif = opened->get();
    std::uint32_t width = gif->SWidth > 0 ? static_cast<std::uint32_t>(gif->SWidth) : 0;
    std::uint32_t height = gif->SHeight > 0 ? static_cast<std::uint32_t>(gif->SHeight) : 0;
    const DecodeBudget& budget = options.budget;

    std::vector<GifFrame> frames;
    std::vector<std::uint8_t> canvas, saved;
    std::vector<GifByteType> line;
    // Bytes held so far: the canvas, one saved copy if needed, and every frame kept. A 100 by 100
    // canvas with a saved copy and three unshrunk frames comes to 5 × 40000 = 200000.
    std::uint64_t used = 0;
    GraphicsControlBlock control = no_control();
    int last_disposal = DISPOSAL_UNSPECIFIED;
    Rect last_rect;
    bool started = false;

    while (frames.size() < options.max_frames) {
      GifRecordType type;
      if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
        // Many GIFs in the wild end without their trailer byte.
        if (!frames.empty() && reader.pos == bytes.size()) break;
        return gif_error(gif->Error);
      }
      if (type == TERMINATE_RECORD_TYPE) break;
      if (type == EXTENSION_RECORD_TYPE) {
        if (!skip_extension(gif, &control)) return gif_error(gif->Error);
        continue;
      }
      if (type != IMAGE_DESC_RECORD_TYPE) return damaged("GIF", "unknown record");
      if (DGifGetImageDesc(gif) == GIF_ERROR) return gif_error(gif->Error);
      const GifImageDesc desc = gif->Image;
      if (desc.Left < 0 || desc.Top < 0 || desc.Width < 0 || desc.Height < 0)
        return damaged("GIF", "a frame has a negative size");
      const auto frame_w = static_cast<std::uint32_t>(desc.Width);
      const auto frame_h = static_cast<std::uint32_t>(desc.Height);
      if (!started) {
        // Without a screen size the first frame's far edges set the canvas: a 30 by 20 frame at
        // (5, 5) makes it 35 by 25. Later frames are clipped to that.
        if (width == 0 || height == 0) {
          width = static_cast<std::uint32_t>(desc.Left) + frame_w;
          height = static_cast<std::uint32_t>(desc.Top) + frame_h;
        }
        if (auto fits = within_budget(width, height, budget); !fits) return std::move(fits).error();
        canvas.assign(static_cast<std::size_t>(width) * height * 4, 0);
        used = canvas.size();
        started = true;
      }
      // Frame data is decoded whatever part of it shows, so its size is held to the budget too.
      if (frame_w > 0 && frame_h > 0)
        if (auto fits = within_budget(frame_w, frame_h, budget); !fits) return std::move(fits).error();
      // A frame's own colour table takes precedence over the file's shared one.
      const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
      if (!map) return damaged("GIF", "a frame has no colour table");

      // What the frame before asked to leave behind.
      if (last_disposal == DISPOSE_BACKGROUND) {
        // The old area becomes fully transparent rather than the screen's background colour.
        for (std::uint32_t y = last_rect.top; y < last_rect.bottom; ++y)
          std::fill_n(canvas.begin() + (static_cast<std::ptrdiff_t>(y) * width + last_rect.left) * 4,
                      (last_rect.right - last_rect.left) * 4, std::uint8_t{0});
      } else if (last_disposal == DISPOSE_PREVIOUS && !saved.empty()) {
        canvas = saved;
      }
      // Saved after the previous frame has been undone and before this one is drawn, or the copy
      // would bring back the wrong pixels. Later saves replace the same copy, so it is charged to
      // the budget once.
      if (control.DisposalMode == DISPOSE_PREVIOUS) {
        if (saved.empty()) used += canvas.size();
        if (used > budget.max_bytes) return too_large(budget);
        saved = canvas;
      }

      Rect rect;
      rect.left = std::min(width, static_cast<std::uint32_t>(desc.Left));
      rect.top = std::min(height, static_cast<std::uint32_t>(desc.Top));
      // Added in 64 bits so that the sum cannot wrap before it is clipped. On a canvas 100 wide, a
      // frame 20 wide at 90 gets left 90 and right 100, so 10 columns are drawn.
      rect.right =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(width, std::uint64_t{rect.left} + frame_w));
      rect.bottom =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(height, std::uint64_t{rect.top} + frame_h));
      if (frame_w == 0 || frame_h == 0) {
        if (!skip_image_data(gif)) return gif_error(gif->Error);
      } else {
        line.resize(frame_w);
        const int transparent = control.TransparentColor;
        for (std::uint32_t row : row_order(frame_h, desc.Interlace)) {
          // Every row is read, even one below the canvas, because the data is a single compressed
          // stream. Skipping must not end the loop either: a later interlace pass can return to
          // visible rows.
          if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return gif_error(gif->Error);
          const std::uint64_t y = std::uint64_t{static_cast<std::uint32_t>(desc.Top)} + row;
          if (y >= height) continue;
          std::uint8_t* out = canvas.data() + (y * width + rect.left) * 4;
          for (std::uint32_t x = 0; x < rect.right - rect.left; ++x, out += 4) {
            const int index = line[x];
            // A transparent index, or one past the colour table, leaves what earlier frames put
            // there.
            if (index == transparent || index >= map->ColorCount) continue;
            const GifColorType color = map->Colors[index];
            out[0] = color.Red;
            out[1] = color.Green;
            out[2] = color.Blue;
            out[3] = 255;
          }
        }
      }

      GifFrame frame;
      // GIF counts delays in hundredths of a second, so 7 becomes 70 ms.
      frame.delay_ms = static_cast<std::uint32_t>(std::max(control.DelayTime, 0)) * 10;
      // Drawing happens at full size and only the copy is reduced, as later frames still build on
      // the whole canvas.
      const bool shrink = options.fit > 0 && std::max(width, height) > options.fit;
      const PictureSize kept =
          shrink ? fit_size({width, height}, {options.fit, options.fit}) : PictureSize{width, height};
      // Charged at the size that is kept, and before the copy is made.
      used += std::uint64_t{kept.width} * kept.height * 4;
      if (used > budget.max_bytes) return too_large(budget);
      frame.picture = Picture{width, height, canvas};
      if (shrink) frame.picture = reduce(frame.picture, kept.width, kept.height);
      frames.push_back(std::move(frame));

      // Handed to the next pass, which undoes this frame before drawing its own.
      last_disposal = control.DisposalMode;
      last_rect = rect;
      control = no_control();  // a control block speaks for the one frame after it
    }
    if (frames.empty()) return damaged("GIF", "no frames");
    return frames;
  } catch (const std::bad_alloc&) {
    return Error{"not enough memory to decode the picture"};
  }
}

// Counts frames without decoding pixels, so neither budget nor colour tables are checked. The
// result is capped at max_frames; frames of no size count too, as the decoder also returns them.
Result<std::size_t> count_gif_frames(std::string_view bytes, std::size_t max_frames) {
  try {
    Reader reader{bytes};
    auto opened = open_gif(reader);
    if (!opened) return std::move(opened).error();
    GifFileType* gif = opened->get();
    std::size_t count = 0;
    while (count < max_frames) {
      GifRecordType type;
      if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
        if (count > 0 && reader.pos == bytes.size()) break;  // no trailer, as decode_gif_frames allows
        return gif_error(gif->Error);
      }
      if (type == TERMINATE_RECORD_TYPE) break;
      if (type == EXTENSION_RECORD_TYPE) {
        if (!skip_extension(gif, nullptr)) return gif_error(gif->Error);
        continue;
      }
      if (type != IMAGE_DESC_RECORD_TYPE) return damaged("GIF", "unknown record");
      if (DGifGetImageDesc(gif) == GIF_ERROR || !skip_image_data(gif)) return gif_error(gif->Error);
      ++count;
    }
    if (count == 0) return damaged("GIF", "no frames");
    return count;
  } catch (const std::bad_alloc&) {
    return Error{"not enough memory to decode the picture"};
  }
}

}  // namespace qv
