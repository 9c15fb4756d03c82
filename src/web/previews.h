#pragma once

// What the board fetches from the web in the background: a link card's title and thumbnail,
// and the picture behind an address pasted or dropped onto the board. Run on worker threads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/codec.h"
#include "web/http.h"
#include "web/video.h"

namespace qv {

inline constexpr std::uint64_t PAGE_CAP = std::uint64_t{60} << 20;  // pages and pictures
inline constexpr std::uint64_t OEMBED_CAP = std::uint64_t{4} << 20;
inline constexpr std::size_t PAGE_TEXT_BYTES = std::size_t{4} << 20;  // what the page reader sees
inline constexpr std::uint32_t THUMBNAIL_SIDE = 480;
inline constexpr int THUMBNAIL_QUALITY = 85;

struct LinkPreview {
  std::string title;                     // empty: none found
  std::optional<std::string> thumbnail;  // JPEG bytes made by thumbnail_jpeg
};

struct PictureDownload {
  enum class Outcome { Picture, NoPicture, Failed } outcome = Outcome::Failed;
  std::string bytes;  // Picture: the body exactly as received
  std::string title;  // NoPicture: the page's title, empty when it had none
  std::string error;  // Failed
};

// The picture fitted to 480 × 480 (enlarged when smaller), alpha dropped, as a JPEG of
// quality 85. None when it does not decode within the budget.
std::optional<std::string> thumbnail_jpeg(std::string_view bytes, const DecodeBudget& budget = {});

// Never fails: what could not be fetched is simply absent. Only addresses that web_address
// accepts are fetched.
LinkPreview fetch_link_preview(std::string_view address, const HttpOptions& options = {},
                               const VideoSite& site = VIDEO_SITE);

// A picture only when the codecs read its header and its size is within the budget; a page
// gives its preview picture or, without one, its title.
PictureDownload download_picture(std::string_view address, const HttpOptions& options = {},
                                 const DecodeBudget& budget = {});

}  // namespace qv
