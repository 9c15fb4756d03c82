#pragma once

// The pictures of a contact sheet: each item's picture, as its card shows it, shrunk to fit the
// sheet's pixel box.

#include <condition_variable>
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

// The memory that pictures prepared at the same time may take. A picture waits until its bytes
// fit beside those of the others, and one alone always goes: a picture larger than the budget is
// prepared by itself, so at most one decoded at full size is held at a time.
class PictureBudget {
 public:
  explicit PictureBudget(std::uint64_t bytes) : limit_(bytes) {}
  PictureBudget(const PictureBudget&) = delete;
  PictureBudget& operator=(const PictureBudget&) = delete;

  std::uint64_t limit() const { return limit_; }
  // Waits for room, then holds it.
  void take(std::uint64_t bytes);
  void give_back(std::uint64_t bytes);

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::uint64_t limit_;
  std::uint64_t used_ = 0;
};

// The item's picture as load_item_picture gives it, brought to sheet_picture_size with the
// Catmull-Rom filter. A JPEG shown through a filter that works pixel by pixel is decoded at the
// smallest DCT scale that still has at least the stored size's pixels and resized from there,
// which differs from resizing the whole decode by the resize path's rounding. The file, its
// decode and the working copies are held against `budget` while the picture is made. Errors
// are load_item_picture's.
Result<Picture> sheet_picture(const std::filesystem::path& images, const Item& item, std::uint32_t px_w,
                              std::uint32_t px_h, PictureBudget& budget);

}  // namespace qv
