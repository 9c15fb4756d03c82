/*
 * Checks palette extraction through the app, with the jobs running in the background. A test
 * stores pictures, puts them on the board, selects them and starts the extraction; the results
 * reach the board only when poll_results runs. Successful results become palette cards below their
 * pictures, while failures only show a hint.
 */
#include "app/study/palettes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "app/editing/adding.h"
#include "app/shell/app.h"
#include "codec/codec.h"
#include "filters/palette.h"
#include "storage/files.h"
#include "storage/store.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace qv {
namespace {

struct PaletteApp : ::testing::Test {
  testing::TestApp t;
  // Refers into t, so t has to be declared before it.
  App& app = *t.app;
  Rect canvas{{0, 0}, {1200, 800}};

  // The stored bytes and the size on the board are independent: a 30 × 30 file may be shown at 300
  // × 200.
  void add(std::uint64_t id, const std::string& bytes, Vec2 pos, Vec2 size) {
    Item item = new_item(id);
    item.file = *store_picture(app.store.path, bytes, "png");
    item.pos = pos;
    item.size = size;
    app.board.items.push_back(item);
  }
  // Waits until the jobs have sent `count` results, then takes them in one frame.
  void take_results(int count) {
    // A reference, so that the loop below sees the count go up.
    auto& repaints = t.host.repaint->requests;
    const int before = repaints;
    // Gives up after about 2000 × 2 ms = 4 seconds and polls anyway, so a job that never reports
    // ends in failed checks and not in a hang.
    for (int i = 0; i < 2000 && repaints - before < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    app.poll_results(canvas);
  }
  std::string hint() const { return testing::hint_text(app); }
};

TEST_F(PaletteApp, TwoPicturesGiveTwoSelectedCardsInOneStep) {
  const std::string flat = *encode_png(make_picture(30, 30, 40, 90, 160, 255));
  add(1, flat, {0, 0}, {300, 200});
  add(2, *encode_png(testing::gradient(64, 64)), {400, 0}, {120, 120});
  app.editing.selection = {1, 2};
  t.host.repaint->requests = 0;
  start_palette_extraction(app, 6);
  EXPECT_EQ(hint(), "Extracting colors\u2026");
  take_results(2);
  ASSERT_EQ(app.board.items.size(), 4u);
  EXPECT_EQ(app.editing.undo.size(), 1u);
  // The new cards replace the two pictures in the selection.
  EXPECT_EQ(app.editing.selection,
            (std::unordered_set<std::uint64_t>{app.board.items[2].id, app.board.items[3].id}));
  for (const Item& card : {app.board.items[2], app.board.items[3]}) {
    const auto* palette = card.kind.get<Kind::Palette>();
    ASSERT_TRUE(palette);
    // The jobs may finish in either order, so a card is matched to its picture by x and not by its
    // index.
    const Item& source = app.board.items[card.pos.x == 0 ? 0 : 1];
    // Swatches are square and share the picture's width on the board. The flat picture's only
    // swatch is 300, so its card starts at 200 + 0.15 × 300 = 245.
    const float swatch = source.size.x / static_cast<float>(palette->colors.size());
    EXPECT_EQ(card.size, (Vec2{source.size.x, swatch}));
    EXPECT_FLOAT_EQ(card.pos.y, source.pos.y + source.size.y + 0.15f * swatch);
  }
  // The flat picture gives one colour: its card is as high as it is wide.
  const Item& flat_card = app.board.items[2].pos.x == 0 ? app.board.items[2] : app.board.items[3];
  EXPECT_EQ(flat_card.kind.get<Kind::Palette>()->colors, (std::vector<Color>{{40, 90, 160}}));
  EXPECT_EQ(flat_card.size, (Vec2{300, 300}));
}

TEST_F(PaletteApp, AFailedJobLeavesTheBoardAsItWas) {
  add(1, testing::png_declaring(30000, 30000), {0, 0}, {100, 100});
  app.editing.selection = {1};
  t.host.repaint->requests = 0;
  start_palette_extraction(app, 10);
  take_results(1);
  EXPECT_EQ(app.board.items.size(), 1u);
  EXPECT_TRUE(app.editing.undo.empty());
  // rfind with position 0 tests for the prefix; the reason after it is left open.
  EXPECT_EQ(hint().rfind("Color extraction failed: ", 0), 0u) << hint();
}

TEST_F(PaletteApp, NothingToExtractFrom) {
  Item note = new_item(1);
  note.kind = Kind::Note{};
  app.board.items = {note};
  app.editing.selection = {1};
  // The hint is there at once, so there are no results to wait for.
  start_palette_extraction(app, 6);
  EXPECT_EQ(hint(), "Select images to extract colors from");
}

}  // namespace
}  // namespace qv
