#include "web/video.h"

#include <gtest/gtest.h>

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
  };
  for (const auto& c : cases) {
    const auto got = video_id(c.address);
    EXPECT_EQ(got.has_value(), c.video) << c.address;
    if (c.video && got) {
      EXPECT_EQ(*got, id) << c.address;
    }
  }
}

TEST(VideoId, Addresses) {
  EXPECT_EQ(video_oembed_address("abc"),
            "https://www.youtube.com/oembed?format=json&url=https://www.youtube.com/watch?v=abc");
  EXPECT_EQ(video_thumbnail_address("abc", "hqdefault"), "https://i.ytimg.com/vi/abc/hqdefault.jpg");
}

}  // namespace
}  // namespace qv
