/*
 * Checks how video names are recognised, how a requested byte range is fitted to the file, how
 * grabber requests are answered and how a posted picture becomes a frame file, along with the
 * player's address and log and the rules for page messages and navigation. The serving tests share
 * a fixture with a temporary folder, a video path in it and a page text; they call
 * serve_grabber_request directly and look at the response it returns. No file stands at the video
 * path at first, so a test that needs one writes it before asking. The saving tests encode picture
 * bytes with a local helper, then read the folder back to see which names and contents are left.
 */
#include "frames/frames.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "frames/helper_window.h"
#include "support/env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using qv::testing::read_file;
using qv::testing::ScopedEnv;
using qv::testing::TempDir;
using qv::testing::write_file;
using testing::names_in;

// Has the shape the GrabberToken test asks of a fresh token: 32 lowercase hex digits. The refusal
// test relies on its last digit being f, as its near miss ends in e.
constexpr std::string_view TOKEN = "0123456789abcdef0123456789abcdef";
// Eight signature bytes followed by plain text, which no PNG decoder would accept. Saving it must
// still succeed, so the check on a frame can't go as far as decoding the picture.
const std::string PNG = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a picture";

// Gives the value of the first header whose name matches exactly, letter case included. A missing
// header comes back as "(none)", so a test can compare absence like any other value.
std::string header(const GrabberResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers)
    if (key == name) return value;
  return "(none)";
}

