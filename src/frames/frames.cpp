/*
 * Serves a small page that plays a local video, and saves the frames the user grabs in it.
 * new_grabber_token makes the secret part of the address, grab_page fills in the page, and
 * serve_grabber_request answers requests under that address with the page or with a span of the
 * video file. The page posts a frame as a PNG data URL, which save_grabbed_frame decodes and
 * writes under a new name. Smaller helpers tell video files by name, turn a link into a watch
 * address and append to an optional log. No state is kept between calls.
 */
#include "frames/frames.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>

#include "base/fd.h"
#include "base/text.h"
#include "storage/files.h"
#include "web/video.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// Lower case, so that "CLIP.MP4" and "clip.mp4" are treated alike; empty when the name has no
// extension.
std::string lower_extension(const fs::path& path) {
  const std::string name = path.filename().string();  // the extension is a view into it
  const auto ext = name_extension(name);
  return ext ? ascii_lowered(*ext) : std::string();
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // For a text of blanks only. Past this point a character is certain to be found from the end as
  // well.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Empty: none. A number: an optional "+", then digits, within 64 bits.
struct RangeNumber {
  // Kept apart from `value` because there are three outcomes: "" is valid without a number, "12"
  // is valid with 12, and "1x" is not valid.
  bool valid = true;
  std::optional<std::uint64_t> value;
};

RangeNumber range_number(std::string_view text) {
  text = trim(text);
  if (text.empty()) return {};
  if (text.front() == '+') text.remove_prefix(1);
  // A lone "+" is an error, unlike an empty text, which stands for an open end of the range.
  if (text.empty()) return {false, std::nullopt};
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The first test catches a missing number, a second sign and a number over 64 bits; the second
  // catches leftovers, as in "12a".
  if (ec != std::errc() || end != text.data() + text.size()) return {false, std::nullopt};
  return {true, value};
}

// False for control bytes and for bytes beyond ASCII, with tab as the exception.
bool printable(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 32 || u > 126) && c != '\t') return false;
  }
  return true;
}

// Only the page's own origin: its inline script and style, the video and the canvas's data.
constexpr std::string_view PAGE_POLICY =
    "default-src 'none'; media-src 'self'; img-src 'self' data:; style-src 'unsafe-inline'; "
    "script-src 'unsafe-inline'; base-uri 'none'; form-action 'none'";

// The same bare answer for a wrong address and for a video that cannot be served, so the reply
// does not tell which it was.
GrabberResponse not_found() {
  return GrabberResponse{404, {}, {}, std::nullopt};
}

