/*
 * Renders small boards of items into a picture and reads single pixels back to check size, drawing
 * order, text, watermarks and errors. The tests go through one fixture, whose temporary directory
 * is the place where the file names of items are looked up, so a picture file has to be written
 * there before the render that uses it. Pixel coordinates are mostly spelled as 32 plus an offset,
 * since the board's content starts 32 pixels in from the top left. The last two tests render the
 * same board with and without a worker pool and want equal pictures.
 */
#include "export/render.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/jobs.h"
#include "export/text.h"
#include "support/export_board.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using testing::item_at;
using testing::TempDir;

// The colour of pixels that no item covers, such as the margin. Comparing with it tells whether
// something was drawn at a place.
constexpr Color BG{30, 31, 34};

// Finds the pixel at four bytes each, row by row, and drops its alpha. The row is widened to
// size_t before the multiplication so that a large picture can't overflow 32 bits. Nothing checks
// the range: x and y must lie inside the picture.
Color at(const Picture& p, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* px = p.rgba.data() + (static_cast<std::size_t>(y) * p.width + x) * 4;
  return {px[0], px[1], px[2]};
}

// The default for render(): an empty text draws no mark, and the last field, false, leaves the
// perspective lines out.
Watermark no_watermark() {
  return Watermark{"", WatermarkPosition::BottomRight, 0.6f, false};
}

class Render : public ::testing::Test {
 protected:
  // Passes no RenderOptions, so the result comes from the default path. The pool tests call
  // render_items themselves to set the options.
  Result<Picture> render(const std::vector<Item>& items, const Watermark& watermark = no_watermark()) {
    return render_items(dir.path(), items, watermark);
  }
  // GoogleTest builds a new fixture for each test, so files written by one test are not found by
  // another.
  TempDir dir;
};

TEST_F(Render, FrameAndScale) {
  struct Case {
    std::vector<Item> items;
    std::uint32_t w, h;
  };
  Item captioned = item_at(1, Kind::Image{}, {0, 0}, {100, 50}, "p.png");
  captioned.caption = "one\ntwo\nthree";
  Item blank = captioned;
  blank.caption = " \n\t ";
  testing::write_file(dir / "p.png", *encode_png(testing::halves(20, 10)));
  // The size is the items' bounds plus 32 on each side: 100 × 50 gives 164 × 114. A side over 8192
  // scales the whole picture down: 20064 × 74 times 8192 / 20064 gives 8192 × 30.2, rounded to 30.
  // A caption of nothing but white space adds no height. An item with a NaN position is left out
  // of the bounds, so the last case is 10 + 64 = 74 both ways.
  const std::vector<Case> cases = {
      {{item_at(1, Kind::Note{}, {10, 20}, {100, 50})}, 164, 114},
      {{item_at(1, Kind::Note{}, {0, 0}, {20000, 10})}, 8192, 30},
      {{item_at(1, Kind::Note{}, {0, 0}, {500, 10})}, 564, 74},
      {{captioned}, 164, 181},  // 50 + 3 × 19.5 + 8 + 64 = 180.5
      {{blank}, 164, 114},
      {{item_at(1, Kind::Note{}, {NAN, 0}, {10, 10}), item_at(2, Kind::Note{}, {0, 0}, {10, 10})}, 74, 74},
  };
  for (const Case& c : cases) {
    const auto p = render(c.items);
    ASSERT_TRUE(p.ok()) << p.error().text;
    EXPECT_EQ(p->width, c.w);
    EXPECT_EQ(p->height, c.h);
    // Starts at the alpha byte of the first pixel and steps by four: the export has to be opaque
    // everywhere, margin included.
    for (std::size_t i = 3; i < p->rgba.size(); i += 4)
      ASSERT_EQ(p->rgba[i], 255);
  }
  // The note's position of (10, 20) has no effect on where it lands, since the bounds start at the
  // item itself. It fills columns 32 to 131 and rows 32 to 81, so (131, 81) is its last pixel and
  // (132, 82) is background again.
  const auto note = render({item_at(1, Kind::Note{"", 1}, {10, 20}, {100, 50})});
  EXPECT_EQ(at(*note, 32, 32), (Color{246, 178, 196}));
  EXPECT_EQ(at(*note, 31, 32), BG);
  EXPECT_EQ(at(*note, 131, 81), (Color{246, 178, 196}));
  EXPECT_EQ(at(*note, 132, 82), BG);
  // An empty board is an error and not a picture of bare margin.
  EXPECT_EQ(render({}).error().text, "nothing to export");
}