// Encodes three bytes at a time as four characters of six bits each. For "hi" v is 0x686900, whose
// six-bit groups 26, 6 and 36 give "aGk", and the missing third byte adds "=". Empty input gives
// an empty string.
std::string base64(std::string_view bytes) {
  static constexpr char A[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    // Without the cast a byte from 0x80 up would be sign-extended where char is signed, and its
    // ones would overwrite the bits of the byte before it.
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += A[(v >> 18) & 63];
    out += A[(v >> 12) & 63];
    // One byte left over gives two characters and "==", two bytes give three characters and "=".
    out += i + 1 < bytes.size() ? A[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? A[v & 63] : '=';
  }
  return out;
}

// The two functions are checked side by side because they part ways on other names: x.mkv is not
// taken as a video, yet it still gets the fallback type video/mp4. Letter case is ignored, only
// the last extension counts, and a name that is nothing but ".webm" has none.
TEST(VideoFiles, ExtensionsAndTypes) {
  struct Case {
    const char* path;
    bool video;
    const char* type;
  };
  const Case cases[] = {
      {"clip.MP4", true, "video/mp4"}, {"a/b.m4v", true, "video/mp4"}, {"x.MoV", true, "video/quicktime"},
      {"x.ogv", true, "video/ogg"},    {"x.webm", true, "video/webm"}, {"x.mkv", false, "video/mp4"},
      {".webm", false, "video/mp4"},   {"noext", false, "video/mp4"},  {"x.webm.txt", false, "video/mp4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_video_file(c.path), c.video) << c.path;
    EXPECT_EQ(video_mime_type(c.path), c.type) << c.path;
  }
}

// The ampersands brought in by the entities must not be escaped again: "<" ends as "&lt;", not
// "&amp;lt;". Both kinds of quote are covered because the same text also goes into quoted
// attributes.
TEST(EscapeHtml, EntitiesForTextAndAttributes) {
  EXPECT_EQ(escape_html("a<b>&c.mp4"), "a&lt;b&gt;&amp;c.mp4");
  EXPECT_EQ(escape_html(R"(say "hi" & 'bye')"), "say &quot;hi&quot; &amp; &#39;bye&#39;");
  EXPECT_EQ(escape_html("plain"), "plain");
}

// Both ends are inclusive, so the last 100 bytes of 1000 are 900 to 999. A piece is capped at
// 4194304 bytes, which is why an open range from 0 ends at 4194303 and one from 100 at 4194403. An
// end past the file is pulled back to its last byte, and a suffix longer than the file means the
// whole file. A range that can't be used gives 0 and 0 instead of an error, and so does a file of
// length 0, although it has no byte 0.
TEST(GrabByteRange, RangesOfTheFile) {
  struct Case {
    const char* range;
    std::uint64_t length;
    std::uint64_t start;
    std::uint64_t end;
  };
  const Case cases[] = {
      {"bytes=-100", 1000, 900, 999},
      {"bytes=2000-", 1000, 0, 0},  // past the end: the first byte
      {"bytes=0-", 10485760, 0, 4194303},
      {"bytes=10-19", 1000, 10, 19},
      {"bytes=990-5000", 1000, 990, 999},
      {"  bytes= +5 - +9 ", 1000, 5, 9},
      {"bytes=-5000", 1000, 0, 999},
      {"bytes=-0", 1000, 0, 0},
      {"bytes=9-3", 1000, 0, 0},
      {"bytes=-", 1000, 0, 0},
      {"bytes=a-", 1000, 0, 0},
      {"bytes=1-2-3", 1000, 0, 0},
      {"bytes=+-1", 1000, 0, 0},
      {"bytes=99999999999999999999-", 1000, 0, 0},  // beyond 64 bits
      {"items=0-9", 1000, 0, 0},
      {"bytes=5", 1000, 0, 0},
      {"bytes=0-9", 0, 0, 0},
      {"bytes=100-99999999", 10485760, 100, 100 + 4194303},
  };
  for (const Case& c : cases) {
    const auto [start, end] = grab_byte_range(c.range, c.length);
    EXPECT_EQ(start, c.start) << c.range;
    EXPECT_EQ(end, c.end) << c.range;
  }
}

// GoogleTest builds a new fixture object for each test, so a video written by one test is not
// there for the next.
class GrabberServe : public ::testing::Test {
 protected:
  // Has to stay declared before video: members are initialised in the order of declaration, and
  // the path is built from this folder.
  TempDir dir;
  fs::path video = dir / "clip.webm";
  const std::string page = "<html>page</html>";
  const std::string base = "/" + std::string(TOKEN) + "/";

  // Leaving out the range is not the same as sending a bad one: without it the video is answered
  // with 200 and the whole length, while a range that makes no sense still gets 206 and a piece.
  GrabberResponse get(const std::string& path, std::optional<std::string> range = std::nullopt,
                      const std::string& method = "GET") {
    return serve_grabber_request(video, page, TOKEN, GrabberRequest{method, path, std::move(range)});
  }
};

TEST_F(GrabberServe, AVideoWithoutRangeIsOneStreamedWhole) {
  // Ten mebibytes, well over the cap of four on a ranged piece, so the full length expected below
  // shows that the cap does not touch a request without a range.
  write_file(video, std::string(10485760, 'v'));
  const auto response = get(base + "video");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(header(response, "Content-Type"), "video/webm");
  EXPECT_EQ(header(response, "Accept-Ranges"), "bytes");
  EXPECT_EQ(header(response, "Content-Length"), "10485760");
  EXPECT_EQ(header(response, "Content-Range"), "(none)");
  // Stops the test when the response has no video part, since the lines below look inside it.
  ASSERT_TRUE(response.video);
  EXPECT_EQ(response.video->offset, 0u);
  EXPECT_EQ(response.video->length, 10485760u);
  EXPECT_TRUE(response.body.empty());  // read piece by piece by the server, never here
}

TEST_F(GrabberServe, RangesAreAnsweredWithAtMostFourMebibytes) {
  write_file(video, std::string(10485760, 'v'));
  struct Case {
    std::string range;
    std::string content_range;
    std::uint64_t offset;
    std::uint64_t length;
  };
  // From 8000000 only 10485760 - 8000000 = 2485760 bytes are left, less than the cap, so that
  // piece runs to the end of the file. A start past the end gets the single byte 0. The last
  // literal is split after \x01 because a hex escape takes in all the hex digits that follow it:
  // joined up, "\x010" would be one character.
  const Case cases[] = {
      {"bytes=0-", "bytes 0-4194303/10485760", 0, 4194304},
      {"bytes=8000000-", "bytes 8000000-10485759/10485760", 8000000, 2485760},
      {"bytes=99999999-", "bytes 0-0/10485760", 0, 1},
      {"bytes=\x01"
       "0-",
       "bytes 0-4194303/10485760", 0, 4194304},  // unprintable: from the start
  };
  for (const Case& c : cases) {
    const auto response = get(base + "video", c.range);
    EXPECT_EQ(response.status, 206) << c.range;
    EXPECT_EQ(header(response, "Content-Range"), c.content_range) << c.range;
    EXPECT_EQ(header(response, "Content-Length"), std::to_string(c.length)) << c.range;
    // A failure here ends the whole test and not just this case, so later ranges go unchecked.
    ASSERT_TRUE(response.video);
    EXPECT_EQ(response.video->offset, c.offset);
    EXPECT_EQ(response.video->length, c.length);
  }
}

TEST_F(GrabberServe, PathsOutsideTheTokenAndOtherMethodsAreRefused) {
  write_file(video, "data");
  struct Case {
    std::string method;
    std::string path;
    int status;
  };
  // One refused path differs from the token in its last digit only. Another has the right token
  // but no slash after it, so beginning with the token is not enough. The 405 cases use paths that
  // GET is given, which leaves the method as the reason for the refusal.
  const Case cases[] = {
      {"GET", base + "video", 200},
      {"GET", base, 200},
      {"GET", base + "index.html", 200},
      {"GET", "/video", 404},
      {"GET", "/", 404},
      {"GET", "/0123456789abcdef0123456789abcdee/video", 404},
      {"GET", "/" + std::string(TOKEN) + "video", 404},
      {"POST", base + "video", 405},
      {"PUT", base, 405},
  };
  for (const Case& c : cases)
    EXPECT_EQ(get(c.path, std::nullopt, c.method).status, c.status) << c.method << " " << c.path;
  // With an empty token the base would shrink to "//", and "//video" would fit it. It must still
  // be refused, so that a token left empty opens nothing.
  EXPECT_EQ(serve_grabber_request(video, page, "", GrabberRequest{"GET", "//video", {}}).status, 404);
}

// No video is written here, so the page has to be served without one. Its policy must allow media
// from its own origin, because the page of grab_page loads the video from a relative address.
TEST_F(GrabberServe, ThePageCarriesItsOwnPolicy) {
  const auto response = get(base + "index.html");
  EXPECT_EQ(response.body, page);
  EXPECT_EQ(header(response, "Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(header(response, "Content-Security-Policy").find("media-src 'self'"), std::string::npos);
  EXPECT_FALSE(response.video);
}

// Content-Length tells what a GET would send, 5000 - 100 = 4900 bytes for this range, while the
// video part and the body stay empty.
TEST_F(GrabberServe, HeadHasTheHeadersWithoutABody) {
  write_file(video, std::string(5000, 'v'));
  const auto video_head = get(base + "video", "bytes=100-", "HEAD");
  EXPECT_EQ(video_head.status, 206);
  EXPECT_EQ(header(video_head, "Content-Length"), "4900");
  EXPECT_FALSE(video_head.video);
  const auto page_head = get(base, std::nullopt, "HEAD");
  EXPECT_EQ(header(page_head, "Content-Length"), std::to_string(page.size()));
  EXPECT_TRUE(page_head.body.empty());
}

// Goes through three states of the path: no file, an empty file and a directory. The ranged
// request on the empty file matters because grab_byte_range answers 0 and 0 for length 0, which
// would promise a byte that isn't there.
TEST_F(GrabberServe, AMissingOrEmptyVideoIsNotFound) {
  EXPECT_EQ(get(base + "video").status, 404);
  write_file(video, "");
  EXPECT_EQ(get(base + "video").status, 404);
  EXPECT_EQ(get(base + "video", "bytes=0-").status, 404);
  // The file has to go first, as a directory can't be created under a name that a file holds.
  fs::remove(video);
  fs::create_directory(video);
  EXPECT_EQ(get(base + "video").status, 404);
}

TEST(GrabberToken, HexAndFresh) {
  const std::string a = new_grabber_token();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, new_grabber_token());
}

TEST(GrabPage, FilledAndEscaped) {
  // The three texts land in different places: the second between tags, the third in the quoted
  // data-error attribute. Each must be escaped for where it stands.
  const std::string page = grab_page("a<b>&c.mp4", {"Add \"this\"", "Keys <here>", "Can't play"});
  EXPECT_NE(page.find("<title>a&lt;b&gt;&amp;c.mp4</title>"), std::string::npos);
  EXPECT_NE(page.find("Add &quot;this&quot;"), std::string::npos);
  EXPECT_NE(page.find(">Keys &lt;here&gt;<"), std::string::npos);
  EXPECT_NE(page.find("data-error=\"Can&#39;t play\""), std::string::npos);
  EXPECT_NE(page.find("messageHandlers.grab.postMessage"), std::string::npos);
  // A relative address: on a page served at the base path it leads to the base followed by
  // "video", so the page need not contain the token.
  EXPECT_NE(page.find("src=\"video\""), std::string::npos);
  EXPECT_EQ(page.find("{name}"), std::string::npos);
  // A name that looks like a place of the template stays as it is.
  EXPECT_NE(grab_page("{label}.webm", {"L", "H", "E"}).find("<title>{label}.webm</title>"),
            std::string::npos);
}

TEST(DecodeBase64, StandardWithPadding) {
  EXPECT_EQ(decode_base64("aGVsbG8="), "hello");
  EXPECT_EQ(*decode_base64("aGk="), "hi");
  // Empty text decodes to an empty value and not to a failure, so a caller that needs data has to
  // refuse emptiness itself, as the saving test expects for an address with nothing after the
  // comma.
  EXPECT_EQ(*decode_base64(""), "");
  // In order: padding left out, too much padding, padding in the middle, data after the padding, a
  // character outside the alphabet, and the "-" of the URL variant.
  for (const char* bad : {"aGk", "a===", "aG=k", "aGk=aGk=", "aG!k", "aGVsbG8-"})
    EXPECT_FALSE(decode_base64(bad)) << bad;
}

TEST(SaveGrabbedFrame, WritesOnlyPngDataAddresses) {
  TempDir dir;
  struct Case {
    std::string message;
    bool written;
  };
  // Both the address and the bytes must say PNG: JPEG bytes under a PNG address are refused, and
  // so are PNG bytes under a JPEG address. The last case is shorter than the signature, so the
  // comparison must cope with too few bytes.
  const Case cases[] = {
      {"data:image/png;base64," + base64(PNG), true},
      {"data:image/png;base64," + base64("\xff\xd8\xff\xe0 a JPEG"), false},
      {"data:image/png;base64,", false},
      {"data:image/png;base64,!!!!", false},
      {"data:image/jpeg;base64," + base64(PNG), false},
      {"data:image/png;base64," + base64("\x89PN"), false},
  };
  // Goes up with each call, refused ones included. Only the first case may write, so
  // frame-1000.png must be the one name left; a wrongly accepted message would show up under a
  // later number.
  std::uint64_t ns = 1000;
  for (const Case& c : cases) {
    const auto written = save_grabbed_frame(dir.path(), c.message, ns++);
    EXPECT_EQ(written.has_value(), c.written) << c.message.substr(0, 40);
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"frame-1000.png"});
  EXPECT_EQ(read_file(dir / "frame-1000.png"), PNG);
}

TEST(SaveGrabbedFrame, AClashTakesTheNextNanosecondAndNothingIsFollowedOrReplaced) {
  TempDir dir;
  const std::string message = "data:image/png;base64," + base64(PNG);
  // The number 7 is taken by a finished frame and 8 by a .part name, so the new frame has to end
  // up as 9 with the earlier one untouched.
  write_file(dir / "frame-7.png", "earlier frame");
  // The link points to a name that doesn't exist. Opening the .part file through it would create
  // "elsewhere", which the test checks for below.
  fs::create_symlink(dir / "elsewhere", dir / "frame-8.part");
  const auto written = save_grabbed_frame(dir.path(), message, 7);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->filename(), "frame-9.png");
  EXPECT_EQ(read_file(dir / "frame-7.png"), "earlier frame");
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"frame-7.png", "frame-8.part", "frame-9.png"}));
  // Two grabs in the same nanosecond make two frames.
  EXPECT_EQ(save_grabbed_frame(dir.path(), message, 20)->filename(), "frame-20.png");
  EXPECT_EQ(save_grabbed_frame(dir.path(), message, 20)->filename(), "frame-21.png");
  // A missing folder is a failure and not a clash, so trying further numbers wouldn't help and no
  // value comes back.
  EXPECT_FALSE(save_grabbed_frame(dir / "missing", message, 30));
}

