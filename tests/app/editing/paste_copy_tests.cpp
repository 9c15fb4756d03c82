/*
 * Follows the clipboard in both directions. Pasting looks at a held picture first, then at paths
 * and addresses in the text, and work such as importing finishes later, so the tests settle the
 * imports before they read the board. Copying has two steps: a request that shows a hint, and a
 * later call that makes the picture and hands it over. The fake clipboard holds what is pasted,
 * records what is copied and can report a missing program.
 */
#include "app/editing/paste_copy.h"

#include <gtest/gtest.h>

#include "app/shell/app.h"
#include "codec/codec.h"
#include "export/item_picture.h"
#include "support/fake_clipboard.h"
#include "support/imports.h"
#include "support/items.h"
#include "support/pdfs.h"
#include "support/pictures.h"
#include "support/test_app.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::hint_text;
using testing::make_item;
using testing::write_file;

TEST(PastedPaths, LinesNamingWhatExists) {
  testing::TempDir dir;
  write_file(dir / "a.png", "x");
  write_file(dir / "b c.txt", "x");
  fs::create_directory(dir / "folder");
  const std::string a = (dir / "a.png").string();
  const std::string bc = (dir / "b c.txt").string();
  const std::string folder = (dir / "folder").string();
  struct Case {
    const char* name;
    // Without a value there is no text at all, which differs from a text that names nothing.
    std::optional<std::string> text;
    std::vector<fs::path> paths;
  };
  // Each line is trimmed at its ends only, so the blank inside "b c.txt" survives while the
  // carriage return, the tab and the empty line vanish. A repeated prefix is stripped until the
  // path is left.
  const Case cases[] = {
      {"no text", std::nullopt, {}},
      {"in text order, trimmed", "  " + bc + "\r\n\n" + a + "\t\n", {bc, a}},
      {"file:// prefixes, twice", "file://" + a + "\nfile://file://" + folder, {a, folder}},
      {"a drive path after the prefix", "file:///C:/Users/a.png", {}},
      {"missing files", a + ".gone\nnot a path", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pasted_paths(c.text), c.paths) << c.name;
}

TEST(ClipboardPicture, SidesAreHeldToTheBudgetBeforeTheirProduct) {
  struct Case {
    const char* name;
    ClipboardPicture picture;
    // Empty when the size is within the budget, otherwise the full message with both sides in it.
    std::optional<std::string> too_large;
    // Whether there are at least width × height × 4 bytes: 2 × 2 needs 16, so 15 are too few,
    // while 12 are more than enough for 1 × 2. A picture without pixels is not whole either.
    bool whole;
  };
  // Both sides of 16384 are within the limit for a side, yet together they need 1 GiB and fail on
  // the total; 16385 × 1 is small in all but fails on its side.
  const Case cases[] = {
      {"whole", {2, 2, std::vector<std::uint8_t>(16)}, std::nullopt, true},
      {"more bytes than needed", {1, 2, std::vector<std::uint8_t>(12)}, std::nullopt, true},
      // 65536² × 4 wraps to 0 in 32 bits; 16 bytes would pass a wrapped check.
      {"a product that wraps",
       {65536, 65536, std::vector<std::uint8_t>(16)},
       "the picture on the clipboard is too large (65536 × 65536 pixels)",
       false},
      {"a side over the budget",
       {16385, 1, {}},
       "the picture on the clipboard is too large (16385 × 1 pixels)",
       false},
      {"too many bytes in all",
       {16384, 16384, {}},
       "the picture on the clipboard is too large (16384 × 16384 pixels)",
       false},
      {"too few bytes", {2, 2, std::vector<std::uint8_t>(15)}, std::nullopt, false},
      {"no pixels", {0, 5, {}}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clipboard_picture_too_large(c.picture), c.too_large) << c.name;
    // Asked only of pictures that passed the size check, the order in which the byte count is sure
    // not to wrap.
    if (!c.too_large) {
      EXPECT_EQ(clipboard_picture_whole(c.picture), c.whole) << c.name;
    }
  }
}

struct Clip : ::testing::Test, testing::TestApp {
  const Rect canvas{{0, 0}, {1200, 800}};
  std::shared_ptr<testing::FakeClipboard> clipboard = std::make_shared<testing::FakeClipboard>();

  void SetUp() override { app->clipboard = clipboard; }
  void hold(const Picture& picture) {
    clipboard->held_picture = ClipboardPicture{picture.width, picture.height, picture.rgba};
  }
  // The new item goes to the end of the list, so a test can change it through back() straight
  // after. The returned id serves for selecting it.
  std::uint64_t add(Kind kind, Vec2 pos = {0, 0}, Vec2 size = {100, 100}) {
    Item item = make_item(app->board.next_id++, std::move(kind), pos, size);
    app->board.items.push_back(item);
    return item.id;
  }
  Vec2 centre_of(const Item& item) const { return item.pos + item.size * 0.5f; }
  // The width doubles as the seed, and the path comes back as a string ready to be put into a
  // pasted text.
  std::string png_file(const fs::path& path, std::uint32_t w, std::uint32_t h) {
    write_file(path, *encode_png(testing::noise(w, h, w)));
    return path.string();
  }
};

TEST_F(Clip, APictureIsPastedAndTheTextIgnored) {
  hold(testing::noise(6, 4, 1));
  // Both sources are offered at once: the picture wins, and the address must not start a download.
  paste(*app, canvas, {300, 200}, "https://example.com/page");
  // The picture reaches the board through an import, so the list is read only after that has
  // finished.
  testing::settle_imports(*app, canvas);
  ASSERT_EQ(app->board.items.size(), 1u);
  const Item& item = app->board.items[0];
  EXPECT_TRUE(item.kind.is<Kind::Image>());
  EXPECT_EQ(centre_of(item), (Vec2{300, 200}));
  const auto stored = decode_picture(testing::read_file(app->store.path / "images" / item.file));
  ASSERT_TRUE(stored.ok());
  // Equal pixel for pixel, so the picture is stored without loss.
  EXPECT_EQ(*stored, testing::noise(6, 4, 1));
  EXPECT_EQ(app->sources.downloads_pending, 0u);
}

TEST_F(Clip, TheOneSelectedSlotTakesThePicture) {
  const std::uint64_t slot = add(Kind::Placeholder{}, {500, 500});
  app->editing.selection = {slot};
  hold(testing::noise(4, 4, 2));
  paste(*app, canvas, {10, 10}, std::nullopt);
  testing::settle_imports(*app, canvas);
  // Still one item, because the picture took over the slot instead of being added beside it.
  ASSERT_EQ(app->board.items.size(), 1u);
  EXPECT_TRUE(app->board.items[0].kind.is<Kind::Image>());

  // A locked slot stays empty; the picture lands centred on it.
  const std::uint64_t locked = add(Kind::Placeholder{}, {800, 100});
  app->board.items.back().locked = true;
  app->editing.selection = {locked};
  paste(*app, canvas, {10, 10}, std::nullopt);
  testing::settle_imports(*app, canvas);
  ASSERT_EQ(app->board.items.size(), 3u);
  EXPECT_TRUE(app->board.items[1].kind.is<Kind::Placeholder>());
  // The slot covers (800, 100) to (900, 200), so its middle is (850, 150); the pointer at (10, 10)
  // plays no part.
  EXPECT_EQ(centre_of(app->board.items[2]), (Vec2{850, 150}));
}

TEST_F(Clip, AnOverBudgetPictureSaysSo) {
  clipboard->held_picture = ClipboardPicture{65536, 65536, std::vector<std::uint8_t>(16)};
  // A usable text lies beside the picture, but a picture that is too large ends the paste with its
  // own message instead of falling back to the text.
  clipboard->held_text = "https://example.com/page";
  paste(*app, canvas, {300, 200}, std::nullopt);
  EXPECT_TRUE(app->board.items.empty());
  EXPECT_EQ(hint_text(*app),
            "Couldn't paste the picture: the picture on the clipboard is too large (65536 × 65536 pixels)");
}

TEST_F(Clip, TextsWithoutAPicture) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t items;
    // How many downloads this case adds, not the total.
    std::size_t downloads;
    std::string hint;
  };
  // The video link becomes a card at once and the page address starts a download. The other two
  // are neither an address nor an existing path, so they end in the same hint as an empty
  // clipboard.
  const Case cases[] = {
      {"a video link", "https://www.youtube.com/watch?v=dQw4w9WgXcQ", 1, 0, ""},
      {"a page, blanks around it", "  http://127.0.0.1:1/page  ", 0, 1, "Downloading picture…"},
      {"a blank inside", "https://example.com/a b", 0, 0, "Clipboard has no image"},
      {"a drive path", "file:///C:/pictures/a.png", 0, 0, "Clipboard has no image"},
  };
  for (const Case& c : cases) {
    app->board.items.clear();
    app->canvas_state.hint.reset();
    // Downloads of earlier cases may still be pending, so the difference is what counts.
    const std::size_t before = app->sources.downloads_pending;
    paste(*app, canvas, {300, 200}, c.text);
    EXPECT_EQ(app->board.items.size(), c.items) << c.name;
    EXPECT_EQ(app->sources.downloads_pending - before, c.downloads) << c.name;
    EXPECT_EQ(hint_text(*app), c.hint) << c.name;
  }
}

