/*
 * Compresses pictures of four bytes a pixel into JPEG files held in strings, through TurboJPEG.
 * One entry point takes a picture object, the other raw rows with their own stride; both check the
 * sizes and then share one routine. That routine casts the sizes to int unchecked, so the checks
 * have to come first.
 */
#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <new>

#include "codec/codec.h"

namespace qv {

namespace {

Result<void> encodable(const Picture& picture) {
  if (!picture.well_formed()) return Error{"the picture's pixels do not match its size"};
  if (picture.empty()) return Error{"a picture without pixels cannot be written"};
  // The stride, four times the width, is passed as an int: 536870911 pixels give 2147483644 bytes,
  // the widest row that fits.
  if (picture.width > INT_MAX / 4 || picture.height > INT_MAX)
    return Error{"the picture is too large to write"};
  return {};
}

Result<std::string> compress_jpeg(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                                  std::size_t stride, int pixel_format, int quality) {
  tjhandle handle = tjInitCompress();
  if (!handle) return Error{"not enough memory to write the picture"};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const int failed =
      tjCompress2(handle, pixels, static_cast<int>(width), static_cast<int>(stride), static_cast<int>(height),
                  pixel_format, &buffer, &size, TJSAMP_420, std::clamp(quality, 1, 100), 0);
  // Copying the output can throw, so the result lives outside the try and every path reaches the
  // two releases below.
  Result<std::string> result = Error{""};
  try {
    if (failed != 0)
      result = Error{std::string("cannot write JPEG: ") + tjGetErrorStr2(handle)};
    else
      result = std::string(reinterpret_cast<const char*>(buffer), size);
  } catch (const std::bad_alloc&) {
    result = Error{"not enough memory to write the picture"};
  }
  tjFree(buffer);
  tjDestroy(handle);
  return result;
}

}  // namespace

Result<std::string> encode_jpeg(const Picture& picture, int quality) {
  if (auto ok = encodable(picture); !ok) return std::move(ok).error();
  return compress_jpeg(picture.rgba.data(), picture.width, picture.height, std::size_t{picture.width} * 4,
                       TJPF_RGBA, quality);
}

Result<std::string> encode_jpeg_bgrx(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                                     std::size_t stride, int quality) {
  if (width == 0 || height == 0) return Error{"a picture without pixels cannot be written"};
  // A stride above four bytes a pixel is accepted as padding between rows.
  if (width > INT_MAX / 4 || height > INT_MAX || stride > INT_MAX || stride < std::size_t{width} * 4)
    return Error{"the picture is too large to write"};
  return compress_jpeg(pixels, width, height, stride, TJPF_BGRX, quality);
}

}  // namespace qv
