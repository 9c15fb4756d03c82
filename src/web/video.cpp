/*
 * Recognises links to the video site, builds the site's addresses from an id, and reads the title
 * out of an oEmbed reply. video_id peels an address from the left, scheme, host, then path, and
 * passes what remains through one check of the id's form. The three address builders insert the id
 * as it stands and check nothing, so they rely on being given an id that video_id accepted.
 */
#include "web/video.h"

#include <algorithm>

#include "base/text.h"
#include "storage/json.h"

namespace qv {

namespace {

bool is_video_id(std::string_view candidate) {
  return candidate.size() == 11 && std::all_of(candidate.begin(), candidate.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_';
         });
}

// When no stop occurs, find_first_of gives npos and min turns that into the whole text. With the
// stops "/?#", "abc?t=5" becomes "abc".
std::string_view cut_at_any(std::string_view text, std::string_view stops) {
  return text.substr(0, std::min(text.find_first_of(stops), text.size()));
}

std::optional<std::string> checked(std::string_view candidate) {
  if (!is_video_id(candidate)) return std::nullopt;
  return std::string(candidate);
}

}  // namespace

std::optional<std::string> video_id(std::string_view address, const VideoSite& site) {
  std::string_view rest = address;
  if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) {
    // Anything else that looks like one (javascript://youtu.be/…) must not open as a video.
    const std::string_view name = rest.substr(0, scheme);
    if (!equals_ignoring_ascii_case(name, "http") && !equals_ignoring_ascii_case(name, "https"))
      return std::nullopt;
    rest = rest.substr(scheme + 3);
    rest = rest.substr(0, std::min(rest.find("://"), rest.size()));
  }
  const auto slash = rest.find('/');
  std::string_view host = rest.substr(0, std::min(slash, rest.size()));
  const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  while (host.starts_with("www."))
    host.remove_prefix(4);
  while (host.starts_with("m."))
    host.remove_prefix(2);

  if (host == site.short_host) return checked(cut_at_any(path, "/?#"));
  if (host != site.main_host && host != site.music_host && host != site.nocookie_host) return std::nullopt;

  // The first piece that starts with "v=" decides, even if its value is no id. For
  // "watch?list=x&v=abcdefghijk" the piece "list=x" is passed over and the next one gives the id.
  if (path.starts_with("watch?")) {
    std::string_view query = path.substr(6);
    while (true) {
      const auto amp = query.find('&');
      const std::string_view piece = query.substr(0, std::min(amp, query.size()));
      if (piece.starts_with("v=")) return checked(cut_at_any(piece.substr(2), "#"));
      if (amp == std::string_view::npos) return std::nullopt;
      query.remove_prefix(amp + 1);
    }
  }
  // The remaining forms need a slash after the first part: "shorts/abcdefghijk?t=5" splits into
  // "shorts" and "abcdefghijk?t=5", then loses its query.
  const auto first_end = path.find('/');
  if (first_end == std::string_view::npos) return std::nullopt;
  const std::string_view first = path.substr(0, first_end);
  if (first != "v" && first != "live" && first != "embed" && first != "shorts") return std::nullopt;
  const std::string_view next = cut_at_any(path.substr(first_end + 1), "/");
  return checked(cut_at_any(next, "?#"));
}

std::string video_watch_address(std::string_view id, const VideoSite& site) {
  return site.main_origin + "/watch?v=" + std::string(id);
}

// An id that passed is_video_id has no "&" or "#" that could end the url value early.
std::string video_oembed_address(std::string_view id, const VideoSite& site) {
  return site.main_origin + "/oembed?format=json&url=" + video_watch_address(id, site);
}

std::string video_thumbnail_address(std::string_view id, std::string_view name, const VideoSite& site) {
  return site.thumbnail_origin + "/vi/" + std::string(id) + "/" + std::string(name) + ".jpg";
}

std::optional<std::string> oembed_title(std::string_view body) {
  JsonReader r(body);
  char c;
  if (!r.peek(c) || c != '{') return std::nullopt;
  r.advance();
  std::optional<std::string> title;
  JsonReader::Members members;
  std::string_view key;
  int more;
  // next_key gives 1 for each member and a negative number for broken input. A repeated "title"
  // overwrites the earlier one.
  while ((more = r.next_key(members, key)) == 1) {
    const bool is_title = key == "title";
    if (!r.colon()) return std::nullopt;
    if (is_title && r.peek(c) && c == '"') {
      r.advance();
      std::string_view value;
      if (!r.read_string(value)) return std::nullopt;
      title = std::string(value);
    } else if (!r.skip_value()) {
      return std::nullopt;
    } else if (is_title) {
      title.reset();  // a later "title" that is no string wins, as in a parsed object
    }
  }
  // A title already read is given up unless the object is closed properly, so a reply cut short
  // yields none.
  if (more < 0 || !r.peek(c) || c != '}') return std::nullopt;
  r.advance();
  if (r.peek(c)) return std::nullopt;  // trailing characters
  return title;
}

}  // namespace qv