TEST_F(Render, FramesGoUnderAndPicturesFailTheWhole) {
  testing::write_file(dir / "p.png", *encode_png(make_picture(8, 8, 200, 10, 10, 255)));
  // The frame is listed after the image, yet the image's colour must show where both lie, so list
  // order alone doesn't decide what is on top.
  const std::vector<Item> items = {item_at(1, Kind::Image{}, {0, 0}, {40, 40}, "p.png"),
                                   item_at(2, Kind::Frame{"title"}, {-10, -10}, {60, 60})};
  const auto p = render(items);
  ASSERT_TRUE(p.ok());
  // The frame starts at -10 and sets the left and top bounds. The image therefore begins at 32 +
  // 10, and another 20 reaches the middle of its 40 pixels.
  EXPECT_EQ(at(*p, 32 + 10 + 20, 32 + 10 + 20), (Color{200, 10, 10}));
  EXPECT_EQ(at(*p, 32, 32), (Color{95, 95, 95}));  // the frame's border
  const auto missing = render({item_at(1, Kind::Image{}, {0, 0}, {40, 40}, "gone.png")});
  ASSERT_FALSE(missing.ok());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: the
  // message begins with the file's name, whatever reason follows.
  EXPECT_EQ(missing.error().text.rfind("gone.png: ", 0), 0u);
  // A card whose thumbnail is gone is drawn without one.
  const auto card =
      render({item_at(1, Kind::Link{"https://example.org", ""}, {0, 0}, {300, 76}, "gone.png")});
  ASSERT_TRUE(card.ok());
  EXPECT_EQ(at(*card, 32 + 12 + 2, 32 + 12 + 2), (Color{72, 196, 120}));  // the WEB badge
}

TEST_F(Render, PaletteSwatchesAndLabels) {
  struct Case {
    Vec2 size;
    std::uint32_t swatch;
    bool labelled;
  };
  // Three colours share the width: 300 / 3 gives swatches of 100 pixels, which carry labels, and
  // 150 / 3 gives 50, which are left bare.
  for (const Case& c : {Case{{300, 100}, 100, true}, Case{{150, 100}, 50, false}}) {
    const auto p =
        render({item_at(1, Kind::Palette{{{255, 255, 255}, {0, 0, 0}, {200, 40, 40}}}, {0, 0}, c.size)});
    ASSERT_TRUE(p.ok());
    // The last column of the first swatch and the first column of the second, with no gap or
    // blended column between them. Row 40 is near the top, away from the labels.
    EXPECT_EQ(at(*p, 32 + c.swatch - 1, 40), (Color{255, 255, 255}));
    EXPECT_EQ(at(*p, 32 + c.swatch, 40), (Color{0, 0, 0}));
    // Dark text on the white swatch and light text on the black one, near their bottom left.
    bool dark = false, light = false;
    for (std::uint32_t y = 32 + 50; y < 32 + 100; ++y)
      for (std::uint32_t x = 32; x < 32 + c.swatch; ++x) {
        // White drops below 200 only where dark text covers it, and the black swatch, read at the
        // same place one swatch further right, rises above 60 only where light text does.
        dark |= at(*p, x, y)[0] < 200;
        light |= at(*p, x + c.swatch, y)[0] > 60;
      }
    EXPECT_EQ(dark, c.labelled);
    EXPECT_EQ(light, c.labelled);
  }
  // Taller than wide: stacked.
  const auto stacked = render({item_at(1, Kind::Palette{{{1, 2, 3}, {4, 5, 6}}}, {0, 0}, {20, 100})});
  // Two colours share a height of 100, so row 49 is the last of the first swatch and row 50 the
  // first of the second.
  EXPECT_EQ(at(*stacked, 40, 32 + 49), (Color{1, 2, 3}));
  EXPECT_EQ(at(*stacked, 40, 32 + 50), (Color{4, 5, 6}));
}

