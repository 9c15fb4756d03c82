#include "app/canvas/overlays.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/canvas/camera.h"
#include "app/canvas/help_overlay.h"
#include "app/editing/keys.h"
#include "app/shell/app.h"
#include "app/study/organize.h"
#include "i18n/i18n.h"
#include "support/app_frames.h"
#include "support/imgui_frame.h"
#include "support/items.h"
#include "support/test_app.h"
#include "ui/fonts.h"
#include "ui/imgui_painter.h"

namespace qv {
namespace {

constexpr Rect kCanvas{{0, 0}, {1280, 800}};

TEST(ZoomControls, ThePercentageIsAWholeNumber) {
  struct Case {
    float zoom;
    const char* text;
  };
  for (const Case& c : {Case{1.0f, "100%"}, Case{0.02f, "2%"}, Case{50.0f, "5000%"}, Case{0.8f, "80%"},
                        Case{1.25f, "125%"}, Case{0.333f, "33%"}, Case{0.0266f, "3%"}}) {
    SCOPED_TRACE(c.zoom);
    EXPECT_EQ(zoom_percent_text(c.zoom), c.text);
  }
}

struct Overlays : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;

  void TearDown() override { set_language(ENGLISH); }
};

TEST_F(Overlays, ZoomRequestsKeepTheCanvasCentreAndTheLimits) {
  app.animations = false;
  struct Case {
    float zoom;
    float request;
    float expected;
  };
  for (const Case& c : {Case{1.0f, ZOOM_OUT_REQUEST, 0.8f}, Case{1.0f, ZOOM_IN_REQUEST, 1.25f},
                        Case{0.02f, ZOOM_OUT_REQUEST, 0.02f}, Case{45.0f, ZOOM_IN_REQUEST, 50.0f},
                        Case{7.5f, ZOOM_100_REQUEST, 1.0f}}) {
    SCOPED_TRACE(c.zoom);
    app.board.view = View{{-120, 35}, c.zoom};
    app.dirty_since.reset();
    const Vec2 centre = screen_to_board(app.board.view, kCanvas.min, kCanvas.center());
    apply_zoom_request(app, kCanvas, c.request);
    EXPECT_FLOAT_EQ(app.board.view.zoom, c.expected);
    const Vec2 after = screen_to_board(app.board.view, kCanvas.min, kCanvas.center());
    EXPECT_NEAR(after.x, centre.x, 1e-3);
    EXPECT_NEAR(after.y, centre.y, 1e-3);
    EXPECT_EQ(app.dirty_since, t.clock.time);
  }

  // Fit: an empty board comes back to the origin at 100 %.
  apply_zoom_request(app, kCanvas, ZOOM_FIT_REQUEST);
  EXPECT_EQ(app.board.view.offset, (Vec2{0, 0}));
  EXPECT_EQ(app.board.view.zoom, 1.0f);
}

TEST_F(Overlays, AZoomDuringAGlideGlidesOnFromWhereTheCameraIs) {
  app.board.view = View{{0, 0}, 1.0f};
  apply_zoom_request(app, kCanvas, ZOOM_IN_REQUEST);
  ASSERT_TRUE(app.canvas_state.motion.glide);
  EXPECT_EQ(app.canvas_state.motion.glide->to.zoom, 1.25f);
  EXPECT_EQ(app.board.view.zoom, 1.0f);  // the motion step moves it

  t.clock.time += 0.1;
  app.board.view = View{{-30, -20}, 1.1f};  // part of the way
  apply_zoom_request(app, kCanvas, ZOOM_IN_REQUEST);
  EXPECT_EQ(app.canvas_state.motion.glide->from.zoom, 1.1f);
  EXPECT_EQ(app.canvas_state.motion.glide->from.offset, (Vec2{-30, -20}));
  EXPECT_FLOAT_EQ(app.canvas_state.motion.glide->to.zoom, 1.375f);
  EXPECT_EQ(app.canvas_state.motion.glide->start, t.clock.time);
}

TEST(HelpButton, SitsInThePanelCornerWhileTheHelpIsOpen) {
  const Rect panel{{900, 2}, {1266, 748}};
  const HelpButtonFace open = help_button_face(true, panel, kCanvas);
  EXPECT_EQ(open.top_left, (Vec2{1232, 8}));
  EXPECT_EQ(open.label, "\u2715");
  EXPECT_EQ(open.tooltip, "Close the help (H)");
  for (const HelpButtonFace& closed :
       {help_button_face(false, std::nullopt, kCanvas), help_button_face(true, std::nullopt, kCanvas)}) {
    EXPECT_EQ(closed.top_left, (Vec2{1234, 12}));
    EXPECT_EQ(closed.label, "?");
    EXPECT_EQ(closed.tooltip, "Shortcuts and help (H)");
  }
  EXPECT_EQ(zoom_controls_origin(kCanvas), (Vec2{6, 768}));
}

// Frames of the toolkit without a window: its own checks catch unbalanced pushes and clashing
// ids, and the buttons answer a pointer as a user's would.
struct OverlayFrames : Overlays {
  testing::HeadlessImGui ui;

