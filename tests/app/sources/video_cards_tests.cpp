/*
 * Drives open_item and open_video_card to check where a card that may hold a video ends up. A
 * video file goes to the frame grabber and a video link to the player; when that helper cannot
 * start, the file itself is opened or the watch page goes to the browser. The fake desktop records
 * each kind of request in its own list, so a test can check the list that should have grown as
 * well as the one that must stay empty. The failing cases set helper_error before the card is
 * opened.
 */
#include "app/sources/video_cards.h"

#include <gtest/gtest.h>

#include "app/editing/pointer.h"
#include "support/fake_desktop.h"
#include "support/test_app.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

struct VideoCards : ::testing::Test, testing::TestApp {
  std::shared_ptr<testing::FakeDesktop> desktop = std::make_shared<testing::FakeDesktop>();

  void SetUp() override { app->desktop = desktop; }
  std::uint64_t card(Kind kind) {
    Item item;
    item.id = app->board.next_id++;
    item.kind = std::move(kind);
    app->board.items.push_back(item);
    return item.id;
  }
  std::string hint() const { return app->canvas_state.hint ? app->canvas_state.hint->text : std::string(); }
};

TEST_F(VideoCards, AVideoFileOpensInTheGrabber) {
  // The upper-case extension and the plain text content show that the choice rests on the file
  // name, whatever its case, and not on the bytes.
  const fs::path video = dir / "clip.MP4";
  write_file(video, "video");
  open_item(*app, card(Kind::File{video.string(), false}));
  ASSERT_EQ(desktop->grabbers.size(), 1u);
  EXPECT_EQ(desktop->grabbers[0].first, video);
  EXPECT_EQ(desktop->grabbers[0].second, app->store.path / ".incoming-frames");
  EXPECT_TRUE(app->sources.grabber_open);
  EXPECT_EQ(hint(), "Opening the video: “Add this frame” puts frames on the board");
  EXPECT_TRUE(desktop->paths.empty());
}

TEST_F(VideoCards, AGrabberThatCannotStartOpensTheFile) {
  const fs::path video = dir / "clip.webm";
  write_file(video, "video");
  desktop->helper_error = "cannot find the running program";
  ::testing::internal::CaptureStderr();
  open_item(*app, card(Kind::File{video.string(), false}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "quiverlen: frame grabber: cannot find the running program\n");
  EXPECT_FALSE(app->sources.grabber_open);
  EXPECT_EQ(desktop->paths, std::vector<fs::path>{video});
  EXPECT_EQ(hint(), "Opening…");
}

TEST_F(VideoCards, OtherFilesAreNotVideos) {
  write_file(dir / "clip.mkv", "video");
  // Its name alone would pass for a video, so this case guards the check for folders.
  fs::create_directory(dir / "folder.mp4");
  const std::pair<Kind, const char*> cards[] = {
      {Kind::File{(dir / "clip.mkv").string(), false}, "not a video type"},
      {Kind::File{(dir / "gone.mp4").string(), false}, "missing"},
      {Kind::File{(dir / "folder.mp4").string(), true}, "a folder"},
      {Kind::Note{}, "a note"},
  };
  for (const auto& [kind, what] : cards) {
    Item item;
    item.kind = kind;
    EXPECT_FALSE(open_video_card(*app, item)) << what;
  }
  EXPECT_TRUE(desktop->grabbers.empty());
}

TEST_F(VideoCards, AVideoLinkOpensInThePlayer) {
  open_item(*app, card(Kind::Link{"https://youtu.be/dQw4w9WgXcQ", "A song"}));
  ASSERT_EQ(desktop->players.size(), 1u);
  EXPECT_EQ(desktop->players[0],
            (std::pair<std::string, std::string>{"https://youtu.be/dQw4w9WgXcQ", "A song"}));
  EXPECT_EQ(hint(), "Opening the video…");
  EXPECT_TRUE(desktop->addresses.empty());
}

TEST_F(VideoCards, APlayerThatCannotStartOpensTheWatchPageInTheBrowser) {
  desktop->helper_error = "no";
  // The address has no scheme and carries a time and a fragment with an encoded line break. The
  // browser gets an address rebuilt around the video id, with none of these left in it.
  open_item(*app, card(Kind::Link{"youtube.com/watch?v=dQw4w9WgXcQ&t=3#%0Aalert(1)", ""}));
  EXPECT_EQ(desktop->addresses, std::vector<std::string>{"https://www.youtube.com/watch?v=dQw4w9WgXcQ"});
  EXPECT_FALSE(app->canvas_state.hint);
}

TEST_F(VideoCards, OtherLinksAreNotVideos) {
  Item item;
  // The path and id match a watch page, so only the host can rule this link out.
  item.kind = Kind::Link{"https://example.com/watch?v=dQw4w9WgXcQ", ""};
  EXPECT_FALSE(open_video_card(*app, item));
  EXPECT_TRUE(desktop->players.empty());
}

}  // namespace
}  // namespace qv