// Leaves out the time, so the number comes from the clock. Comparing names as text follows the
// order of writing because both numbers have the same count of digits; frame-9 would sort after
// frame-10.
TEST(SaveGrabbedFrame, NamedByTheTimeOfWriting) {
  TempDir dir;
  const auto a = save_grabbed_frame(dir.path(), "data:image/png;base64," + base64(PNG));
  const auto b = save_grabbed_frame(dir.path(), "data:image/png;base64," + base64(PNG));
  ASSERT_TRUE(a && b);
  EXPECT_LT(a->string(), b->string());  // names sort in the order of writing
  EXPECT_TRUE(a->filename().string().starts_with("frame-1"));
}

TEST(PlayerAddress, OnlyTheWatchPageOfTheId) {
  struct Case {
    const char* link;
    std::optional<std::string> address;
  };
  // An expected address is this prefix and the id, nothing more: the time, the shorts or embed
  // form and the fragment of the link are dropped, and the host is replaced.
  const std::string watch = "https://www.youtube.com/watch?v=";
  const Case cases[] = {
      {"https://youtu.be/dQw4w9WgXcQ?t=3", watch + "dQw4w9WgXcQ"},
      {"https://m.youtube.com/shorts/dQw4w9WgXcQ", watch + "dQw4w9WgXcQ"},
      {"https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ", watch + "dQw4w9WgXcQ"},
      // Only http, https or no scheme can name a video; what is loaded is the watch page.
      {"javascript://youtube.com/watch?v=dQw4w9WgXcQ%0Aalert(1)", std::nullopt},
      {"javascript://youtube.com/watch?v=dQw4w9WgXcQ#%0Aalert(1)", std::nullopt},
      {"file://youtu.be/dQw4w9WgXcQ", std::nullopt},
      {"HTTPS://youtu.be/dQw4w9WgXcQ#%0Aalert(1)", watch + "dQw4w9WgXcQ"},
      {"https://example.com/watch?v=dQw4w9WgXcQ", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(player_address(c.link), c.address) << c.link;
}

TEST(PlayerLog, AppendsLinesAndIgnoresFailures) {
  TempDir dir;
  const fs::path log = dir / "player.log";
  // Existing text that must survive, which shows that the log is appended to and not started anew.
  write_file(log, "earlier\n");
  player_log(log, "player opened");
  player_log(log, "loaded https://www.youtube.com/watch?v=dQw4w9WgXcQ");
  EXPECT_EQ(read_file(log), "earlier\nplayer opened\nloaded https://www.youtube.com/watch?v=dQw4w9WgXcQ\n");
  // The call must neither throw nor create the folder it lacks.
  player_log(dir / "no-such-folder" / "player.log", "lost");
  EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
  // No path means no log. It is what player_log_path gives when the variable is unset or empty, so
  // its result can be passed straight on.
  player_log(std::nullopt, "nowhere");
}

TEST(PlayerLog, PathFromTheEnvironment) {
  ScopedEnv env("QUIVERLEN_PLAYER_LOG");
  env.unset();
  EXPECT_FALSE(player_log_path());
  env.set("");
  EXPECT_FALSE(player_log_path());
  env.set("/tmp/x.log");
  EXPECT_EQ(player_log_path(), fs::path("/tmp/x.log"));
}

TEST(PageMessages, AcceptedOnlyAsStringsOfALiveViewWithinTheLimit) {
  struct Case {
    bool alive;
    bool string;
    std::size_t size;
    bool accepted;
  };
  // The limit itself is still accepted. Each refused case breaks one condition and keeps the other
  // two, so each has to refuse by itself.
  const Case cases[] = {
      {true, true, 100, true},
      {true, true, PAGE_MESSAGE_LIMIT, true},
      {true, true, PAGE_MESSAGE_LIMIT + 1, false},
      {false, true, 100, false},
      {true, false, 100, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(page_message_accepted(c.alive, c.string, c.size), c.accepted) << c.alive << c.string << c.size;
}

// The base ends in a slash that belongs to the match: the same address without it is refused, and
// so is another port with the right token.
TEST(GrabberNavigation, StaysOnItsOwnOriginAndToken) {
  const std::string base = "http://127.0.0.1:4321/" + std::string(TOKEN) + "/";
  struct Case {
    std::string uri;
    bool allowed;
  };
  const Case cases[] = {
      {base, true},
      {base + "video", true},
      {"http://127.0.0.1:4321/", false},
      {"http://127.0.0.1:4321/" + std::string(TOKEN), false},
      {"http://127.0.0.1:4322/" + std::string(TOKEN) + "/", false},
      {"https://example.com/", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(grabber_navigation_allowed(base, c.uri), c.allowed) << c.uri;
  // Any text starts with an empty one, so a bare comparison of beginnings would let everything
  // through when the base is empty.
  EXPECT_FALSE(grabber_navigation_allowed("", "anything"));
}

}  // namespace
}  // namespace qv
