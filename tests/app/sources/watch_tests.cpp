/*
 * Exercises the watched folder from the directory listing to the pictures placed on the board.
 * start_watching notes the pictures already there as skipped; later scans take a new picture once
 * its size has settled, then import it and lay it out in a frame. The fixture moves a test clock
 * by hand, so no scan waits for real time, and its tick and add helpers let running imports settle
 * before a test looks at the board. list_pictures is also tested alone, for known names and for
 * links.
 */
#include "app/sources/watch.h"

#include <gtest/gtest.h>

#include "app/editing/adding.h"
#include "app/shell/app.h"
#include "codec/codec.h"
#include "storage/user_files.h"
#include "support/env.h"
#include "support/fake_host.h"
#include "support/imports.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

struct Watching : ::testing::Test, testing::TestApp {
  fs::path folder;

  void SetUp() override {
    folder = dir / "shots";
    fs::create_directories(folder);
  }
  void picture(const std::string& name, std::uint32_t w, std::uint32_t h, std::uint8_t shade = 0) {
    write_file(folder / name, *encode_png(make_picture(w, h, shade, 0, 0, 255)));
  }
  // One watch step, and the pictures it took stored and placed.
  void tick() {
    app->watch_tick();
    testing::settle_imports(*app);
  }
  void add(std::vector<std::string> names) {
    app->add_watched_pictures(std::move(names));
    testing::settle_imports(*app);
  }
  // Two scans 1.5 s apart: the second finds the sizes settled.
  void scan_twice() {
    for (int i = 0; i < 2; ++i) {
      clock.time += WATCH_SCAN_EVERY;
      tick();
    }
  }
  // The pointers lead into the board's own items, so they must be used before anything adds or
  // erases an item.
  std::vector<const Item*> pictures() const {
    std::vector<const Item*> found;
    for (const Item& item : app->board.items)
      if (item.kind.is<Kind::Image>()) found.push_back(&item);
    return found;
  }
};

TEST_F(Watching, OnlyNewSettledPicturesAreTaken) {
  picture("old.png", 10, 10);
  app->start_watching(folder);
  ASSERT_TRUE(app->board.watch);
  EXPECT_EQ(app->board.watch->skipped, std::vector<std::string>{"old.png"});
  EXPECT_EQ(app->canvas_state.hint->text, "Watching shots · new images will appear here");

  picture("a.PNG", 10, 10);
  picture(".hidden.png", 10, 10);
  write_file(folder / "b.txt", "text");
  write_file(folder / "empty.png", "");
  clock.time += WATCH_SCAN_EVERY;
  tick();
  EXPECT_TRUE(pictures().empty());  // first seen now: not settled yet
  clock.time += WATCH_SCAN_EVERY;
  tick();
  ASSERT_EQ(pictures().size(), 1u);
  EXPECT_EQ(app->canvas_state.hint->text, "Added a.PNG from shots");
  // Two scans are enough to settle any new size. The picture must not be taken a second time, and
  // the empty file, steady at 0 bytes, must still be left out.
  scan_twice();
  EXPECT_EQ(pictures().size(), 1u);  // the empty file is never taken
  EXPECT_GE(host.repaint->requests.load(), 1);
}

TEST_F(Watching, PicturesFillRowsInsideTheFrame) {
  Item far;
  far.id = 99;
  far.pos = {400, -50};
  far.size = {500, 10};
  far.kind = Kind::Note{};
  app->board.items.push_back(far);
  app->start_watching(folder);
  for (int i = 0; i < 3; ++i)
    picture("p" + std::to_string(i) + ".png", 1000, 500, static_cast<std::uint8_t>(i));
  add({"p0.png", "p1.png", "p2.png"});
  const auto found = pictures();
  ASSERT_EQ(found.size(), 3u);
  // Item 0 is the note, and the frame comes before the pictures it holds.
  const Item& frame = app->board.items[1];
  ASSERT_TRUE(frame.kind.is<Kind::Frame>());
  // The frame opens to the right of what is on the board, level with its top: the note ends at 400
  // + 500 = 900, and a gap of 80 gives 980.
  EXPECT_EQ(frame.pos, (Vec2{980, -50}));
  EXPECT_EQ(frame.kind.get<Kind::Frame>()->title, "Watching: shots");
  const Vec2 inner = frame.pos + Vec2{24, 58};
  EXPECT_EQ(found[0]->pos, inner);
  // Each 1000 × 500 picture is shown at 640 × 320, so the next one in the row starts 640 + 20
  // further right.
  EXPECT_EQ(found[1]->pos, (inner + Vec2{660, 0}));
  // The third picture does not fit the row and starts a new one, 320 + 20 lower.
  EXPECT_EQ(found[2]->pos, (inner + Vec2{0, 340}));
  EXPECT_EQ(found[0]->size, (Vec2{640, 320}));
  // Two pictures and their gap are 640 + 20 + 640 = 1300 wide, two rows are 320 + 20 + 320 = 660
  // high; the padding is 24, but 58 at the top.
  EXPECT_EQ(frame.size, (Vec2{24 + 1300 + 24, 58 + 660 + 24}));
  EXPECT_EQ(app->canvas_state.hint->text, "Added 3 images from shots");
  // The frame and all three pictures go in one undo step.
  EXPECT_EQ(app->editing.undo.size(), 1u);

  // With the frame gone, the next picture opens a new one at the cursor's start.
  app->board.items.erase(app->board.items.begin() + 1);
  picture("p3.png", 1000, 500, 9);
  add({"p3.png"});
  // The new frame is added just before its picture, which is the last item.
  EXPECT_TRUE(app->board.items[app->board.items.size() - 2].kind.is<Kind::Frame>());
}

