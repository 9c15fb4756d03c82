/*
 * Tests the ways a picture gets into the board's images folder and onto the board: as a file path,
 * or in memory from the clipboard, a download or a screen snip. One test calls import_picture_file
 * directly and checks outcome, reason and stored name. The others go through the app, where
 * handing in only starts a job, counted in editing.imports_running, and settle_imports has to run
 * before the result shows. They check that an oversized header is refused without reading the file
 * whole, and that a picture lands on the board and the board point it was asked for.
 */
#include "app/editing/importing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "app/canvas/camera.h"
#include "app/editing/paste_copy.h"
#include "app/shell/app.h"
#include "app/sources/snip.h"
#include "app/sources/sources.h"
#include "app/sources/web_material.h"
#include "codec/codec.h"
#include "storage/files.h"
#include "storage/picture_stream.h"
#include "support/fake_clipboard.h"
#include "support/imports.h"
#include "support/pictures.h"
#include "support/test_app.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Outcome = ImportedFile::Outcome;
using testing::write_file;

// `bytes` followed by nothing but a hole up to `size`: no disk is used, yet reading it whole
// would read every byte.
void write_sparse(const fs::path& path, const std::string& bytes, off_t size) {
  write_file(path, bytes);
  // Growing a file with truncate leaves a hole that reads as zeros. A failed ASSERT returns from
  // this helper only, not from the test that called it.
  ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

// A JPEG with `segments` full APP1 segments between its start and its size.
std::string jpeg_with_long_metadata(int segments) {
  const std::string jpeg = *encode_jpeg(testing::noise(10, 6, 4), 90);
  // The first two bytes are the JPEG start marker, which has to stay in front of the inserted
  // segments.
  std::string out = jpeg.substr(0, 2);
  // The length field ff ff is 65535 and counts its own two bytes, which leaves 65533 for the
  // filler. With the marker a segment takes 65537 bytes, so five take 327685, just over 320 KiB.
  for (int i = 0; i < segments; ++i)
    out += std::string("\xff\xe1\xff\xff", 4) + std::string(65533, 'm');
  return out + jpeg.substr(2);
}

// Bytes this process has read from files so far.
std::uint64_t bytes_read() {
  // Each line is a key with its colon and a number, so one pair of extractions takes one line. The
  // rchar count covers what read calls returned, from disk, cache or a hole alike, for all threads
  // of the process.
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

struct Importing : ::testing::Test, testing::TestApp {
  const Rect canvas{{0, 0}, {1200, 800}};
};

TEST_F(Importing, AFileIsLookedAtByItsHeaderThenStored) {
  const std::string png = *encode_png(testing::noise(12, 4, 1));
  const std::string jpeg = jpeg_with_long_metadata(5);  // its size is 320 KiB in
  write_file(dir / "in" / "a.png", png);
  write_file(dir / "in" / "long.jpg", jpeg);
  write_file(dir / "in" / "text.png", "just text");
  write_file(dir / "in" / "a.tif", std::string("II\x2a\0", 4) + std::string(100, 't'));
  write_file(dir / "in" / "huge.png", testing::png_declaring(20000, 20000));
  fs::create_symlink(dir / "in" / "a.png", dir / "in" / "link.png");
  ASSERT_EQ(::mkfifo((dir / "in" / "pipe.png").c_str(), 0600), 0);
  // One byte over the limit. In whole MiB both sizes come out as 1024, which is why the expected
  // reason gives the same figure twice.
  write_sparse(dir / "in" / "vast.png", png, static_cast<off_t>(MOST_PICTURE_FILE_BYTES + 1));
  // Refused is for a picture that is recognised but over a limit, and Unreadable for a path
  // without a regular file behind it. The TIFF signature in a.tif, which is_picture_file accepts,
  // is not enough for an import.
  const struct {
    const char* name;
    Outcome outcome;
    std::string reason;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string bytes;
  } cases[] = {
      {"a.png", Outcome::Stored, "", 12, 4, png},
      {"long.jpg", Outcome::Stored, "", 10, 6, jpeg},
      {"text.png", Outcome::NotAPicture, "", 0, 0, ""},
      {"a.tif", Outcome::NotAPicture, "", 0, 0, ""},
      {"huge.png", Outcome::Refused, "the picture is too large: 20000 × 20000 pixels, at most 16384 a side",
       0, 0, ""},
      {"link.png", Outcome::Stored, "", 12, 4, png},  // handed in: read through the link
      {"pipe.png", Outcome::Unreadable, "not a regular file", 0, 0, ""},
      {"gone.png", Outcome::Unreadable, "No such file or directory", 0, 0, ""},
      {"vast.png", Outcome::Refused, "the file is too large: 1024 MiB, at most 1024 MiB", 0, 0, ""},
  };
  // A second place to store the same bytes, used to work out the expected names. It shows that a
  // stored name does not depend on the folder.
  fs::create_directories(dir / "elsewhere" / "images");
  std::vector<std::string> stored;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportedFile file = import_picture_file(app->store.path, dir / "in" / c.name);
    EXPECT_EQ(file.path, dir / "in" / c.name);
    EXPECT_EQ(file.outcome, c.outcome);
    EXPECT_EQ(file.reason, c.reason);
    if (c.outcome != Outcome::Stored) continue;
    EXPECT_EQ(file.width, c.width);
    EXPECT_EQ(file.height, c.height);
    // The last argument is the extension, cut from the name: in "a.png" the dot is at 1, so the
    // pointer moves on by 2 and leaves "png".
    EXPECT_EQ(file.file,
              *store_picture(dir / "elsewhere", c.bytes, c.name + std::string_view(c.name).rfind('.') + 1));
    stored.push_back(file.file);
  }
  // Inside the board folder (grabbed frames) a link is not followed.
  EXPECT_EQ(import_picture_file(app->store.path, dir / "in" / "link.png", Links::Refuse).outcome,
            Outcome::Unreadable);
  std::sort(stored.begin(), stored.end());
  // The files a.png and link.png have the same bytes and share one stored name, so three
  // successful imports leave two files. The comparison below also shows that the failed ones left
  // nothing behind.
  stored.erase(std::unique(stored.begin(), stored.end()), stored.end());
  EXPECT_EQ(testing::names_in(app->store.path / "images"), stored);
}

TEST_F(Importing, AnOversizedHeaderIsRefusedOnEveryRoadWithoutReadingTheFileWhole) {
  const std::string refused = "the picture is too large: 20000 × 20000 pixels, at most 16384 a side";
  // 256 MiB is under the file size limit of 1024 MiB, so the refusal has to come from the pixel
  // size in the header.
  const off_t size = off_t{256} << 20;
  // The roads run in this order on one app, so anything an earlier one left on the board or in the
  // images folder would fail the later ones too.
  const struct {
    const char* road;
    std::function<void()> hand_in;
    std::string hint;
  } cases[] = {
      {"a drop",
       [&] {
         write_sparse(dir / "in" / "huge.png", testing::png_declaring(20000, 20000), size);
         app->route_dropped_files({dir / "in" / "huge.png"}, canvas, canvas.center());
       },
       "Couldn't store that picture: " + refused},
      {"the watched folder",  // passed over without a word, as other failures
       [&] {
         fs::create_directories(dir / "watched");
         app->start_watching(dir / "watched");
         write_sparse(dir / "watched" / "huge.png", testing::png_declaring(20000, 20000), size);
         // Clears whatever hint starting the watch may have set, so the empty hint expected here
         // speaks for the import alone.
         app->canvas_state.hint.reset();
         app->add_watched_pictures({"huge.png"});
       },
       ""},
      {"a grabbed frame",
       [&] {
         // The frame is written where the app looks for grabbed frames, and the grabber is marked
         // open by hand, so no real grabber is needed.
         const fs::path frame = app->store.path / ".incoming-frames" / "frame-1.png";
         write_sparse(frame, testing::png_declaring(20000, 20000), size);
         app->sources.grabber_open = true;
         clock.time += 1.0;
         app->poll_results(canvas);
       },
       "Couldn't store that picture: " + refused},
  };
  app->check_updates = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    app->canvas_state.hint.reset();
    ::testing::internal::CaptureStderr();
    // Taken before the hand-in and compared after settling, so the reads of the import job fall in
    // between, whichever thread does them.
    const std::uint64_t before = bytes_read();
    c.hand_in();
    testing::settle_imports(*app, canvas);
    // The 32 MiB leave room for ordinary reads, while reading the file whole would add 256 MiB.
    EXPECT_LT(bytes_read() - before, std::uint64_t{32} << 20);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::hint_text(*app), c.hint);
    // The reason goes to the error output on each road, even for the watched folder, which shows
    // no hint.
    EXPECT_NE(err.find(refused), std::string::npos) << err;
    EXPECT_TRUE(std::none_of(app->board.items.begin(), app->board.items.end(),
                             [](const Item& item) { return item.kind.is<Kind::Image>(); }));
    EXPECT_TRUE(testing::names_in(app->store.path / "images").empty());
  }
  EXPECT_EQ(app->board.watch->seen, std::vector<std::string>{"huge.png"}) << "given up on, not tried again";
  // A refused frame is also removed from the incoming folder.
  EXPECT_FALSE(fs::exists(app->store.path / ".incoming-frames" / "frame-1.png"));
}