TEST_F(Clip, AMissingProgramIsNamedWhenNothingPastes) {
  clipboard->missing = "xclip is not installed (sudo apt install xclip)";
  // Neither a picture nor a text is there, so the hint gives the reason instead of saying that the
  // clipboard is empty.
  paste(*app, canvas, {300, 200}, std::nullopt);
  EXPECT_EQ(hint_text(*app), "xclip is not installed (sudo apt install xclip)");
  // Text still pastes.
  clipboard->held_text = "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
  // The missing program is still reported, but a text is enough to paste and the message does not
  // get in the way.
  paste(*app, canvas, {300, 200}, std::nullopt);
  EXPECT_EQ(app->board.items.size(), 1u);
}

TEST_F(Clip, PathsBecomePicturesImportsAndCards) {
  const std::string picture = png_file(dir / "in" / "a.png", 8, 4);
  write_file(dir / "in" / "doc.pdf", testing::make_pdf({{}}));
  write_file(dir / "in" / "notes.txt", "text");
  clipboard->held_text =
      picture + "\n" + (dir / "in" / "doc.pdf").string() + "\n" + (dir / "in" / "notes.txt").string();
  paste(*app, canvas, {300, 200}, std::nullopt);
  testing::settle_imports(*app, canvas);
  // The picture and the text file's card; the PDF has been handed to an import of its own and adds
  // no item yet.
  ASSERT_EQ(app->board.items.size(), 2u);
  EXPECT_TRUE(app->board.items[0].kind.is<Kind::Image>());
  EXPECT_EQ(centre_of(app->board.items[0]), (Vec2{300, 200}));
  EXPECT_TRUE(app->board.items[1].kind.is<Kind::File>());
  // The cards' row is centred 40 below the pointer's 200.
  EXPECT_EQ(centre_of(app->board.items[1]).y, 240.0f);
  EXPECT_EQ(app->sources.pdfs_running, 1u);
  // The picture and the card were pasted together and are undone together.
  EXPECT_EQ(app->editing.undo.size(), 1u);
  EXPECT_EQ(app->editing.selection.size(), 2u);
}