  void frame(Vec2 pointer = {-1, -1}, bool down = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(pointer.x, pointer.y);
    io.MouseDown[0] = down;
    ui.frame([&] {
      ImGuiPainter painter(*ImGui::GetBackgroundDrawList());
      paint_help_overlay(painter, app, kCanvas);
      show_overlays(app, FrameInput{}, kCanvas);
    });
  }
  void click(Vec2 at) {
    frame(at);
    frame(at, true);
    frame(at);
  }
};

TEST_F(OverlayFrames, ShowInEveryLanguageWithAndWithoutTheInterfaceFaces) {
  for (const bool faces : {false, true}) {
    if (faces) load_ui_fonts(ImGui::GetIO());
    for (const std::uint8_t language : {ENGLISH, SPANISH, CATALAN}) {
      set_language(language);
      for (const bool open : {false, true}) {
        app.canvas_state.help_open = open;
        app.board.view.zoom = open ? 0.02f : 50.0f;
        // Hovering each button shows its tooltip.
        for (const Vec2 at : {Vec2{1248, 22}, Vec2{20, 780}, Vec2{70, 780}, Vec2{108, 780}})
          frame(at);
        EXPECT_EQ(app.canvas_state.help_rect.has_value(), open);
        EXPECT_EQ(app.canvas_state.help_open, open);
      }
    }
  }
}

TEST_F(OverlayFrames, TheHelpButtonFlipsTheHelp) {
  app.canvas_state.help_open = false;
  frame();
  click({1234 + 14, 12 + 14});
  EXPECT_TRUE(app.canvas_state.help_open);
  frame();  // the button moves into the panel's corner
  ASSERT_TRUE(app.canvas_state.help_rect);
  click({app.canvas_state.help_rect->max.x - 34 + 14, app.canvas_state.help_rect->min.y + 6 + 14});
  EXPECT_FALSE(app.canvas_state.help_open);
}

TEST_F(OverlayFrames, TheZoomStripAsksForItsZooms) {
  app.animations = false;
  app.canvas_state.help_open = false;
  frame();
  // "−" at 6..34, the reading at 38..90, "+" at 94..122, fit at 126..154, all 24 high at 768.
  click({20, 780});
  EXPECT_FLOAT_EQ(app.board.view.zoom, 0.8f);
  click({108, 780});
  EXPECT_FLOAT_EQ(app.board.view.zoom, 1.0f);
  click({108, 780});
  EXPECT_FLOAT_EQ(app.board.view.zoom, 1.25f);
  click({64, 780});
  EXPECT_FLOAT_EQ(app.board.view.zoom, 1.0f);
  app.board.view = View{{300, 200}, 3.0f};
  click({140, 780});
  EXPECT_EQ(app.board.view.offset, (Vec2{0, 0}));  // fit of an empty board
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(TopPanels, EachStandsAtItsPlaceOrBelowTheOneAboveLastFrame) {
  TopPanels stack;
  struct Frame {
    float search_bottom;  // NaN: the bar is closed
    float tags_y;         // where the tags window stands
    float update_y;       // and the update dialog under it
  };
  const float closed = TopPanels::NOT_SHOWN;
  // The bar grows with its tag row; the window follows a frame later, never above its place.
  for (const Frame& f : {Frame{50, 60, 12}, Frame{90, 60, 208}, Frame{90, 98, 208}, Frame{closed, 60, 208}}) {
    top_panels_new_frame(stack);
    if (!std::isnan(f.search_bottom)) {
      EXPECT_EQ(top_panel_y(stack, TopPanel::Search, 10), 10);
      top_panel_shown(stack, TopPanel::Search, f.search_bottom);
    }
    EXPECT_EQ(top_panel_y(stack, TopPanel::Tags, 60), f.tags_y);
    top_panel_shown(stack, TopPanel::Tags, 200);
    EXPECT_EQ(top_panel_y(stack, TopPanel::Update, 12), f.update_y);
  }
}

// The hint line, the export notice, the align bar and the read-only notice, all at once, from
// the bottom up: none covers another (a click meant for the board hit "Center" under the
// export notice; the read-only notice lay over both).
struct BottomPanelFrames : ::testing::Test, testing::AppFrames {};

TEST_F(BottomPanelFrames, StackFromTheBottomUpWithoutCovering) {
  a.board.items = {testing::picture_card(1), testing::picture_card(2, {300, 0})};
  a.board.next_id = 3;
  a.editing.selection = {1, 2};
  a.export_state.export_notice = dir / "exports" / "quiverlen-2025-01-02-030405.png";
  a.store.open_elsewhere = true;
  const auto rect_of = [](const char* name) {
    const ImGuiWindow* window = ImGui::FindWindowByName(name);
    EXPECT_NE(window, nullptr) << name;
    return window != nullptr ? window->Rect() : ImRect();
  };
  for (const bool hint : {false, true}) {
    if (hint) a.show_hint("Added 10 pictures");
    for (int i = 0; i < 4; ++i)
      frame();
    const ImRect notice = rect_of("quiverlen-export-notice");
    const ImRect bar = rect_of("quiverlen-align");
    EXPECT_LE(bar.Max.y, notice.Min.y - 8.0f + 0.5f) << hint;
    EXPECT_LE(rect_of("quiverlen-read-only").Max.y, bar.Min.y - 8.0f + 0.5f) << hint;
    const float hint_top = a.canvas_state.bottom_panels.top[0];
    EXPECT_EQ(std::isnan(hint_top), !hint);
    if (hint) {
      EXPECT_LE(notice.Max.y, hint_top - 8.0f + 0.5f);
    }
  }
  // With the others gone the bar is back at its own place.
  a.export_state.export_notice.reset();
  a.canvas_state.hint.reset();
  for (int i = 0; i < 3; ++i)
    frame();
  EXPECT_FLOAT_EQ(rect_of("quiverlen-align").Min.y, align_bar_origin(kCanvas).y);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The pointer's shape as the frame hands it to the window: the board's own where it chooses
// one, else the toolkit's.
struct Cursors : ::testing::Test, testing::AppFrames {
  Cursor at(Vec2 pointer, std::vector<std::int32_t> held = {}) {
    ImGui::GetIO().MousePos = ImVec2(pointer.x, pointer.y);
    FrameInput input;
    input.pointer = pointer;
    input.pointer_inside = true;
    input.held_keys = std::move(held);
    frame("", {}, input);
    return host.cursor;
  }
};

TEST_F(Cursors, CrosshairHandAndNoneWhereTheyBelong) {
  a.canvas_state.help_open = false;
  EXPECT_EQ(at({600, 400}), Cursor::Arrow);
  a.canvas_state.draw_mode = true;
  EXPECT_EQ(at({600, 400}), Cursor::Crosshair);
  // Over a panel (the zoom strip) the toolkit decides.
  at({20, 780});
  EXPECT_EQ(at({20, 780}), Cursor::Arrow);
  a.canvas_state.draw_mode = false;
  a.study.tool = ToolMeasure{};
  EXPECT_EQ(at({600, 400}), Cursor::Crosshair);
  a.study.tool = ToolNone{};
  // Under the loupe, none; and the next frame is asked for at once.
  const int before = host.repaint->requests;
  EXPECT_EQ(at({600, 400}, {keys::letter('z')}), Cursor::Hidden);
  EXPECT_GT(host.repaint->requests, before);
  // Over the minimap, the hand.
  a.board.items = {testing::make_item(1, Kind::Note{"far", 0}, {5000, 5000})};
  at({600, 400});
  const auto g = minimap_geometry(a.board.items, a.board.view, {1280, 800}, std::nullopt);
  ASSERT_TRUE(g);
  const Vec2 middle = minimap_origin({{0, 0}, {1280, 800}}, g->size) + g->size * 0.5f;
  at(middle);
  EXPECT_EQ(at(middle), Cursor::Grab);
}

}  // namespace
}  // namespace qv
