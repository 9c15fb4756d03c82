/*
 * Drops in-memory files, paths and links on a test app's board and checks what becomes of them:
 * laid-out pictures, a filled slot, file cards, or a hint saying why nothing was added. Pictures
 * consist of a hand-built PNG header, and the board's images folder lies in the test's own
 * directory. Points are given on screen and results read in board units, so the zoom set before an
 * add decides the expected numbers. Undo depth and selection are checked beside the items, since
 * one drop should cost one step however many files it lays out.
 */
#include "app/editing/adding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>

#include "app/shell/app.h"
#include "support/env.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The signature and header of a PNG of the given size: all that adding reads.
std::string png_header(std::uint32_t w, std::uint32_t h) {
  // The checksum of a PNG chunk covers its type and data but not its length, so these are built
  // first and the length is put in front later.
  std::string chunk = "IHDR";
  // PNG stores numbers with the highest byte first, hence the shifts from 24 down to 0.
  for (std::uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8)
      chunk += static_cast<char>((v >> shift) & 0xff);
  // The explicit length 5 keeps the zero bytes, at which a plain string literal would end.
  chunk += std::string("\x08\x06\x00\x00\x00", 5);
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
  std::string out = "\x89PNG\r\n\x1a\n";
  // The chunk length is 0x0d = 13: two sizes of 4 bytes and the 5 bytes after them. It counts
  // neither the type nor the checksum.
  out += std::string("\0\0\0\x0d", 4) + chunk;
  for (int shift = 24; shift >= 0; shift -= 8)
    out += static_cast<char>((crc >> shift) & 0xff);
  return out;
}

struct Adding : ::testing::Test, testing::TestApp {
  const Rect canvas{{0, 0}, {1200, 800}};

  // Gives an empty string when no hint is up, so a test can compare without checking for one
  // first.
  std::string hint() const { return app->canvas_state.hint ? app->canvas_state.hint->text : ""; }
  static IncomingFile picture(std::uint32_t w, std::uint32_t h, std::optional<fs::path> path = std::nullopt) {
    // The number after the header makes pictures of different sizes differ in their bytes too; two
    // of 200 by 100 both end in 6300 and are identical.
    return IncomingFile{png_header(w, h) + std::to_string(w * 31 + h), std::move(path)};
  }
  Vec2 center_of(const Item& item) const { return item.pos + item.size * 0.5f; }
  // Puts a slot under the middle of the canvas through the real command, then sets label and lock
  // by hand. Undo steps made on the way stay on the stack, so a test that counts steps must take
  // the depth after this call.
  std::uint64_t add_slot(const std::string& label, bool locked = false) {
    app->add_image_slot(canvas, {600, 400});
    // Adding a slot leaves its label editor open; it is closed before the label is replaced, so no
    // running edit can write over the new one.
    app->commit_text_edit();
    Item& slot = app->board.items.back();
    slot.kind = Kind::Placeholder{label};
    slot.locked = locked;
    return slot.id;
  }
};

TEST_F(Adding, PicturesAreShrunkToHalfTheCanvasAndStepped) {
  app->board.view.zoom = 0.5f;
  const Vec2 point{600, 400};
  std::vector<IncomingFile> files;
  files.push_back(picture(4000, 3000));
  files.push_back(picture(200, 100));
  files.push_back(picture(200, 100, dir / "copy.png"));
  EXPECT_EQ(app->add_files_at(canvas, point, std::move(files)), 3u);
  ASSERT_EQ(app->board.items.size(), 3u);
  const auto& items = app->board.items;
  EXPECT_EQ(items[0].size, (Vec2{800, 600}));  // s = 400 / (0.5 × 4000)
  EXPECT_EQ(items[1].size, (Vec2{200, 100}));  // small pictures keep one point per pixel
  const Vec2 p{1200, 800};                     // the board point under (600, 400) at zoom 0.5
  EXPECT_EQ(center_of(items[0]), p);
  // The step is 24 points on screen, which is 48 on the board at zoom 0.5.
  EXPECT_EQ(center_of(items[1]), (p + Vec2{48, 48}));
  EXPECT_EQ(center_of(items[2]), (p + Vec2{96, 96}));
  EXPECT_EQ(app->editing.selection.size(), 3u);
  EXPECT_EQ(app->editing.undo.size(), 1u);
  EXPECT_TRUE(app->dirty_since);
  EXPECT_TRUE(fs::exists(dir / "board" / "images" / items[0].file));
  EXPECT_EQ(fs::path(items[0].file).extension(), ".png");
}

