#include "app/study/sorting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "app/editing/adding.h"
#include "app/shell/app.h"
#include "codec/codec.h"
#include "storage/files.h"
#include "storage/store.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace qv {
namespace {

struct SortApp : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;

  // A picture item whose file is on the board, at `x` in a row.
  std::uint64_t add(const Picture& picture, float x) {
    const auto png = encode_png(picture);
    EXPECT_TRUE(png);
    const auto name = store_picture(app.store.path, *png, "png");
    EXPECT_TRUE(name);
    Item item = new_item(app.board.items.size() + 1);
    item.file = *name;
    item.pos = {x, 0};
    item.size = {100, 100};
    app.board.items.push_back(item);
    return item.id;
  }
  // The ids in the order the arrange put them.
  std::vector<std::uint64_t> order() const {
    std::vector<const Item*> items;
    for (const Item& item : app.board.items)
      items.push_back(&item);
    std::stable_sort(items.begin(), items.end(), [](const Item* a, const Item* b) {
      return a->pos.y != b->pos.y ? a->pos.y < b->pos.y : a->pos.x < b->pos.x;
    });
    std::vector<std::uint64_t> ids;
    for (const Item* item : items)
      ids.push_back(item->id);
    return ids;
  }
  std::string hint() const { return testing::hint_text(app); }
  // The sort's decodes run off the UI thread: their keys, taken as the frame takes them.
  void finish_sort() {
    for (int i = 0; i < 2000 && app.study.sorting; ++i) {
      if (auto result = app.study.sort_rx.try_recv()) {
        take_sort_result(app, std::move(*result));
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

TEST_F(SortApp, LightToDarkWithTheUnsortableLast) {
  const auto dark = add(make_picture(40, 40, 20, 20, 20, 255), 0);
  const auto clear = add(make_picture(40, 40, 255, 255, 255, 0), 120);
  const auto light = add(make_picture(40, 40, 240, 240, 240, 255), 240);
  Item note = new_item(10);
  note.kind = Kind::Note{};
  note.pos = {-500, -500};
  note.size = {50, 50};
  app.board.items.insert(app.board.items.begin(), note);
  Item broken = new_item(11);
  broken.file = "0000000000000000.png";  // no such file
  broken.pos = {-400, -400};
  broken.size = {50, 50};
  app.board.items.push_back(broken);
  const auto mid = add(make_picture(40, 40, 128, 128, 128, 255), 360);
  sort_selection(app, false);
  finish_sort();
  // Valued pictures first, light to dark; then the rest in reading order of where they were.
  EXPECT_EQ(order(), (std::vector<std::uint64_t>{light, mid, dark, 10, 11, clear}));
  EXPECT_EQ(hint(), "Sorted from light to dark");
  EXPECT_EQ(app.editing.undo.size(), 1u);
}

TEST_F(SortApp, ByColourHuesFirstThenGraysLightToDark) {
  const auto gray = add(make_picture(40, 40, 90, 90, 90, 255), 0);
  const auto faint = add(make_picture(40, 40, 255, 227, 227, 255), 120);
  const auto blue = add(make_picture(40, 40, 20, 40, 230, 255), 240);
  const auto red = add(make_picture(40, 40, 230, 20, 20, 255), 360);
  // A picking copy wins over the file: this one reads as green.
  app.pictures.pixels[app.board.items[0].file] = make_picture(8, 8, 0, 200, 0, 255);
  sort_selection(app, true);
  finish_sort();
  EXPECT_EQ(order(), (std::vector<std::uint64_t>{red, gray, blue, faint}));
  EXPECT_EQ(hint(), "Sorted by color, grays last");
}

TEST_F(SortApp, FewerThanTwoPicturesSayWhy) {
  add(make_picture(4, 4, 1, 1, 1, 255), 0);
  const auto locked = add(make_picture(4, 4, 1, 1, 1, 255), 200);
  app.board.items[1].locked = true;
  app.editing.selection = {1, locked};
  sort_selection(app, false);
  EXPECT_EQ(hint(), "Select two or more pictures to sort");
  EXPECT_TRUE(app.editing.undo.empty());
}

// The frame never waits for the decodes: the arrange comes with their keys, on the pictures
// chosen when the sort began; a board closed meanwhile gets nothing.
TEST_F(SortApp, TheFrameGoesOnWhileThePicturesAreRead) {
  const auto dark = add(make_picture(40, 40, 10, 10, 10, 255), 0);
  const auto light = add(make_picture(40, 40, 240, 240, 240, 255), 120);
  const auto other = add(make_picture(40, 40, 128, 128, 128, 255), 900);
  app.editing.selection = {dark, light};
  sort_selection(app, false);
  ASSERT_TRUE(app.study.sorting);
  EXPECT_TRUE(app.editing.undo.empty());
  sort_selection(app, true);  // a second press while the first runs starts nothing
  app.editing.selection = {other};
  finish_sort();
  std::vector<std::uint64_t> sorted = order();
  std::erase(sorted, other);
  EXPECT_EQ(sorted, (std::vector<std::uint64_t>{light, dark}));
  EXPECT_EQ(app.board.items[2].pos, (Vec2{900, 0}));  // not chosen when the sort began
  EXPECT_EQ(hint(), "Sorted from light to dark");
  EXPECT_EQ(app.editing.undo.size(), 1u);
  EXPECT_EQ(app.editing.selection, (std::unordered_set<std::uint64_t>{other}));

  const std::vector<std::uint64_t> before = order();
  app.editing.selection = {dark, light};
  sort_selection(app, true);
  ++app.generation;  // another board opened before the keys came
  finish_sort();
  EXPECT_FALSE(app.study.sorting);
  EXPECT_EQ(order(), before);
  EXPECT_EQ(app.editing.undo.size(), 1u);
}

}  // namespace
}  // namespace qv
