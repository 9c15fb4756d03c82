#pragma once

// Links to the video site: recognised everywhere by one rule.

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The site's hosts; a build could point them elsewhere.
inline constexpr std::string_view VIDEO_SHORT_HOST = "youtu.be";
inline constexpr std::string_view VIDEO_MAIN_HOST = "youtube.com";
inline constexpr std::string_view VIDEO_MUSIC_HOST = "music.youtube.com";
inline constexpr std::string_view VIDEO_NOCOOKIE_HOST = "youtube-nocookie.com";
inline constexpr std::string_view VIDEO_THUMBNAIL_HOST = "i.ytimg.com";

// The 11-character id when the address links to a video of the site. No network.
std::optional<std::string> video_id(std::string_view address);

std::string video_oembed_address(std::string_view id);
std::string video_thumbnail_address(std::string_view id, std::string_view name);

}  // namespace qv