TEST_F(Adding, NonPicturesBecomeCardsOrAreReported) {
  std::vector<IncomingFile> files;
  files.push_back(picture(200, 100, dir / "a.png"));
  // The explicit length keeps the zero byte inside the signature and the text behind it.
  files.push_back(IncomingFile{std::string("II\x2a\0rest", 8), dir / "scan.tif"});  // known, unreadable
  // The result counts the pictures; the card is made but not counted.
  EXPECT_EQ(app->add_files_at(canvas, {600, 400}, std::move(files)), 1u);
  ASSERT_EQ(app->board.items.size(), 2u);
  const Item& card = app->board.items[1];
  ASSERT_TRUE(card.kind.is<Kind::File>());
  EXPECT_EQ(card.kind.get<Kind::File>()->path, (dir / "scan.tif").string());
  // Cards carry on the stepping where the pictures stopped: one step of 24 at zoom 1.
  EXPECT_EQ(center_of(card), (center_of(app->board.items[0]) + Vec2{24, 24}));
  EXPECT_EQ(app->editing.undo.size(), 1u);  // one step for both
  EXPECT_EQ(app->editing.selection.size(), 2u);
  EXPECT_EQ(hint(), "");

  std::vector<IncomingFile> text;
  // Without a path there is nothing a card could point to, so this one can only be reported.
  text.push_back(IncomingFile{"not a picture", std::nullopt});
  text.push_back(IncomingFile{"also text", dir / "fake.png"});  // named .png, holds text: a card
  EXPECT_EQ(app->add_files_at(canvas, {600, 400}, std::move(text)), 0u);
  EXPECT_EQ(hint(), "That isn't a picture I can read");
  // The two items from the first drop and the card for fake.png.
  EXPECT_EQ(app->board.items.size(), 3u);
  // An empty drop adds no undo step: the depth stays at the two made by the drops before it.
  EXPECT_TRUE(app->add_files_at(canvas, {1, 1}, {}) == 0 && app->editing.undo.size() == 2u);
}

TEST_F(Adding, StorageFailureIsReportedAsItself) {
  // A file where the images folder should be: no picture can be written, root or not.
  fs::remove_all(dir / "board" / "images");
  testing::write_file(dir / "board" / "images", "");
  std::vector<IncomingFile> files;
  files.push_back(picture(200, 100));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(app->add_files_at(canvas, {600, 400}, std::move(files)), 0u);
  // Finding the prefix at position 0 means that the text starts with it; the reason after it
  // depends on the system and is not compared.
  EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("quiverlen: import failed: ", 0), 0u);
  EXPECT_EQ(hint().rfind("Couldn't store that picture: ", 0), 0u);
  // Some reason must follow the prefix.
  EXPECT_GT(hint().size(), std::string("Couldn't store that picture: ").size());
  EXPECT_TRUE(app->board.items.empty());
  EXPECT_TRUE(app->editing.undo.empty());

  const auto slot = add_slot("sky");
  std::vector<IncomingFile> on_slot;
  on_slot.push_back(picture(200, 100));
  app->add_files_at(canvas, {600, 400}, std::move(on_slot));
  EXPECT_EQ(hint().rfind("Couldn't store that picture: ", 0), 0u);
  // A failed store must leave the slot as a slot, under its old id, so that the user can try
  // again.
  EXPECT_TRUE(app->board.items.back().kind.is<Kind::Placeholder>());
  EXPECT_EQ(app->board.items.back().id, slot);
}

TEST_F(Adding, DropOnASlotFillsIt) {
  const auto id = add_slot("  oak tree ");
  // A copy, because the drop changes this very item and the old position and size are needed
  // afterwards.
  const Item slot = app->board.items.back();
  const auto undo_before = app->editing.undo.size();
  std::vector<IncomingFile> files;
  files.push_back(picture(400, 100));
  files.push_back(picture(200, 100));
  EXPECT_EQ(app->add_files_at(canvas, {600, 400}, std::move(files)), 1u);  // the second is laid out
  ASSERT_EQ(app->board.items.size(), 2u);
  const Item& filled = app->board.items[0];
  EXPECT_EQ(filled.id, id);
  EXPECT_TRUE(filled.kind.is<Kind::Image>());
  EXPECT_EQ(filled.pos, slot.pos);
  EXPECT_EQ(filled.size, slot.size);
  // The label becomes a tag with the blanks around it removed.
  EXPECT_EQ(filled.tags, std::vector<std::string>{"oak tree"});
  // In a slot of 320 by 240, a 400 by 100 picture scaled to the full height would be 960 wide, so
  // a third of its width would show.
  EXPECT_LT(filled.crop[2] - filled.crop[0], 1.0f);  // a wide picture loses width on both sides
  EXPECT_FLOAT_EQ(filled.crop[0], 1.0f - filled.crop[2]);
  // Filling the slot is one step and laying out the second picture is another.
  EXPECT_EQ(app->editing.undo.size(), undo_before + 2);
  EXPECT_EQ(app->editing.selection, std::unordered_set<std::uint64_t>{app->board.items[1].id});
  EXPECT_EQ(hint(), "Filled “oak tree”");
}

