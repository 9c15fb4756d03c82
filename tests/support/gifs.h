/*
 * Builds whole GIF files in memory from frame descriptions. giflib encodes each frame and passes
 * its bytes to a callback that appends them to a string, which is complete only once the encoder
 * is closed.
 */
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qv::testing {

// GIFs written with giflib's encoder, frame by frame, on a four-colour global palette.

struct GifFrameSpec {
  int left = 0, top = 0, width = 0, height = 0;
  // Needs width * height entries, each an index from 0 to 3 into `kPalette`; picture order holds
  // for interlaced frames too.
  std::vector<std::uint8_t> indices;  // row by row, in picture order
  // In hundredths of a second: 10 means 100 ms.
  int delay_cs = 0;
  int disposal = DISPOSAL_UNSPECIFIED;
  int transparent = NO_TRANSPARENT_COLOR;
  bool interlaced = false;
};

// giflib makes colour maps only for a power of two of entries, so a fifth colour would mean
// padding to eight.
inline const std::vector<std::array<std::uint8_t, 3>> kPalette = {
    {0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 255, 0}};

inline int write_to_string(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
  // giflib takes any count other than `length` as a failed write.
  return length;
}

inline std::string make_gif(int width, int height, const std::vector<GifFrameSpec>& frames) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write_to_string, &error);
  EXPECT_NE(gif, nullptr);
  std::vector<GifColorType> colors;
  for (const auto& c : kPalette)
    colors.push_back({c[0], c[1], c[2]});
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colors.size()), colors.data());
  // Must come before the screen descriptor, which writes the version into the header; the graphics
  // control extension below belongs to GIF89.
  EGifSetGifVersion(gif, true);
  EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 2, 0, map), GIF_OK);
  for (const GifFrameSpec& f : frames) {
    GraphicsControlBlock control{f.disposal, false, f.delay_cs, f.transparent};
    GifByteType extension[4];
    const auto length = EGifGCBToExtension(&control, extension);
    // Goes before the image descriptor, as a control block applies to the image that follows it.
    EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, nullptr), GIF_OK);
    std::vector<int> rows;
    if (f.interlaced) {
      // The four passes of GIF interlacing. A height of 10 gives rows 0 8, 4, 2 6, 1 3 5 7 9;
      // giflib stores lines in the order they are put.
      for (auto [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
        for (int y = start; y < f.height; y += step)
          rows.push_back(y);
    } else {
      for (int y = 0; y < f.height; ++y)
        rows.push_back(y);
    }
    for (int y : rows) {
      std::vector<GifPixelType> line(f.indices.begin() + y * f.width, f.indices.begin() + (y + 1) * f.width);
      EXPECT_EQ(EGifPutLine(gif, line.data(), f.width), GIF_OK);
    }
  }
  // Writes the trailer through the callback, so `out` has to be alive and is returned only
  // afterwards.
  EGifCloseFile(gif, &error);
  // The screen descriptor took its own copy of the map, so this one is still ours to free.
  GifFreeMapObject(map);
  return out;
}

inline GifFrameSpec full_frame(int w, int h, std::uint8_t index, int delay_cs) {
  GifFrameSpec f;
  f.width = w;
  f.height = h;
  f.indices.assign(static_cast<std::size_t>(w * h), index);
  f.delay_cs = delay_cs;
  return f;
}

}  // namespace qv::testing