TEST_F(Importing, ADropIsStoredOffTheFrameAndPlacedWhereItWasDropped) {
  write_file(dir / "in" / "a.png", *encode_png(testing::noise(10, 10, 2)));
  app->route_dropped_files({dir / "in" / "a.png"}, canvas, {300, 200});
  EXPECT_TRUE(app->board.items.empty()) << "nothing is read in the frame of the drop";
  EXPECT_EQ(app->editing.imports_running, 1u);
  // A job that turned the screen point into a board point only on finishing would place the
  // picture off by this shift.
  app->board.view.offset = {50, 0};  // the board moved on meanwhile
  testing::settle_imports(*app, canvas);
  ASSERT_EQ(app->board.items.size(), 1u);
  const Item& item = app->board.items[0];
  EXPECT_EQ(item.pos + item.size * 0.5f, (Vec2{300, 200})) << "on the board point of the drop";
  EXPECT_EQ(app->editing.imports_running, 0u);

  // A board opened meanwhile gets nothing of it.
  app->route_dropped_files({dir / "in" / "a.png"}, canvas, {300, 200});
  // The switch comes before settling, so the answer arrives while a different board is open.
  ASSERT_TRUE(app->switch_board(dir / "other"));
  testing::settle_imports(*app, canvas);
  EXPECT_TRUE(app->board.items.empty());
}

