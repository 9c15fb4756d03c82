#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// A decoded picture: 8-bit RGBA with straight (not premultiplied) alpha, rows top to bottom,
// `rgba` holding exactly width × height × 4 bytes. Shared by the codecs, the filters and export.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  std::size_t pixel_count() const { return static_cast<std::size_t>(width) * height; }
  bool empty() const { return width == 0 || height == 0; }
  // The size invariant; pictures made by hand elsewhere are checked against it.
  bool well_formed() const { return rgba.size() == pixel_count() * 4; }

  friend bool operator==(const Picture&, const Picture&) = default;
};

// Zeroed room for `bytes` of pixels. Large buffers ask the kernel for huge pages before they
// are touched: faulting tens of MiB in 4 KiB at a time costs about as much as decoding a JPEG
// into them.
std::vector<std::uint8_t> pixel_storage(std::size_t bytes);

// A picture of the given size with every pixel set to one colour (transparent black by default).
inline Picture make_picture(std::uint32_t width, std::uint32_t height, std::uint8_t r = 0, std::uint8_t g = 0,
                            std::uint8_t b = 0, std::uint8_t a = 0) {
  Picture picture{width, height, {}};
  picture.rgba.resize(picture.pixel_count() * 4);
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    picture.rgba[i] = r;
    picture.rgba[i + 1] = g;
    picture.rgba[i + 2] = b;
    picture.rgba[i + 3] = a;
  }
  return picture;
}

}  // namespace qv
