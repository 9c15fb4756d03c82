/*
 * Exercises PNG export end to end: launching it, taking its result, and showing the notice that
 * follows. A launch returns before the picture exists; the outcome arrives later on app.export_rx,
 * and the tests hand it to take_export_result, which ends the exporting state and sets either the
 * notice or a hint. ExportNotice reuses the same app and board but draws the notice in headless
 * ImGui frames and clicks on it, with a fake desktop recording the paths it was asked to open.
 */
#include "app/export/export.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <thread>

#include "app/shell/app.h"
#include "codec/codec.h"
#include "i18n/i18n.h"
#include "support/export_board.h"
#include "support/export_results.h"
#include "support/fake_desktop.h"
#include "support/imgui_frame.h"
#include "support/test_app.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr Rect kCanvas{{0, 0}, {1280, 800}};

using testing::item_at;

struct ExportLaunch : ::testing::Test {
  testing::TestApp t;
  // Bound to what t holds, so t has to stay declared before it.
  App& app = *t.app;
  // Shared with the app, so a test can set an error or read the recorded paths after handing it
  // over.
  std::shared_ptr<testing::FakeDesktop> desktop = std::make_shared<testing::FakeDesktop>();

  void SetUp() override {
    app.desktop = desktop;
    // Together the items span 440 × 176: the drawing ends at x = 400 + 40 and the file card at y =
    // 100 + 76. The export size checked below depends on these numbers.
    app.board.items = {
        item_at(1, Kind::Note{"n", 0}, {0, 0}, {100, 50}), item_at(2, Kind::Frame{"f"}, {200, 0}, {50, 50}),
        item_at(3, Kind::File{"/a/b.psd", false}, {0, 100}, {300, 76}),
        item_at(4, Kind::Drawing{Mark{MarkShape::Pen, {{0, 0}, {1, 1}}, 0}}, {400, 0}, {40, 40})};
  }

  ExportResult wait_for_result() { return testing::wait_for_export(app.export_rx); }
};

TEST_F(ExportLaunch, WithoutASelectionEveryItemIsExported) {
  app.export_state.export_open = true;
  launch_png_export(app);
  EXPECT_TRUE(app.export_state.exporting);
  EXPECT_FALSE(app.export_state.export_open);
  ASSERT_TRUE(app.canvas_state.hint);
  EXPECT_EQ(app.canvas_state.hint->text, "Exporting…");
  // Nothing starts while one runs.
  launch_png_export(app);
  // The exporting flag falls here, not when the worker finishes, so a launch made before this call
  // is still refused.
  take_export_result(app, wait_for_result());
  EXPECT_FALSE(app.export_state.exporting);
  ASSERT_TRUE(app.export_state.export_notice);
  EXPECT_EQ(app.export_state.export_notice->parent_path(), app.store.path / "exports");
  const auto picture = decode_picture(testing::read_file(*app.export_state.export_notice));
  ASSERT_TRUE(picture.ok());
  // The bounds of all four items plus 64 in each direction.
  EXPECT_EQ(picture->width, 440u + 64u);
  EXPECT_EQ(picture->height, 176u + 64u);
  // A second export wrongly started by the repeated launch would need time to finish; the pause
  // lets its result show up before the queue is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(app.export_rx.try_recv().has_value());
}

TEST_F(ExportLaunch, TheSelectionAloneIntoTheBoardsExportFolder) {
  app.editing.selection = {2};
  // Neither folder has been created here, so the export has to make the whole path itself.
  app.board.export_dir = t.dir / "elsewhere" / "new";
  launch_png_export(app);
  take_export_result(app, wait_for_result());
  ASSERT_TRUE(app.export_state.export_notice);
  EXPECT_EQ(app.export_state.export_notice->parent_path(), t.dir / "elsewhere" / "new");
  // Item 2 is 50 wide. Had the rest of the board been included, the width would be 504 instead of
  // 114.
  EXPECT_EQ(decode_picture(testing::read_file(*app.export_state.export_notice))->width, 50u + 64u);

  // A failure later keeps the notice and says why.
  const fs::path shown = *app.export_state.export_notice;
  // The sole item now refers to an image file that was never written, which makes the export fail.
  app.board.items = {item_at(9, Kind::Image{}, {0, 0}, {10, 10})};
  app.board.items[0].file = "gone.png";
  // Item 2 is no longer on the board; an empty selection makes the export cover the new item.
  app.editing.selection.clear();
  launch_png_export(app);
  take_export_result(app, wait_for_result());
  EXPECT_EQ(app.export_state.export_notice, shown);
  ASSERT_TRUE(app.canvas_state.hint);
  // Finding the text at position 0 is a prefix check, leaving the reason after the file name free
  // to differ.
  EXPECT_EQ(app.canvas_state.hint->text.rfind("Export failed: gone.png: ", 0), 0u);
}