// A way a picture arrives in memory, asked for at a screen point.
struct InMemoryRoad {
  const char* what;
  Vec2 point;
  // Takes the app as an argument because each road runs on a fresh one.
  std::function<void(App&, const Rect&, Vec2, const Picture&)> hand_in;
  const char* hint;  // once it is placed
};

TEST_F(Importing, PicturesInMemoryAreStoredOffTheFrameAndPlacedWhereTheyWereAsked) {
  const Picture picture = testing::noise(12, 8, 3);
  const InMemoryRoad roads[] = {
      {"a clipboard picture, encoded by the job",
       {300, 200},
       [](App& a, const Rect& on, Vec2 point, const Picture& p) {
         auto clipboard = std::make_shared<testing::FakeClipboard>();
         // The clipboard hands over raw pixels, so encoding is still to be done when paste
         // returns.
         clipboard->held_picture = ClipboardPicture{p.width, p.height, p.rgba};
         a.clipboard = clipboard;
         paste(a, on, point, std::nullopt);
       },
       ""},
      {"a downloaded picture",
       {450, 250},
       [](App& a, const Rect& on, Vec2 point, const Picture& p) {
         PictureDownload download;
         download.outcome = PictureDownload::Outcome::Picture;
         download.bytes = *encode_png(p);
         // The message carries the generation and the board point as they are when it is sent, and
         // goes through the same channel that take_picture_downloads empties.
         a.download_tx.send({"https://example.com/a.png", a.generation,
                             screen_to_board(a.board.view, on.min, point), download});
         take_picture_downloads(a, on);
       },
       ""},
      {"a screen snip, at the canvas centre", canvas.center(),
       [](App& a, const Rect& on, Vec2, const Picture& p) {
         // Marks a snip as under way before its result is sent. This road ignores the point it is
         // given, since a snip goes to the canvas centre, here {600, 400}.
         a.sources.snipping = true;
         a.snip_tx.send(SnipResult{*encode_png(p)});
         receive_snips(a, on);
       },
       "Snip added"},
  };
  for (const InMemoryRoad& road : roads) {
    SCOPED_TRACE(road.what);
    // A new app for each road keeps the counts below exact: one job running, one item placed.
    testing::TestApp fresh;
    App& a = *fresh.app;
    // Worked out before the view moves, as this is the point the picture has to keep.
    const Vec2 asked = screen_to_board(a.board.view, canvas.min, road.point);
    road.hand_in(a, canvas, road.point, picture);
    EXPECT_TRUE(a.board.items.empty()) << "nothing is encoded or stored in the frame";
    EXPECT_EQ(a.editing.imports_running, 1u);
    a.board.view.offset = {50, -20};  // the board moved on meanwhile
    testing::settle_imports(a, canvas);
    ASSERT_EQ(a.board.items.size(), 1u);
    const Item& item = a.board.items[0];
    EXPECT_EQ(item.pos + item.size * 0.5f, asked) << "on the board point where it was asked for";
    EXPECT_EQ(testing::hint_text(a), road.hint);
    const auto stored = read_whole_file(a.store.path / "images" / item.file);
    ASSERT_TRUE(stored);
    const auto decoded = decode_picture(*stored);
    ASSERT_TRUE(decoded);
    // PNG loses nothing, so the stored file has to match the original pixel for pixel on each
    // road.
    EXPECT_EQ(*decoded, picture);

    // Handed in again, then another board opened before the answer: neither board gets it.
    road.hand_in(a, canvas, road.point, picture);
    ASSERT_TRUE(a.switch_board(fresh.dir / "other"));
    testing::settle_imports(a, canvas);
    EXPECT_TRUE(a.board.items.empty());
    // The count has to fall back to zero even though the answer is thrown away.
    EXPECT_EQ(a.editing.imports_running, 0u);
    // Going back finds the one item from the first hand-in, so it survived the switch and the
    // second was not added afterwards.
    ASSERT_TRUE(a.switch_board(fresh.dir / "board"));
    EXPECT_EQ(a.board.items.size(), 1u) << "the answer was for the board as it was then";
  }
}

}  // namespace
}  // namespace qv
