#pragma once

// One picture of board items, drawn as the board shows them, for the PNG export and for
// copying several items as one picture. Pure: it reads only its arguments and the picture files.

#include <cstddef>
#include <filesystem>
#include <vector>

#include "base/result.h"
#include "codec/picture.h"
#include "storage/board.h"
#include "storage/item.h"

namespace qv {

class WorkerPool;

inline constexpr std::uint32_t MAX_EXPORT_SIDE = 8192;

struct RenderOptions {
  // The pictures' loads and resizes run on the calling thread and at most `workers` − 1 workers
  // of the pool, at most 2 × `workers` of them prepared ahead of the drawing; none: the caller
  // only. The background and the watermark are drawn in `workers` bands on the pool.
  WorkerPool* pool = nullptr;
  std::size_t workers = 1;
};

// Frames are drawn before everything else.
bool frames_first(const Item& a, const Item& b);

// Errors: "nothing to export", an item picture's "{file}: {reason}", "not enough memory".
Result<Picture> render_items(const std::filesystem::path& images, const std::vector<Item>& items,
                             const Watermark& watermark, const RenderOptions& options = {});

}  // namespace qv
