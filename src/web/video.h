#pragma once

// Links to the video site: recognised everywhere by one rule.

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Where the video site lives. The program uses VIDEO_SITE; tests point the origins at a server
// of their own.
struct VideoSite {
  std::string short_host = "youtu.be";  // its path is the id itself
  std::string main_host = "youtube.com";
  std::string music_host = "music.youtube.com";
  std::string nocookie_host = "youtube-nocookie.com";
  // The oEmbed endpoint and the watch pages: "https://www." and the main host.
  std::string main_origin = "https://www.youtube.com";
  std::string thumbnail_origin = "https://i.ytimg.com";
};

inline const VideoSite VIDEO_SITE;

// The 11-character id when the address links to a video of the site. No network. Only an
// http or https address (any letter case) or one without a scheme can be a video link.
std::optional<std::string> video_id(std::string_view address, const VideoSite& site = VIDEO_SITE);

// The oEmbed request for a video; the watch address goes into its query unescaped.
std::string video_oembed_address(std::string_view id, const VideoSite& site = VIDEO_SITE);
std::string video_thumbnail_address(std::string_view id, std::string_view name,
                                    const VideoSite& site = VIDEO_SITE);

// The one address the player and the browser open for a video, whatever form the card holds.
std::string video_watch_address(std::string_view id, const VideoSite& site = VIDEO_SITE);

// The "title" string of an oEmbed reply, exactly as given; none for any other reply.
std::optional<std::string> oembed_title(std::string_view body);

}  // namespace qv