// A template: grab_page replaces {name}, {label}, {hint} and {error}, and other braces stay as
// they are. The video's address is relative, so the page has to be opened under the token's path
// with its closing slash. The step buttons move 1/30 s whatever the video's frame rate. A grab
// draws the frame at the video's own size, not the window's, and posts it to the `grab` message
// handler. A closing parenthesis followed by a double quote anywhere in the text would end the
// literal early.
constexpr std::string_view GRAB_PAGE = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>{name}</title>
<style>
html,body{margin:0;height:100%;background:#0d0f0c;color:#f3f6ee;font:14px system-ui,sans-serif;overflow:hidden}
body{display:flex;flex-direction:column}
video{flex:1;min-height:0;width:100%;background:#000}
.bar{display:flex;gap:8px;padding:8px 10px;align-items:center}
button{border:0;border-radius:8px;padding:7px 12px;background:#262a23;color:inherit;font:inherit;cursor:pointer}
#grab{background:#a0ff00;color:#0d0f0c;font-weight:bold}
.hint{margin-left:auto;font-size:12px;opacity:.6}
#flash{position:fixed;inset:0;background:#fff;opacity:0;pointer-events:none}
</style></head><body>
<video id="video" src="video" controls preload="auto"></video>
<div class="bar">
<button id="back" title="Back one frame">&#9664;</button>
<button id="forward" title="Forward one frame">&#9654;</button>
<button id="grab">&#128247; {label}</button>
<span class="hint" data-error="{error}">{hint}</span>
</div>
<div id="flash"></div>
<script>
(function () {
  var video = document.getElementById('video');
  var flash = document.getElementById('flash');
  function step(by) {
    video.pause();
    video.currentTime = Math.max(0, video.currentTime + by);
  }
  function grab() {
    if (!video.videoWidth || !video.videoHeight) return;
    var canvas = document.createElement('canvas');
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    canvas.getContext('2d').drawImage(video, 0, 0, canvas.width, canvas.height);
    window.webkit.messageHandlers.grab.postMessage(canvas.toDataURL('image/png'));
    flash.style.transition = 'none';
    flash.style.opacity = '0.6';
    requestAnimationFrame(function () {
      flash.style.transition = 'opacity 0.25s';
      flash.style.opacity = '0';
    });
  }
  document.getElementById('back').onclick = function () { step(-1 / 30); };
  document.getElementById('forward').onclick = function () { step(1 / 30); };
  document.getElementById('grab').onclick = grab;
  document.addEventListener('keydown', function (e) {
    if (e.key === ',') step(-1 / 30);
    else if (e.key === '.') step(1 / 30);
    else if (e.key === 'Enter' || e.key === 'g') { e.preventDefault(); grab(); }
    else if (e.key === ' ') { e.preventDefault(); if (video.paused) video.play(); else video.pause(); }
  });
  video.addEventListener('error', function () {
    var hint = document.querySelector('.hint');
    hint.textContent = hint.getAttribute('data-error');
  });
})();
</script></body></html>
)";

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  // The search goes on behind the inserted text, so a replacement that contains `what` is not
  // replaced again. `what` must not be empty, as it would then match at every position without
  // end.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// −1 for anything outside the alphabet, line breaks and "=" included; decode_base64 deals with the
// padding before it asks here.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::uint64_t now_nanoseconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // A clock set before 1970 gives 0 instead of wrapping round to a huge number.
  return ns > 0 ? static_cast<std::uint64_t>(ns) : 0;
}

// Moves `from` to `to` within the folder unless `to` exists. 0 or the errno.
int rename_no_replace(int dir, const char* from, const char* to) {
  // The check and the move are one step in the kernel, so no other process can create `to` in
  // between.
  if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return 0;
  // These two errors mean that the flag or the call is not supported. Any other, such as EEXIST,
  // is a real answer and goes back to the caller.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: a hard link never replaces either.
  if (::linkat(dir, from, dir, to, 0) != 0) return errno;
  ::unlinkat(dir, from, 0);
  // The file already has its new name here, so a failure to remove the old one does not count as
  // an error.
  return 0;
}

}  // namespace

// Goes by the name alone; the file is not opened.
bool is_video_file(const fs::path& path) {
  const std::string ext = lower_extension(path);
  return ext == "mp4" || ext == "m4v" || ext == "mov" || ext == "ogv" || ext == "webm";
}

std::string video_mime_type(const fs::path& path) {
  const std::string ext = lower_extension(path);
  if (ext == "mov") return "video/quicktime";
  if (ext == "ogv") return "video/ogg";
  if (ext == "webm") return "video/webm";
  // For mp4 and m4v, and also for any extension not named above.
  return "video/mp4";
}

// Quotes are escaped as well, because grab_page also puts text inside an attribute. The text is
// read once, character by character, so the "&" of an entity written here is not escaped again.
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The first and last byte to send, both included. A header that cannot be used gives {0, 0}, the
// first byte alone, not an error. A list such as "bytes=0-1,5-6" ends there too, since "1,5-6" is
// no number.
std::pair<std::uint64_t, std::uint64_t> grab_byte_range(std::string_view range, std::uint64_t length) {
  range = trim(range);
  constexpr std::pair<std::uint64_t, std::uint64_t> first_byte{0, 0};
  if (length == 0 || !range.starts_with("bytes=")) return first_byte;
  range.remove_prefix(6);
  const auto dash = range.find('-');
  if (dash == std::string_view::npos) return first_byte;
  const RangeNumber from = range_number(range.substr(0, dash));
  const RangeNumber to = range_number(range.substr(dash + 1));
  if (!from.valid || !to.valid) return first_byte;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  if (from.value && to.value) {
    start = *from.value;
    // An end beyond the file is cut to its last byte; `length` is at least 1 here, so the
    // subtraction cannot wrap.
    end = std::min(*to.value, length - 1);
  } else if (from.value) {
    start = *from.value;
    end = length - 1;
  } else if (to.value) {
    // A number after the dash alone asks for that many bytes from the end. Of 1000 bytes,
    // "bytes=-200" gives 800 to 999 and "bytes=-5000" the whole file, before the limit below.
    start = *to.value > length ? 0 : length - *to.value;
    end = length - 1;
  } else {
    return first_byte;
  }
  // Catches a start beyond the end, a reversed range such as "bytes=500-100", and "bytes=-0",
  // whose start equals `length`.
  if (start >= length || start > end) return first_byte;
  // Caps one answer at GRAB_RANGE_LIMIT bytes. The caller reports the shortened range, so the
  // player can ask for the rest.
  end = std::min(end, start + GRAB_RANGE_LIMIT - 1);
  return {start, end};
}