TEST_F(Clip, CopyingWaitsAFrameAndShowsWhatItDid) {
  copy_selection_as_picture(*app);
  EXPECT_EQ(hint_text(*app), "Select something to copy");
  // With nothing selected no request is left behind, so the next frame has nothing to run.
  EXPECT_FALSE(app->editing.copy_requested);

  const Picture shown = testing::noise(12, 8, 3);
  write_file(app->store.path / "images" / "a.png", *encode_png(shown));
  const std::uint64_t picture = add(Kind::Image{});
  app->board.items.back().file = "a.png";
  // One quarter turn: the file's 12 × 8 becomes 8 × 12 in the copy.
  app->board.items.back().rotation = 1;
  app->editing.selection = {picture};
  copy_selection_as_picture(*app);
  EXPECT_EQ(hint_text(*app), "Copying…");
  // The request alone must not touch the clipboard, which leaves a frame in which "Copying…" can
  // be seen.
  EXPECT_TRUE(clipboard->pictures.empty());
  run_requested_copy(*app);
  ASSERT_EQ(clipboard->pictures.size(), 1u);
  EXPECT_EQ(clipboard->pictures[0],
            *load_item_picture(app->store.path / "images", app->board.items[0], Filter::Plain{}));
  EXPECT_EQ(clipboard->pictures[0].width, 8u);  // turned, at the file's resolution
  EXPECT_EQ(hint_text(*app), "Copied: paste it in any app");

  // The board's gray view applies to the copy too, so the second picture must equal one loaded
  // through the gray filter.
  app->study.board_values = BoardValues::Gray;
  copy_selection_as_picture(*app);
  run_requested_copy(*app);
  EXPECT_EQ(clipboard->pictures[1],
            *load_item_picture(app->store.path / "images", app->board.items[0], Filter::Gray{}));

  const std::uint64_t note = add(Kind::Note{"Umber", 0}, {200, 0});
  const std::uint64_t frame = add(Kind::Frame{"Refs"}, {0, 200});
  app->editing.selection = {picture, note, frame};
  copy_selection_as_picture(*app);
  run_requested_copy(*app);
  // The third copy so far: three selected items were drawn into a single picture.
  EXPECT_EQ(clipboard->pictures.size(), 3u);
  EXPECT_EQ(hint_text(*app), "Copied 3 items as one picture");

  app->editing.selection = {note};
  copy_selection_as_picture(*app);
  run_requested_copy(*app);
  EXPECT_EQ(hint_text(*app), "Copied: paste it in any app");
}

