#pragma once

// The helper processes' own logic, without a window: the frame grabber's local server and page,
// the writing of grabbed frames, and the video player's address and log.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// True for the extensions mp4, m4v, mov, ogv and webm, in any ASCII case.
bool is_video_file(const std::filesystem::path& path);
// "video/quicktime", "video/ogg", "video/webm", else "video/mp4".
std::string video_mime_type(const std::filesystem::path& path);

// & < > " and ' as entities, so a text is safe both between tags and inside attributes.
std::string escape_html(std::string_view text);

// --- the grabber's local server

// One answer carries at most this many bytes of a ranged request.
inline constexpr std::uint64_t GRAB_RANGE_LIMIT = 4 * 1024 * 1024;

struct GrabberRequest {
  std::string method;                // "GET", "HEAD", ...
  std::string path;                  // "/<token>/video"
  std::optional<std::string> range;  // the Range header's value as received
};

// A part of the video to send as the body; the server reads it in small pieces.
struct FileSpan {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct GrabberResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;               // for the page
  std::optional<FileSpan> video;  // for the video; none with HEAD
};

// Inclusive byte range of a Range value for a file of `length` bytes; what cannot be served
// becomes the first byte (0, 0), and one answer holds at most GRAB_RANGE_LIMIT bytes.
std::pair<std::uint64_t, std::uint64_t> grab_byte_range(std::string_view range, std::uint64_t length);

// "/<token>/video" is the video, any other path under "/<token>/" the page, everything else
// 404. GET and HEAD only. A request without Range gets the whole video as one streamed 200.
GrabberResponse serve_grabber_request(const std::filesystem::path& video, std::string_view page,
                                      std::string_view token, const GrabberRequest& request);

// 32 hex digits from the system's random source.
std::string new_grabber_token();

// The page's translated texts.
struct GrabPageTexts {
  std::string grab_label;   // the grab button
  std::string hint;         // the keys, at the bar's end
  std::string cannot_play;  // replaces the hint when the video cannot be played
};
// The page, titled with the escaped video name.
std::string grab_page(std::string_view name, const GrabPageTexts& texts);

// Writes the PNG of a page message into the incoming folder as frame-<ns>.png (through a
// .part file that is never followed through a link, nor written over). Messages that are not
// a PNG data address are ignored. Gives the file written.
std::optional<std::filesystem::path> save_grabbed_frame(const std::filesystem::path& folder,
                                                        std::string_view message);
std::optional<std::filesystem::path> save_grabbed_frame(const std::filesystem::path& folder,
                                                        std::string_view message, std::uint64_t nanoseconds);

// Standard Base64 with padding; none when the text is not that.
std::optional<std::string> decode_base64(std::string_view text);

// --- the video player

// The one address the player loads for a video link: the main site's watch page of its id.
std::optional<std::string> player_address(std::string_view link);
// Appends one line to the log when a path is set; every failure is ignored.
void player_log(const std::optional<std::filesystem::path>& log, std::string_view text);
// QUIVERLEN_PLAYER_LOG, none when unset or empty.
std::optional<std::filesystem::path> player_log_path();

}  // namespace qv
