/*
 * Opens the picture adjustment window on a selection, applies values to the board and checks the
 * undo steps and the cached textures that result. The first tests call the functions directly; the
 * later ones run whole frames with keys and a simulated mouse. Values live in the window's working
 * copy until they are applied to the pictures, which happens when a slider is let go or the window
 * is closed with Escape.
 */
#include "app/editing/adjust.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "app/editing/adding.h"
#include "app/shell/app.h"
#include "support/app_frames.h"
#include "support/items.h"
#include "support/pictures.h"

namespace qv {
namespace {

Item picture(std::uint64_t id, Adjust adjust = {}) {
  Item item = testing::make_item(id, Kind::Image{});
  // The file name follows from the id, so texture keys such as p1.png#adj40,0,0 can be written out
  // by hand.
  item.file = "p" + std::to_string(id) + ".png";
  item.adjust = adjust;
  return item;
}

struct AdjustWindowTest : ::testing::Test {
  testing::TestApp t;
  // Refers into the test app, so it must be declared after it.
  App& app = *t.app;
};

TEST_F(AdjustWindowTest, OpensOnTheSelectedPicturesWithTheFirstOnesValues) {
  Item note = new_item(9);
  note.kind = Kind::Note{"n", 0};
  // Picture 3 stands before picture 1 on the board, so that board order and id order give
  // different results.
  app.board.items = {note, picture(3, {10, 0, 0}), picture(1, {-5, 5, 0})};
  app.editing.selection = {9};
  open_adjust_window(app);
  EXPECT_FALSE(app.editing.adjust_window);
  ASSERT_TRUE(app.canvas_state.hint);
  EXPECT_EQ(app.canvas_state.hint->text, "Select a picture to adjust");

  app.editing.selection = {1, 3, 9};
  open_adjust_window(app);
  ASSERT_TRUE(app.editing.adjust_window);
  // The list follows the board and leaves the note out; the sliders start from picture 3, the
  // first in it.
  EXPECT_EQ(app.editing.adjust_window->items, (std::vector<std::uint64_t>{3, 1}));
  EXPECT_EQ(app.editing.adjust_window->working.brightness, 10);
}

TEST_F(AdjustWindowTest, OneOpeningIsOneUndoStepAndStaleVariantsGoAfterTheFrame) {
  app.board.items = {picture(1), picture(2)};
  app.editing.selection = {1, 2};
  open_adjust_window(app);
  auto& uploader = t.host.uploader;
  const Picture pixels = testing::noise(4, 4, 1);
  // One old variant of picture 1, the variant of it on screen, an unadjusted picture, and a
  // variant of a picture that is not being adjusted. Just the first may go.
  for (const char* key : {"p1.png#adj40,0,0", "p1.png#adj20,0,0", "p2.png", "p3.png#adj1,0,0"})
    app.pictures.textures.set(key, upload_texture(uploader, pixels, false, key));
  app.pictures.last_shown_keys[1] = "p1.png#adj20,0,0";  // on screen now

  apply_adjust(app, {40, 0, 0});
  // A second value in the same opening changes the pictures again but adds no step, so one undo
  // goes back to 0 and not to 40.
  apply_adjust(app, {60, 0, 0});
  EXPECT_EQ(app.editing.undo.size(), 1u);
  EXPECT_EQ(app.board.items[1].adjust.brightness, 60);
  EXPECT_EQ(app.pictures.textures.find("p1.png#adj40,0,0"), nullptr);
  EXPECT_NE(app.pictures.textures.find("p1.png#adj20,0,0"), nullptr);
  EXPECT_NE(app.pictures.textures.find("p2.png"), nullptr);
  EXPECT_NE(app.pictures.textures.find("p3.png#adj1,0,0"), nullptr);
  // The frame under way may still draw the evicted one: it is released when the next begins.
  EXPECT_EQ(uploader->live.size(), 4u);
  app.pictures.textures.release_dropped();
  EXPECT_EQ(uploader->live.size(), 3u);

  ASSERT_TRUE(undo_edit(app));
  EXPECT_EQ(app.board.items[0].adjust.brightness, 0);
  EXPECT_EQ(app.board.items[1].adjust.brightness, 0);
}

TEST(AdjustWindowFrames, EscapeAppliesWhatTheSlidersShowAndCloses) {
  testing::AppFrames f;
  App& a = f.a;
  a.board.items = {picture(1)};
  a.editing.selection = {1};
  const FrameInput key_a = testing::key_press(keys::letter('a'));
  f.frame("", {}, key_a);
  ASSERT_TRUE(a.editing.adjust_window);
  f.frame();
  f.frame("", {testing::kEscapeSlot});
  EXPECT_FALSE(a.editing.adjust_window);
  EXPECT_TRUE(a.editing.undo.empty());  // nothing changed, nothing to undo

  f.frame("", {}, key_a);
  // Written straight into the working copy, which has not reached the picture yet; closing must
  // apply it.
  a.editing.adjust_window->working = {0, 25, 0};  // a slider held at 25
  f.frame("", {testing::kEscapeSlot});
  EXPECT_FALSE(a.editing.adjust_window);
  EXPECT_EQ(a.board.items[0].adjust.contrast, 25);
  EXPECT_EQ(a.editing.undo.size(), 1u);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The slider follows a held pointer and gives its value to the pictures when let go.
TEST(AdjustWindowFrames, ADragOnASliderAppliesOnceAtTheRelease) {
  testing::AppFrames f;
  App& a = f.a;
  a.board.items = {picture(1)};
  a.editing.selection = {1};
  open_adjust_window(a);
  f.frame();
  // The window has to be drawn before it can be found by name and its position and size used.
  f.frame();
  // ImGui takes a window's identity from the part starting at ###, so the lookup does not depend
  // on the visible title.
  ImGuiWindow* window = ImGui::FindWindowByName("###quiverlen-adjust");
  ASSERT_NE(window, nullptr);
  ImGuiIO& io = ImGui::GetIO();
  // Brightness is the first slider: its middle is 0.
  const ImVec2 at(window->Pos.x + window->Size.x - 110.0f, window->Pos.y + 45.0f);
  io.MousePos = at;
  // The pointer rests on the slider for one frame before the button goes down, so that the press
  // lands on something already hovered.
  f.frame();
  io.MouseDown[0] = true;
  f.frame();
  // One frame for each position, because ImGui reads the mouse once per frame; moving right of the
  // middle makes the value positive.
  for (float dx : {10.0f, 20.0f, 40.0f}) {
    io.MousePos = ImVec2(at.x + dx, at.y);
    f.frame();
  }
  EXPECT_GT(a.editing.adjust_window->working.brightness, 0);
  EXPECT_EQ(a.board.items[0].adjust.brightness, 0);  // not while held
  io.MouseDown[0] = false;
  f.frame();
  EXPECT_GT(a.board.items[0].adjust.brightness, 0);
  EXPECT_EQ(a.editing.undo.size(), 1u);
}

}  // namespace
}  // namespace qv
