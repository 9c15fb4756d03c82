#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/picture.h"

namespace qv {

// Picture operations shared by the texture jobs, the filters and export. All four channels are
// treated alike (straight alpha, values as stored, no gamma), as the filters' rules assume.

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(PictureSize, PictureSize) = default;
};

// The size of a picture scaled by min(box_w / w, box_h / h), each side rounded (halves up) and
// at least 1. Enlarges as well as shrinks; an empty size or box gives the size unchanged.
PictureSize fit_size(PictureSize size, PictureSize box);

// Luminance gray, ⌊(2126 R + 7152 G + 722 B) / 10000⌋ in R, G and B, alpha kept.
void gray_in_place(Picture& picture);
Picture gray(Picture picture);

enum class ResizeFilter : std::uint8_t { Triangle, CatmullRom };

// Resampled to exactly width × height, edges clamped. Triangle is bilinear interpolation when
// enlarging and a tent of the source footprint when shrinking.
Picture resize(const Picture& picture, std::uint32_t width, std::uint32_t height, ResizeFilter filter);
// The same, free to build the result in `storage`, a buffer that is no longer needed: a
// picture of the target size saves allocating and clearing its memory again.
Picture resize(const Picture& picture, std::uint32_t width, std::uint32_t height, ResizeFilter filter,
               std::vector<std::uint8_t> storage);

// The Triangle filter of `resize` for a picture shrunk (or kept) on both axes, in our own loop:
// within 1 of it per channel, and many times faster on large pictures.
Picture shrink_triangle(const Picture& picture, std::uint32_t width, std::uint32_t height);

// The part x, y, width × height, which must lie inside the picture.
Picture crop(const Picture& picture, std::uint32_t x, std::uint32_t y, std::uint32_t width,
             std::uint32_t height);
// Quarter turns clockwise, taken modulo 4.
Picture turn_quarters(Picture picture, unsigned quarters);
// Mirrored left to right.
void mirror_x_in_place(Picture& picture);

// Area averaging: every target pixel is the mean of the source area it covers.
Picture reduce(const Picture& picture, std::uint32_t width, std::uint32_t height);

// The next mipmap level, as OpenGL sizes it: each side halved, rounded down, at least 1; each
// pixel the rounded mean of the 2 × 2 block at twice its place (a side of 1 reads its one pixel
// twice; the last row or column of an odd side is left out).
Picture halve(const Picture& picture);
// Every level below the picture down to 1 × 1, each halved from the one before; none for a
// picture of 1 × 1 or an empty one.
std::vector<Picture> mipmap_levels(const Picture& picture);

// Shrunk by `reduce` to fit_size inside the box; a picture that already fits is returned as is.
Picture thumbnail(Picture picture, std::uint32_t box_width, std::uint32_t box_height);

// The widths of the three box passes that approximate a Gaussian of this deviation.
std::vector<std::uint32_t> gaussian_boxes(float sigma);

// Fast Gaussian blur (three box passes, each horizontal then vertical, edges clamped) of all
// four channels. A deviation that is not positive leaves the picture as it is.
Picture blur(Picture picture, float sigma);
// The same on a plane of floats, row by row, width × height values.
void blur_plane(std::vector<float>& plane, std::uint32_t width, std::uint32_t height, float sigma);

// Shrinks a picture that arrives a band of rows at a time, top to bottom, to several sizes in
// one pass, so that the whole picture is never held and each row is read while it is in the
// cache. Rows are R, G, B, 3 bytes a pixel, alpha taken as 255. Each target comes out as
// shrink_triangle (Triangle) or reduce (Area) makes it from the same pixels with alpha 255,
// to the bit.
class RowShrinker {
 public:
  enum class Filter : std::uint8_t { Triangle, Area };
  RowShrinker(std::uint32_t width, std::uint32_t height);
  ~RowShrinker();
  RowShrinker(RowShrinker&&) noexcept;
  RowShrinker& operator=(RowShrinker&&) noexcept;

  // A Triangle target is no larger than the source on either axis; an Area target any size.
  // Returns the target's number for `take`.
  std::size_t add_target(std::uint32_t width, std::uint32_t height, Filter filter);
  // The next `count` rows; every target must be added before the first.
  void add_rows(const std::uint8_t* rgb, std::uint32_t count);
  // A target once every row has arrived.
  Picture take(std::size_t target);

 private:
  struct Target;
  std::uint32_t width_ = 0, height_ = 0, next_row_ = 0;
  std::vector<std::uint8_t> previous_;  // the row before the current one, for pairs
  std::vector<Target> targets_;
};

}  // namespace qv
