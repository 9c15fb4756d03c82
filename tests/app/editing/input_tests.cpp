/*
 * Feeds whole input frames to the app through one entry point and reads the outcome from the
 * board, the hint, the undo list and the change mark. A dropped path ends as a picture, a card or
 * an arranged folder, while a board file goes to a worker, whose result has to be polled for
 * before the switch can be seen. Wheel frames show who gets the scroll: a panel, the magnifier or
 * the board's view. Cases within one test share the app, so the change mark and the help rectangle
 * are cleared between them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
#include <thread>

#include "app/canvas/camera.h"
#include "app/editing/keys.h"
#include "app/shell/app.h"
#include "codec/codec.h"
#include "support/env.h"
#include "support/fake_host.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

struct Input : ::testing::Test, testing::TestApp {
  const Rect canvas{{0, 0}, {1200, 800}};

  // The width grows with the seed while the height stays 4, so seeds 1, 2 and 9 give pictures 9,
  // 10 and 17 pixels wide that differ in shape as well as in content.
  void png(const fs::path& path, std::uint32_t seed) {
    write_file(path, *encode_png(testing::noise(8 + seed, 4, seed)));
  }
  // Takes the frame by value and stamps it with the fixture's clock, so a test can run one
  // FrameInput repeatedly and change a field in between.
  void run(FrameInput input, App::InputContext context = {}) {
    input.now = clock.time;
    app->handle_input(input, canvas, context);
  }
  FrameInput drop(std::vector<fs::path> paths) {
    FrameInput input;
    input.dropped_files = std::move(paths);
    return input;
  }
  std::size_t count_of(auto predicate) const {
    return static_cast<std::size_t>(
        std::count_if(app->board.items.begin(), app->board.items.end(), predicate));
  }
};

TEST_F(Input, DroppedFilesLandAtTheCanvasCentreWithoutAPointer) {
  png(dir / "in" / "a.png", 1);
  write_file(dir / "in" / "notes.txt", "text");
  run(drop({dir / "in" / "a.png", dir / "in" / "notes.txt"}));
  ASSERT_EQ(app->board.items.size(), 2u);
  const Item& picture = app->board.items[0];
  // The canvas runs from (0, 0) to (1200, 800) and the view is unmoved, so its middle is (600,
  // 400) on the board too.
  EXPECT_EQ(picture.pos + picture.size * 0.5f, (Vec2{600, 400}));
  EXPECT_TRUE(app->board.items[1].kind.is<Kind::File>());
  EXPECT_EQ(app->board.items[1].pos.y + app->board.items[1].size.y * 0.5f, 440.0f);  // 40 below
  EXPECT_EQ(app->editing.undo.size(), 1u);
  EXPECT_EQ(app->editing.selection.size(), 2u);
  EXPECT_TRUE(app->dirty_since);
  EXPECT_TRUE(fs::exists(dir / "board" / "images" / picture.file));
}

TEST_F(Input, FoldersAreWalkedAndArranged) {
  for (int i = 0; i < 3; ++i)
    png(dir / "refs" / ("p" + std::to_string(i) + ".png"), static_cast<unsigned>(i + 1));
  png(dir / "refs" / "sub" / "deeper.png", 9);
  write_file(dir / "refs" / "readme.txt", "text");
  // A pipe with a picture's name: opening one for reading blocks until something writes to it, so
  // the walk must judge by file type and not by the extension.
  ASSERT_EQ(::mkfifo((dir / "refs" / "pipe.png").c_str(), 0600), 0);
  fs::create_directories(dir / "empty");
  png(dir / "one" / "only.png", 5);
  run(drop({dir / "refs", dir / "empty", dir / "one"}));

  // Three from refs, one from its subfolder and one from the folder "one"; the text file and the
  // pipe add none.
  EXPECT_EQ(count_of([](const Item& item) { return item.kind.is<Kind::Image>(); }), 5u);
  const auto folder_cards = count_of([](const Item& item) {
    const auto* file = item.kind.get<Kind::File>();
    return file && file->folder;
  });
  EXPECT_EQ(folder_cards, 1u);  // the folder without pictures
  EXPECT_EQ(app->canvas_state.hint->text, "Added 1 pictures from “one”");
  // The four pictures of refs share one height after arranging.
  std::vector<float> heights;
  // The four pictures sit at indexes 1 to 4, behind one other item, so a change in the order of
  // adding breaks this loop even if arranging still works.
  for (std::size_t i = 1; i < 5; ++i)
    heights.push_back(app->board.items[i].size.y);
  EXPECT_EQ(std::count(heights.begin(), heights.end(), heights[0]), 4);
}

TEST_F(Input, BoardFilesOpenLastAndOnlyTheLaterOne) {
  const fs::path fixture = fs::path(QUIVERLEN_FIXTURES) / "Refs.quiverlen";
  fs::copy_file(fixture, dir / "Second.quiverlen");
  png(dir / "a.png", 1);
  write_file(dir / "First.quiverlen", "not even a zip");
  // The picture stands between the two board files, which shows that its place in the drop does
  // not decide which board receives it.
  run(drop({dir / "First.quiverlen", dir / "a.png", dir / "Second.quiverlen"}));
  // The file is unpacked on a worker; the switch comes with its result.
  app->check_updates = false;
  // The deadline turns a worker that never finishes into a failed expectation instead of a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (app->board_files.running > 0 && std::chrono::steady_clock::now() < deadline) {
    app->poll_results(canvas);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(app->store.path.filename(), "Second");
  // The picture went to the board that was open at the drop, saved by the switch.
  EXPECT_NE(testing::read_file(dir / "board" / "board.json").find(".png"), std::string::npos);
}

TEST_F(Input, WheelZoomsAboutThePointerOnlyOverTheBoard) {
  FrameInput wheel;
  wheel.pointer = {300, 200};
  wheel.pointer_inside = true;
  wheel.scroll = {0, 40};
  // The board point under the pointer before zooming; it has to be there again afterwards.
  const Vec2 under = screen_to_board(app->board.view, canvas.min, wheel.pointer);

  run(wheel, {.text_focus = false, .pointer_over_panel = true});
  EXPECT_EQ(app->board.view.zoom, 1.0f);
  EXPECT_FALSE(app->dirty_since);

  run(wheel);
  EXPECT_GT(app->board.view.zoom, 1.0f);
  const Vec2 after = screen_to_board(app->board.view, canvas.min, wheel.pointer);
  EXPECT_NEAR(after.x, under.x, 1e-3);
  EXPECT_NEAR(after.y, under.y, 1e-3);
  EXPECT_TRUE(app->dirty_since);

  // 50 is the top of the zoom range. A further step must leave the offset alone too, or the board
  // would slide while the zoom stands still.
  app->board.view = View{{10, 10}, 50.0f};
  run(wheel);
  EXPECT_EQ(app->board.view.zoom, 50.0f);
  EXPECT_EQ(app->board.view.offset, (Vec2{10, 10}));

  // The successful zoom above set the mark, so it is cleared here for the cases below, which
  // expect it to stay unset.
  app->dirty_since.reset();
  FrameInput still = wheel;
  still.scroll = {};
  run(still);
  EXPECT_FALSE(app->dirty_since);

  app->canvas_state.help_rect = Rect{{200, 100}, {400, 300}};  // over the help panel
  run(wheel);
  EXPECT_FALSE(app->dirty_since);
  app->canvas_state.help_rect.reset();

  FrameInput outside = wheel;
  outside.pointer_inside = false;
  run(outside);
  EXPECT_FALSE(app->dirty_since);
}

TEST_F(Input, HeldZZoomsTheMagnifierInstead) {
  FrameInput wheel;
  wheel.pointer = {300, 200};
  wheel.pointer_inside = true;
  // Far more scroll than the range needs, so one frame reaches the upper limit of 8 and its
  // negative the lower limit of 2.
  wheel.scroll = {0, 4000};
  wheel.held_keys = {keys::letter('z')};
  run(wheel);
  EXPECT_EQ(app->study.loupe_zoom, 8.0f);
  EXPECT_EQ(app->board.view.zoom, 1.0f);
  wheel.scroll = {0, -4000};
  run(wheel);
  EXPECT_EQ(app->study.loupe_zoom, 2.0f);
  wheel.mods.ctrl = true;  // Ctrl+Z is undo, not the magnifier
  run(wheel);
  EXPECT_LT(app->board.view.zoom, 1.0f);
}

}  // namespace
}  // namespace qv