TEST_F(Clip, CopyFailuresLeaveTheClipboardAlone) {
  const std::uint64_t picture = add(Kind::Image{});
  app->board.items.back().file = "0123456789abcdef.png";  // no such file
  app->editing.selection = {picture};
  copy_selection_as_picture(*app);
  run_requested_copy(*app);
  // The rest of the message is the reason the file could not be read, which is left open here.
  EXPECT_TRUE(hint_text(*app).starts_with("Couldn't copy: 0123456789abcdef.png: ")) << hint_text(*app);

  // The picture file is still missing, yet the hint now names the program: the clipboard is
  // checked before the picture is made.
  clipboard->missing = "xclip is not installed (sudo apt install xclip)";
  copy_selection_as_picture(*app);
  run_requested_copy(*app);
  EXPECT_EQ(hint_text(*app), "Couldn't copy: xclip is not installed (sudo apt install xclip)");

  app->clipboard = std::make_shared<NoClipboard>();
  // A note needs no image file, so the clipboard is the one thing left that can fail.
  app->board.items[0].kind = Kind::Note{"n", 0};
  copy_selection_as_picture(*app);
  run_requested_copy(*app);
  EXPECT_EQ(hint_text(*app), "Couldn't copy: no clipboard");
  // Neither failure that involved the fake clipboard left anything in it.
  EXPECT_TRUE(clipboard->pictures.empty());
}

}  // namespace
}  // namespace qv
