#pragma once

#include <filesystem>

#include "base/result.h"
#include "codec/picture.h"
#include "filters/filters.h"
#include "storage/item.h"

namespace qv {

// The item's picture as its card shows it, at full resolution: decoded (within the decode
// budget) from the images folder, filtered, cropped, turned and mirrored. Errors read
// "{file}: {reason}". Only bare file names are read, so a board from elsewhere cannot point
// outside its images folder.
Result<Picture> load_item_picture(const std::filesystem::path& images, const Item& item,
                                  const Filter& filter);

}  // namespace qv