TEST_F(Watching, UnreadableNamesAreGivenUpOn) {
  picture("a.png", 10, 10, 1);
  write_file(folder / "broken.png", "not a picture");
  picture("c.png", 10, 10, 2);
  app->start_watching(folder);
  // The helper takes its names by value, so the skipped list can be emptied during the call
  // without disturbing them.
  add(app->board.watch->skipped);
  EXPECT_EQ(pictures().size(), 2u);
  EXPECT_EQ(app->canvas_state.hint->text, "Added 2 images from shots");
  EXPECT_TRUE(app->board.watch->skipped.empty());
  // Three names are counted twice, 3 + 3 = 6, and the broken file is among them: a name that
  // failed counts as handled too.
  EXPECT_EQ(app->board.watch->seen.size(), 6u);  // listed at the start, then handled

  fs::remove_all(folder);
  clock.time += WATCH_SCAN_EVERY;
  tick();
  EXPECT_TRUE(app->sources.watch_error);
  app->start_watching(dir / "missing");
  // Only the start of the text is compared, since the reason after the colon comes from the system
  // and may differ.
  EXPECT_EQ(app->canvas_state.hint->text.rfind("Can't watch " + (dir / "missing").string() + ": ", 0), 0u);
}

TEST_F(Watching, AFolderWhoseNameIsNotValidTextIsRefusedAndTheBoardStillSaves) {
  // The byte 0xff cannot occur in UTF-8, so this name has no exact text form; the hint shows a
  // lossy one.
  const fs::path odd = dir / "shots\xff";
  fs::create_directories(odd);
  app->start_watching(odd);
  EXPECT_FALSE(app->board.watch);
  EXPECT_EQ(app->canvas_state.hint->text,
            "Can't watch " + lossy_utf8((dir / "shots\xff").native()) + ": its name isn't valid text");
  app->board.items.push_back(new_item(app->board.next_id++));
  EXPECT_EQ(app->save_now(), App::SaveOutcome::Saved);
}

TEST_F(Watching, KnownNamesAreLeftOutOfTheListing) {
  picture("seen.png", 4, 4);
  picture("new.png", 4, 4);
  const NameSet known{"seen.png"};
  auto listing = list_pictures(folder, &known);
  ASSERT_TRUE(std::holds_alternative<std::vector<FolderEntry>>(listing));
  const auto& entries = std::get<std::vector<FolderEntry>>(listing);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "new.png");
}

// The watched folder's own entries are handed in: a link to a picture is taken, by what it
// names; a link to a folder or to nothing is not.
TEST_F(Watching, LinksToPicturesAreListedByTheirTargets) {
  write_file(dir / "elsewhere" / "shot.png", "png bytes");
  fs::create_directories(dir / "elsewhere" / "folder.png");
  fs::create_symlink(dir / "elsewhere" / "shot.png", folder / "link.png");
  fs::create_symlink(dir / "elsewhere" / "folder.png", folder / "folder.png");
  fs::create_symlink(dir / "elsewhere" / "gone.png", folder / "gone.png");
  auto listing = list_pictures(folder);
  ASSERT_TRUE(std::holds_alternative<std::vector<FolderEntry>>(listing));
  const auto& entries = std::get<std::vector<FolderEntry>>(listing);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "link.png");
  // Nine bytes is the length of the target's content, so the size is read through the link. The
  // content is no real PNG either: listing does not decode.
  EXPECT_EQ(entries[0].size, 9u);
}

}  // namespace
}  // namespace qv