struct ExportNotice : ExportLaunch {
  testing::HeadlessImGui ui;

  // By default the pointer lies outside the canvas, so nothing is hovered.
  void frame(Vec2 pointer = {-1, -1}, bool down = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(pointer.x, pointer.y);
    io.MouseDown[0] = down;
    ui.frame([&] { show_export_notice(app, kCanvas); });
  }
  // ImGui needs to see the pointer arrive, the button go down and the button come up in separate
  // frames to count a click.
  void click(Vec2 at) {
    frame(at);
    frame(at, true);
    frame(at);
  }
  // The notice's inner right edge and middle, from the last frame.
  ImRect area() {
    // ImGui knows no window of this name until a frame has drawn it, so call frame() first. The
    // empty rect lets the test go on to fail its checks instead of dereferencing null.
    ImGuiWindow* window = ImGui::FindWindowByName("quiverlen-export-notice");
    EXPECT_NE(window, nullptr);
    return window != nullptr ? window->Rect() : ImRect();
  }
};

TEST_F(ExportNotice, OpensTheFolderClosesAndSaysWhyItCouldNot) {
  app.export_state.export_notice = t.dir / "exports" / "quiverlen-2025-01-02-030405.png";
  frame();
  frame();  // an auto-sized area knows its size from the frame before
  const ImRect rect = area();
  // Anchored at the bottom centre, 44 points up.
  EXPECT_NEAR((rect.Min.x + rect.Max.x) / 2, 640.0f, 0.5f);  // ImGui places on whole points
  EXPECT_FLOAT_EQ(rect.Max.y, 800.0f - 44.0f);
  const float middle = (rect.Min.y + rect.Max.y) / 2;
  const ImGuiStyle& style = ImGui::GetStyle();
  const float close_width = ImGui::CalcTextSize("\u2715").x + 2 * style.FramePadding.x;
  // Measured leftwards from the right edge: 14 of padding, the close button, one item spacing,
  // then 8 into the folder button.
  const Vec2 open_folder{rect.Max.x - 14 - close_width - style.ItemSpacing.x - 8, middle};
  const Vec2 label{rect.Min.x + 14 + 8, middle};

  click(open_folder);
  click(label);
  ASSERT_EQ(desktop->paths.size(), 2u);
  EXPECT_EQ(desktop->paths[0], t.dir / "exports");
  EXPECT_EQ(desktop->paths[1], t.dir / "exports");
  EXPECT_TRUE(app.export_state.export_notice);

  desktop->open_error = "xdg-open not found (install xdg-utils)";
  click(open_folder);
  ASSERT_TRUE(app.canvas_state.hint);
  EXPECT_EQ(app.canvas_state.hint->text, "Couldn't open it: xdg-open not found (install xdg-utils)");
  EXPECT_TRUE(app.export_state.export_notice);

  click({rect.Max.x - 14 - close_width / 2, middle});
  EXPECT_FALSE(app.export_state.export_notice);
  frame();
  // Two openings that worked and the one that failed, which the fake records too; closing the
  // notice added none.
  EXPECT_EQ(desktop->paths.size(), 3u);
}

TEST_F(ExportNotice, ShowsInEveryLanguage) {
  app.export_state.export_notice = fs::path("quiverlen-2025-01-02-030405.png");
  for (const std::uint8_t language : {ENGLISH, SPANISH, CATALAN}) {
    set_language(language);
    // Horizontally centred and 16 points above the notice's bottom edge at 756.
    frame({640, 740});
  }
  // The language outlives this fixture, so it is put back for the tests that run after it.
  set_language(ENGLISH);
  // A path without a folder opens itself.
  open_export_folder(app, "plain.png");
  EXPECT_EQ(desktop->paths.back(), fs::path("plain.png"));
}

}  // namespace
}  // namespace qv