// The board gives a note of five lines 5 × 18 + 24 points; every line shows in the picture,
// and a note with room to spare is drawn at the full size.
TEST_F(Render, EveryLineOfANoteAtTheBoardsHeightIsDrawn) {
  const auto note = [&](const char* text, float height) {
    return *render({item_at(1, Kind::Note{text, 0}, {0, 0}, {300, height})});
  };
  // If the fifth line were dropped for lack of room, both pictures would be the same.
  EXPECT_NE(note("one\ntwo\nthree\nfour\nfive", 114), note("one\ntwo\nthree\nfour", 114));
  const Font font = Font::embedded();
  // The factor s multiplies the box and the text size alike, so the fit must hold for an enlarged
  // export as well.
  for (const float s : {1.0f, 2.0f}) {
    const NoteText five = fit_note_text(font, "one\ntwo\nthree\nfour\nfive", 300 * s, 114 * s, s);
    EXPECT_EQ(five.lines.size(), 5u);
    // At the full size of 18 the lines stand 22.5 apart, so five would need 12 + 4 × 22.5 + 18 =
    // 120 points, more than the 108 above the bottom inset. The size has to shrink.
    EXPECT_LT(five.size, 18.0f * s);
    // Top inset, four steps down to the fifth line and that line's own height must end 6 points
    // above the note's lower edge.
    EXPECT_LE(12 * s + 4 * five.advance + layout_text(font, "five", five.size).height, (114 - 6) * s);
    const NoteText roomy = fit_note_text(font, "one\ntwo", 300 * s, 200 * s, s);
    EXPECT_EQ(roomy.size, 18.0f * s);
    EXPECT_EQ(roomy.advance, 22.5f * s);
  }
}

TEST_F(Render, TextsOfNotesSlotsAndWatermarks) {
  // Only whole lines that fit: the bottom inset stays body coloured.
  const auto note = render({item_at(
      1, Kind::Note{"word word word word word word word word word word word", 0}, {0, 0}, {100, 60})});
  // Looks at the lowest six rows of the 60-row note over its full width. A line cut off at the
  // edge would leave text colour there.
  for (std::uint32_t x = 32; x < 132; ++x)
    for (std::uint32_t y = 32 + 54; y < 32 + 60; ++y)
      ASSERT_EQ(at(*note, x, y), (Color{247, 226, 124})) << x << "," << y;
  const auto spaces = render({item_at(1, Kind::Placeholder{"   "}, {0, 0}, {200, 100})});
  const auto named = render({item_at(1, Kind::Placeholder{"Image to find"}, {0, 0}, {200, 100})});
  // A label of spaces counts as none and is replaced by the standard wording, so the two pictures
  // are equal.
  EXPECT_EQ(*spaces, *named);

  const std::vector<Item> board = {item_at(1, Kind::Note{}, {0, 0}, {400, 300})};
  const Picture plain = *render(board);
  EXPECT_EQ(*render(board, Watermark{"   ", WatermarkPosition::Center, 1.0f, false}), plain);
  const Picture faint = *render(board, Watermark{"mark", WatermarkPosition::Center, 0.0f, false});
  const Picture tenth = *render(board, Watermark{"mark", WatermarkPosition::Center, 0.1f, false});
  // Opacity 0 still leaves a visible mark, and 0.1 gives the same bytes, so low values are raised
  // to a floor of at least 0.1.
  EXPECT_NE(faint, plain);
  EXPECT_EQ(faint, tenth);
  // Tiled: the first row stands one text height above the top edge, so nothing of it shows
  // there; the second starts at the left edge.
  const Picture tiled = *render(board, Watermark{"MMMMMMMM", WatermarkPosition::Tiled, 1.0f, false});
  bool top = false, second = false;
  // Twelve columns stay inside the 32-pixel margin, where the note can't reach, so a colour other
  // than BG can come only from the watermark.
  for (std::uint32_t x = 0; x < 12; ++x) {
    for (std::uint32_t y = 0; y < 2; ++y)
      top |= at(tiled, x, y) != BG;
    for (std::uint32_t y = 34; y < 50; ++y)
      second |= at(tiled, x, y) != BG;
  }
  EXPECT_FALSE(top);
  EXPECT_TRUE(second);
}

