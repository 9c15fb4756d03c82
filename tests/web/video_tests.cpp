/*
 * Checks three jobs on fixed strings: finding a video id in an address, building addresses from an
 * id, and reading the title out of an oEmbed reply. The first and last run through tables of
 * inputs with expected results, where an empty optional means the input was refused. The tests
 * share no state, so they can run in any order.
 */
#include "web/video.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv {
namespace {

TEST(VideoId, RecognisesTheSitesAddressForms) {
  const std::string id = "dQw4w9WgXcQ";
  const struct {
    std::string address;
    bool video;
  } cases[] = {
      {"https://youtu.be/" + id, true},
      {"https://youtu.be/" + id + "?t=42", true},
      {"https://youtu.be/" + id + "#t=42", true},
      {"https://youtu.be/" + id + "/more", true},
      {"youtu.be/" + id, true},  // typed without a scheme
      {"https://www.youtube.com/watch?v=" + id, true},
      {"https://youtube.com/watch?feature=share&v=" + id, true},
      {"https://youtube.com/watch?v=" + id + "#t=10", true},
      {"https://youtube.com/watch?V=" + id, false},
      {"https://youtube.com/embed/" + id + "?start=5", true},
      {"https://youtube.com/shorts/" + id, true},
      {"https://youtube.com/live/" + id, true},
      {"https://youtube.com/v/" + id, true},
      {"https://youtube.com/shorts", false},
      {"https://YOUTUBE.com/watch?v=" + id, false},
      {"https://m.youtube.com/watch?v=" + id, true},
      {"https://www.m.youtube.com/watch?v=" + id, true},
      {"https://m.www.youtube.com/watch?v=" + id, false},
      {"https://music.youtube.com/watch?v=" + id, true},
      {"https://www.youtube-nocookie.com/embed/" + id, true},
      {"https://youtube.com/watch?v=" + id + "&next=https://example.com/x", true},
      {"https://youtube.com/watch?v=dQw4w9WgXc", false},    // 10 characters
      {"https://youtube.com/watch?v=dQw4w9WgXcQQ", false},  // 12
      {"https://youtube.com/watch?v=dQw4w9WgX%Q", false},
      {"https://youtu.be/watch?v=" + id, false},
      {"https://example.com/watch?v=" + id, false},
      {"HTTPS://youtu.be/" + id, true},
      {"Http://youtube.com/watch?v=" + id, true},
      // Only the web's schemes, so no script or file ever opens as a video.
      {"javascript://youtu.be/" + id + "?%0Aalert(1)", false},
      {"file://youtu.be/" + id, false},
      {"ftp://youtube.com/watch?v=" + id, false},
      {"://youtu.be/" + id, false},
  };
  for (const auto& c : cases) {
    const auto got = video_id(c.address);
    // The address is printed on failure because the loop gives no other clue to which row broke.
    EXPECT_EQ(got.has_value(), c.video) << c.address;
    // EXPECT_EQ carries on after a failure, so got is tested again before it is dereferenced.
    if (c.video && got) {
      EXPECT_EQ(*got, id) << c.address;
    }
  }
}

TEST(VideoId, Addresses) {
  // The inner watch address goes into url= as it is, without percent-encoding.
  EXPECT_EQ(video_oembed_address("abc"),
            "https://www.youtube.com/oembed?format=json&url=https://www.youtube.com/watch?v=abc");
  EXPECT_EQ(video_thumbnail_address("abc", "hqdefault"), "https://i.ytimg.com/vi/abc/hqdefault.jpg");
  EXPECT_EQ(video_watch_address("abc"), "https://www.youtube.com/watch?v=abc");

  // Different ports show which origin each address uses: 8080 must appear twice in the oEmbed
  // address, 8081 only in the thumbnail's.
  VideoSite local;
  local.main_origin = "http://127.0.0.1:8080";
  local.thumbnail_origin = "http://127.0.0.1:8081";
  EXPECT_EQ(video_oembed_address("abc", local),
            "http://127.0.0.1:8080/oembed?format=json&url=http://127.0.0.1:8080/watch?v=abc");
  EXPECT_EQ(video_thumbnail_address("abc", "maxresdefault", local),
            "http://127.0.0.1:8081/vi/abc/maxresdefault.jpg");
}

TEST(VideoId, OembedTitle) {
  const struct {
    std::string body;
    std::optional<std::string> title;
  } cases[] = {
      {R"({"title":"  Rock &amp; Roll \u00e9 ","author_name":"x"})", "  Rock &amp; Roll \xC3\xA9 "},
      {R"({"type":"video","html":{"a":[1,2,{"b":null}]},"title":"Last"})", "Last"},
      {R"({"title":"first","title":"second"})", "second"},
      {R"({"title":42})", std::nullopt},
      {R"({"author_name":"x"})", std::nullopt},
      {R"(["title","x"])", std::nullopt},
      {R"({"title":"x"} trailing)", std::nullopt},
      {R"({"title":"x")", std::nullopt},
      {"<html>not json</html>", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(oembed_title(c.body), c.title) << c.body;
}

}  // namespace
}  // namespace qv