GrabberResponse serve_grabber_request(const fs::path& video, std::string_view page, std::string_view token,
                                      const GrabberRequest& request) {
  const std::string base = "/" + std::string(token) + "/";
  // The slash at the end of `base` belongs to the test: with token "abc", the path "/abcd/video"
  // does not match. An empty token matches nothing.
  if (token.empty() || !request.path.starts_with(base)) return not_found();
  const bool head = request.method == "HEAD";
  if (!head && request.method != "GET") {
    GrabberResponse refused{405, {{"Allow", "GET, HEAD"}}, {}, std::nullopt};
    return refused;
  }

  // Every other path under the token gives the page, not a 404.
  if (request.path != base + "video") {
    GrabberResponse response{200,
                             {{"Content-Type", "text/html; charset=utf-8"},
                              {"Content-Security-Policy", std::string(PAGE_POLICY)},
                              {"Cache-Control", "no-store"}},
                             head ? std::string() : std::string(page),
                             std::nullopt};
    // The size of the page even for HEAD, which sends no body but reports the length a GET would
    // have.
    response.headers.emplace_back("Content-Length", std::to_string(page.size()));
    return response;
  }

  const Fd file(::open(video.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return not_found();
  struct stat info {};
  // Zero stands for three cases: no file information, not a regular file, or an empty one. All of
  // them end as not found on the next line.
  const std::uint64_t length =
      ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
  if (length == 0) return not_found();

  GrabberResponse response;
  response.headers = {{"Content-Type", video_mime_type(video)}, {"Accept-Ranges", "bytes"}};
  FileSpan span{0, length};
  if (request.range) {
    // A header with unprintable bytes counts as a request from the start of the file, while a
    // printable but malformed one gets the first byte only.
    const std::string_view value = printable(*request.range) ? std::string_view(*request.range) : "bytes=0-";
    const auto [start, end] = grab_byte_range(value, length);
    // The end is included, hence the + 1: bytes 0 to 499 make a span of 500.
    span = FileSpan{start, end - start + 1};
    response.status = 206;
    response.headers.emplace_back("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                       std::to_string(end) + "/" + std::to_string(length));
  }
  response.headers.emplace_back("Content-Length", std::to_string(span.length));
  // Only the place and length of the bytes go back, not their contents. HEAD gets the headers
  // without a span.
  if (!head) response.video = span;
  return response;
}

// 16 random bytes written as 32 lower-case hex digits, which need no escaping in a path.
std::string new_grabber_token() {
  std::array<unsigned char, 16> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    // May deliver fewer bytes than asked for or be interrupted by a signal, so the loop goes on
    // until the array is full.
    const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::abort();  // the kernel's random source is always there on Linux
    got += static_cast<std::size_t>(n);
  }
  static constexpr char HEX[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char b : bytes) {
    token += HEX[b >> 4];
    token += HEX[b & 15];
  }
  return token;
}

std::string grab_page(std::string_view name, const GrabPageTexts& texts) {
  std::string page(GRAB_PAGE);
  // The name goes in last, so nothing in it is taken for a place of the template.
  replace_all(page, "{label}", escape_html(texts.grab_label));
  replace_all(page, "{hint}", escape_html(texts.hint));
  replace_all(page, "{error}", escape_html(texts.cannot_play));
  replace_all(page, "{name}", escape_html(name));
  return page;
}

// Strict: nothing comes back for a length that is not a multiple of 4, a character outside the
// alphabet or misplaced padding. An empty text gives an empty string.
std::optional<std::string> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + static_cast<std::size_t>(k)];
      // Padding counts only as the third or fourth character of the last group; elsewhere "="
      // falls through and is refused.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      // Once padding has begun no other character may follow: "QQ=A" is refused.
      if (pad > 0) return std::nullopt;
      v[k] = base64_value(c);
      if (v[k] < 0) return std::nullopt;
    }
    // Four 6-bit values make 24 bits, or three bytes. "TWFu" is 19, 22, 5, 46, which gives
    // 0x4d616e, "Man". "TQ==" has two paddings, so only the first byte, "M", is kept.
    const unsigned triple = (static_cast<unsigned>(v[0]) << 18) | (static_cast<unsigned>(v[1]) << 12) |
                            (static_cast<unsigned>(v[2]) << 6) | static_cast<unsigned>(v[3]);
    out += static_cast<char>((triple >> 16) & 0xff);
    if (pad < 2) out += static_cast<char>((triple >> 8) & 0xff);
    if (pad < 1) out += static_cast<char>(triple & 0xff);
  }
  return out;
}