TEST_F(Render, CardsByShape) {
  struct Case {
    Vec2 size;
    Color corner;
  };
  // The same link at two heights: the tall card and the flat one have different colours one pixel
  // inside their corner.
  for (const Case& c : {Case{{400, 300}, {20, 21, 24}}, Case{{400, 100}, {38, 40, 45}}}) {
    const auto p = render({item_at(1, Kind::Link{"https://youtu.be/dQw4w9WgXcQ", "t"}, {0, 0}, c.size)});
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(at(*p, 33, 33), c.corner) << c.size.y;
  }
}

TEST_F(Render, PerspectiveLinesOnlyWhenAsked) {
  testing::write_file(dir / "p.png", *encode_png(make_picture(8, 8, 128, 128, 128, 255)));
  Item item = item_at(1, Kind::Image{}, {0, 0}, {100, 100}, "p.png");
  // Given as fractions of the image: 0.5 of 100 pixels plus the margin of 32 is pixel 82, the one
  // read below.
  item.vanishing = {{0.5f, 0.5f}};
  const Picture without = *render({item});
  const Picture with = *render({item}, Watermark{"", WatermarkPosition::BottomRight, 0.6f, true});
  // The item has a vanishing point, but without the flag even that pixel keeps the image's gray.
  EXPECT_EQ(at(without, 82, 82), (Color{128, 128, 128}));
  // The horizon through the point, in its colour.
  EXPECT_EQ(at(with, 40, 82), (Color{90, 160, 255}));
}

TEST_F(Render, EveryKindOnThePoolEqualsOneThread) {
  const std::vector<Item> items = testing::every_kind_board(dir.path());
  WorkerPool pool(3);
  const Watermark tiled{"© Ana", WatermarkPosition::Tiled, 0.5f, true};
  const auto alone = render_items(dir.path(), items, tiled);
  const auto shared = render_items(dir.path(), items, tiled, RenderOptions{&pool, 4});
  ASSERT_TRUE(alone.ok()) << alone.error().text;
  ASSERT_TRUE(shared.ok()) << shared.error().text;
  // Compared inside EXPECT_TRUE, so a mismatch reports the failed comparison and doesn't print the
  // contents of two whole pictures.
  EXPECT_TRUE(*alone == *shared);
}

TEST_F(Render, WatermarkOnThePoolLiesOverItemsListedLastHigherUp) {
  // A column drawn top to bottom, then a note over most of it: the watermark's bands wait for
  // every item that can still reach their rows.
  std::vector<Item> items;
  // Six notes of 280 rows begin 300 apart, which leaves gaps of 20 and makes the board 1780 high.
  for (std::uint64_t i = 0; i < 6; ++i)
    items.push_back(item_at(i + 1, Kind::Note{"", 1}, {0, 300.0f * static_cast<float>(i)}, {2000, 280}));
  // Last in the list but back at the top: it covers rows 0 to 900 and with them the first three
  // notes. A watermark band up there that was drawn once the column had passed would be painted
  // over.
  items.push_back(item_at(7, Kind::Note{"", 3}, {0, 0}, {2000, 900}));
  WorkerPool pool(3);
  const Watermark tiled{"© Ana", WatermarkPosition::Tiled, 1.0f, false};
  const auto alone = render_items(dir.path(), items, tiled);
  const auto shared = render_items(dir.path(), items, tiled, RenderOptions{&pool, 8});
  ASSERT_TRUE(alone.ok()) << alone.error().text;
  ASSERT_TRUE(shared.ok()) << shared.error().text;
  EXPECT_TRUE(*alone == *shared);
}

}  // namespace
}  // namespace qv
