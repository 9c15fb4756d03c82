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
  if (picture.width > INT_MAX / 4 || picture.height > INT_MAX)
    return Error{"the picture is too large to write"};
  return {};
}

}  // namespace

Result<std::string> encode_jpeg(const Picture& picture, int quality) {
  if (auto ok = encodable(picture); !ok) return std::move(ok).error();
  tjhandle handle = tjInitCompress();
  if (!handle) return Error{"not enough memory to write the picture"};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const int failed = tjCompress2(handle, picture.rgba.data(), static_cast<int>(picture.width),
                                 static_cast<int>(picture.width * 4), static_cast<int>(picture.height),
                                 TJPF_RGBA, &buffer, &size, TJSAMP_420, std::clamp(quality, 1, 100), 0);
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

}  // namespace qv