std::optional<fs::path> save_grabbed_frame(const fs::path& folder, std::string_view message) {
  return save_grabbed_frame(folder, message, now_nanoseconds());
}

// The frame is written as ".part" and renamed when complete, so a ".png" name never shows a
// half-written file. Returns the new path, or nothing when the message is refused or the file
// cannot be written.
std::optional<fs::path> save_grabbed_frame(const fs::path& folder, std::string_view message,
                                           std::uint64_t nanoseconds) {
  constexpr std::string_view PREFIX = "data:image/png;base64,";
  if (!message.starts_with(PREFIX)) return std::nullopt;
  const auto bytes = decode_base64(message.substr(PREFIX.size()));
  // Only the first four bytes are checked; the picture itself is not decoded.
  if (!bytes || bytes->size() < 4 || !bytes->starts_with("\x89PNG")) return std::nullopt;

  // The folder is opened once and the files are created, moved and removed relative to it, so they
  // stay in the same folder even if its path changes meanwhile.
  const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return std::nullopt;
  // A clash with a frame of the same nanosecond (another grabber) takes the next one.
  for (int attempt = 0; attempt < 1000; ++attempt, ++nanoseconds) {
    const std::string stem = "frame-" + std::to_string(nanoseconds);
    const std::string part = stem + ".part";
    const std::string png = stem + ".png";
    // O_EXCL makes the call fail if the name exists, so another grabber's unfinished file is not
    // overwritten.
    Fd out(::openat(dir.get(), part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.get() < 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    // The close is checked too, since some file systems report a failed write only then; the
    // rename must wait for both.
    const bool written = write_all(out.get(), *bytes) == 0 && out.release_and_close() == 0;
    // EIO only marks a failed write here: it leads to the clean-up and then to giving up.
    const int moved = written ? rename_no_replace(dir.get(), part.c_str(), png.c_str()) : EIO;
    if (moved == 0) return folder / png;
    ::unlinkat(dir.get(), part.c_str(), 0);
    // Another try makes sense only if the ".png" name was taken. The ".part" file is already
    // removed by now.
    if (moved != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// The address is built anew from the video's id, so nothing else of the link is carried over.
// Nothing comes back when no id is found.
std::optional<std::string> player_address(std::string_view link) {
  const auto id = video_id(link);
  if (!id) return std::nullopt;
  return video_watch_address(*id);
}

// Logging is optional and must not disturb the player: without a path, or if the file cannot be
// opened or written, the text is dropped silently.
void player_log(const std::optional<fs::path>& log, std::string_view text) {
  if (!log) return;
  // Opened anew for each line; O_APPEND puts each write at the current end, even when several
  // processes share the log.
  const Fd file(::open(log->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (file.get() < 0) return;
  // The line break is joined on first, so text and break go out in one call.
  std::string line(text);
  line += '\n';
  (void)write_all(file.get(), line);
}

std::optional<fs::path> player_log_path() {
  const char* value = std::getenv("QUIVERLEN_PLAYER_LOG");
  // A variable that is set but empty counts as not set, so no log is opened.
  if (!value || !*value) return std::nullopt;
  return fs::path(value);
}

}  // namespace qv
