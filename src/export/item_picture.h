#pragma once

#include <filesystem>

#include "base/result.h"
#include "codec/picture.h"
#include "codec/transform.h"
#include "filters/filters.h"
#include "storage/item.h"

namespace qv {

// The item's picture as its card shows it, at full resolution: decoded (within the decode
// budget) from the images folder, filtered, cropped, turned and mirrored. Errors read
// "{file}: {reason}". Only bare file names are read, so a board from elsewhere cannot point
// outside its images folder.
Result<Picture> load_item_picture(const std::filesystem::path& images, const Item& item,
                                  const Filter& filter);

// The same picture for showing at `need` pixels: a JPEG is decoded at the smallest DCT scale
// at which the cropped and turned picture still covers `need` (never fewer pixels, so a resize
// to it only shrinks), and a filter that maps each pixel on its own runs after the crop. The
// size is that of the scaled picture; errors are those of load_item_picture.
Result<Picture> load_item_picture_to_cover(const std::filesystem::path& images, const Item& item,
                                           const Filter& filter, PictureSize need);

}  // namespace qv