TEST_F(Adding, LockedSlotOrUnreadableFirstFileLeavesTheSlot) {
  // A locked slot is passed over, and the picture is laid out as if the slot were not there.
  add_slot("", true);
  std::vector<IncomingFile> files;
  files.push_back(picture(200, 100));
  app->add_files_at(canvas, {600, 400}, std::move(files));
  EXPECT_TRUE(app->board.items[0].kind.is<Kind::Placeholder>());
  EXPECT_EQ(app->board.items.size(), 2u);

  app->board.items[0].locked = false;
  std::vector<IncomingFile> text;
  text.push_back(IncomingFile{"text", dir / "a.txt"});
  // With a slot of 320 by 240 around (600, 400), its corner is at (440, 280), while the 200 by 100
  // picture starts at (500, 350); the point lies between the two.
  app->add_files_at(canvas, {450, 290}, std::move(text));  // on the slot, beside the picture
  EXPECT_EQ(hint(), "That file isn't an image I can read");
  EXPECT_EQ(app->board.items.size(), 2u);  // dropped, not a card
}

TEST_F(Adding, CardsAreStackedAndNeverSmallOnScreen) {
  const struct {
    float zoom;
    Vec2 size;
    float step;
  } cases[] = {{0.25f, {1200, 304}, 352}, {2.0f, {300, 76}, 88}};
  for (const auto& c : cases) {
    app->board.items.clear();
    app->board.view = View{{0, 0}, c.zoom};
    const auto ids = app->add_cards(canvas.min, {600, 400}, file_kinds({dir / "x", dir / "y"}));
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(app->board.items[0].size, c.size);
    EXPECT_FLOAT_EQ(center_of(app->board.items[1]).y - center_of(app->board.items[0]).y, c.step);
    EXPECT_EQ(center_of(app->board.items[0]), (Vec2{600, 400} / c.zoom));
  }
  app->board.items.clear();
  app->board.view = View{};
  app->add_link_card(canvas.min, {600, 400}, "https://youtu.be/dQw4w9WgXcQ");
  // This link gets a 16:9 card, not the 300 by 76 of a file.
  EXPECT_EQ(app->board.items[0].size, (Vec2{320, 180}));
  const auto undo = app->editing.undo.size();
  // Set by hand to show that an add with nothing in it still clears the flag, and does so without
  // an undo step.
  app->editing.batch_add = true;
  EXPECT_TRUE(app->add_cards(canvas.min, {0, 0}, {}).empty());
  EXPECT_FALSE(app->editing.batch_add);
  EXPECT_EQ(app->editing.undo.size(), undo);
}

TEST_F(Adding, FileKinds) {
  fs::create_directories(dir / "refs");
  const Kind folder = file_kind_from_path(dir / "refs");
  EXPECT_TRUE(folder.get<Kind::File>()->folder);
  const Kind gone = file_kind_from_path(dir / "gone" / "x.png");
  // A path that does not exist counts as a file and is kept as given.
  EXPECT_FALSE(gone.get<Kind::File>()->folder);
  EXPECT_EQ(gone.get<Kind::File>()->path, (dir / "gone" / "x.png").string());
  // A link the user hands in is what it names: a folder card for the folder itself.
  fs::create_directory_symlink(dir / "refs", dir / "refs-link");
  const Kind linked = file_kind_from_path(dir / "refs-link");
  EXPECT_TRUE(linked.get<Kind::File>()->folder);
  EXPECT_EQ(linked.get<Kind::File>()->path, fs::canonical(dir / "refs").string());
}

TEST_F(Adding, NotesAndSlotsOpenTheirEditor) {
  app->board.view.zoom = 3.0f;
  app->add_note(canvas.min, {300, 300});
  // A copy, because the slot added below may make the vector move its items.
  const Item note = app->board.items.back();
  EXPECT_EQ(note.size, (Vec2{260, 47.4f}));
  // A note has its top-left corner at the pointer, 300 / 3 = 100, whereas the slot below is
  // centred on it.
  EXPECT_EQ(note.pos, (Vec2{100, 100}));
  EXPECT_EQ(app->editing.text_edit, note.id);
  EXPECT_EQ(app->editing.selection, std::unordered_set<std::uint64_t>{note.id});
  app->add_image_slot(canvas, {300, 300});
  const Item& slot = app->board.items.back();
  EXPECT_EQ(slot.size, (Vec2{320, 240}));
  EXPECT_EQ(center_of(slot), (Vec2{100, 100}));
  EXPECT_EQ(app->editing.text_edit, slot.id);
  EXPECT_EQ(slot.id, note.id + 1);
}

}  // namespace
}  // namespace qv
