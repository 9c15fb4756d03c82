#pragma once

// The pictures of a contact sheet: each item's picture, as its card shows it, shrunk to fit the
// sheet's pixel box.

#include <cstdint>
#include <filesystem>
#include <mutex>

#include "base/result.h"
#include "codec/picture.h"
#include "codec/transform.h"
#include "storage/item.h"

namespace qv {

// The stored size of a picture of `size`: fitted inside px_w × px_h keeping its aspect (each side
// rounded, at least 1) when it is larger on either side, else the size itself.
PictureSize sheet_picture_size(PictureSize size, std::uint32_t px_w, std::uint32_t px_h);

// The item's picture as load_item_picture gives it, brought to sheet_picture_size with the
// Catmull-Rom filter. A JPEG shown through a filter that works pixel by pixel is decoded at the
// smallest DCT scale that still has at least the stored size's pixels and resized from there,
// which differs from resizing the whole decode by rounding only. Decodes of a large picture
// (at full size, or a big file) hold `large` so that only one of them is in memory at a time.
// Errors are load_item_picture's.
Result<Picture> sheet_picture(const std::filesystem::path& images, const Item& item, std::uint32_t px_w,
                              std::uint32_t px_h, std::mutex& large);

}  // namespace qv
