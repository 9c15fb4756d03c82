/*
 * Checks the drawing mode, the clearing of drawings and the drawing toolbar against a whole App.
 * The fixture fills the board with a mix of marked, drawn and plain items; the tests then act
 * through toggles, key presses or clicks and read back item ids, hint text, undo entries and the
 * dirty time. The toolbar tests reuse that board in headless ImGui frames. There a click takes
 * several frames, and the place to click comes from the window as an earlier frame laid it out.
 */
#include "app/canvas/drawing.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "app/editing/keys.h"
#include "app/shell/app.h"
#include "i18n/i18n.h"
#include "support/imgui_frame.h"
#include "support/items.h"
#include "support/test_app.h"
#include "ui/fonts.h"

namespace qv {
namespace {

using testing::hint_text;
using testing::make_item;

Mark red_pen() {
  return Mark{MarkShape::Pen, {{0.1f, 0.1f}}, 0};
}

struct Drawing : ::testing::Test {
  testing::TestApp t;
  // Both references point into t, so t has to stay declared above them: members are initialised in
  // the order they are declared.
  App& app = *t.app;
  CanvasState& state = app.canvas_state;

  // Ids 1 to 5 are a marked picture, a drawing, a note, a drawing and an unmarked picture. The
  // whole list is assigned, so a test may call this again to restore the board, but selection,
  // undo, hint and dirty time are left as they are.
  void SetUp() override {
    Item marked = make_item(1, Kind::Image{});
    marked.marks = {red_pen()};
    app.board.items = {marked, make_item(2, Kind::Drawing{red_pen()}), make_item(3, Kind::Note{"n", 0}),
                       make_item(4, Kind::Drawing{red_pen()}), make_item(5, Kind::Image{})};
  }
  std::vector<std::uint64_t> ids() const {
    std::vector<std::uint64_t> out;
    for (const Item& item : app.board.items)
      out.push_back(item.id);
    return out;
  }
};

TEST_F(Drawing, TheFirstMarkIsARedArrow) {
  EXPECT_FALSE(state.draw_mode);
  EXPECT_TRUE(state.show_drawings);
  EXPECT_EQ(state.draw_tool, MarkShape::Arrow);
  EXPECT_EQ(state.draw_color, 0);
}

TEST_F(Drawing, SwitchingOnEndsCropTheToolsAndShowsDrawings) {
  // Crop, tool and hidden drawings all start opposite to what the mode needs, so the toggle has to
  // change each of them.
  app.study.crop_mode = 1;
  app.study.tool = ToolMeasure{};
  state.show_drawings = false;
  toggle_drawing_mode(app);
  EXPECT_TRUE(state.draw_mode);
  EXPECT_FALSE(app.study.crop_mode);
  EXPECT_TRUE(std::holds_alternative<ToolNone>(app.study.tool));
  EXPECT_TRUE(state.show_drawings);
  EXPECT_EQ(hint_text(app), "Draw: drag anywhere \u00b7 Esc or D when done");
  // Hidden while drawing, then done: they stay hidden.
  state.show_drawings = false;
  toggle_drawing_mode(app);
  EXPECT_FALSE(state.draw_mode);
  EXPECT_FALSE(state.show_drawings);
  EXPECT_EQ(hint_text(app), "Drawing done");
}

TEST_F(Drawing, RemoveDrawingsInKeepsTheOrderOfTheRest) {
  // Ids 1 and 3 are named too, but they are a picture and a note, so only drawing 2 goes.
  remove_drawings_in(app.board.items, {1, 2, 3});
  EXPECT_EQ(ids(), (std::vector<std::uint64_t>{1, 3, 4, 5}));
}

TEST_F(Drawing, ClearTakesTheSelectionOrTheWholeBoard) {
  // The flag picture_marks says whether picture 1 keeps its marks. The flag cleared predicts the
  // undo entry, the hint and the dirty time together: a clear that finds nothing must leave no
  // trace in any of them.
  struct Case {
    const char* name;
    std::unordered_set<std::uint64_t> selection;
    std::vector<std::uint64_t> left;
    bool picture_marks;
    bool cleared;
  };
  const Case cases[] = {
      {"nothing selected: every drawing and mark", {}, {1, 3, 5}, false, true},
      {"only a note: nothing", {3}, {1, 2, 3, 4, 5}, true, false},
      {"an unmarked picture: nothing", {5}, {1, 2, 3, 4, 5}, true, false},
      {"a picture and a drawing", {1, 4}, {1, 2, 3, 5}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // SetUp restores only the items. Without these resets a case that clears nothing would still
    // see the undo entry, hint and dirty time of the case before.
    app.editing.undo.clear();
    app.canvas_state.hint.reset();
    app.dirty_since.reset();
    app.editing.selection = c.selection;
    clear_drawings(app);
    EXPECT_EQ(ids(), c.left);
    // Index 0 is picture 1 in every case, because clearing takes a picture's marks and leaves the
    // picture on the board.
    EXPECT_EQ(app.board.items[0].marks.empty(), !c.picture_marks);
    EXPECT_EQ(app.editing.undo.size(), c.cleared ? 1u : 0u);
    EXPECT_EQ(hint_text(app), c.cleared ? "Drawings cleared" : "");
    EXPECT_EQ(app.dirty_since.has_value(), c.cleared);
  }
  // One Ctrl+Z brings everything back.
  SetUp();
  // The last case left ids 1 and 4 selected, which would limit the clear to those two.
  app.editing.selection.clear();
  clear_drawings(app);
  KeyEvent undo;
  undo.key = keys::letter('z');
  undo.mods.ctrl = true;
  app.handle_key(undo, FrameInput{}, {{0, 0}, {800, 600}}, {});
  // The clear left ids 1, 3 and 5, so a count of five means both drawings came back.
  EXPECT_EQ(app.board.items.size(), 5u);
}

TEST_F(Drawing, ClearSaysWhatItClears) {
  EXPECT_EQ(clear_tooltip(app), "Remove every drawing on the board");
  // Item 1 is a picture, and selecting it is enough to switch the text from the whole board to the
  // selected images.
  app.editing.selection = {1};
  EXPECT_EQ(clear_tooltip(app), "Remove the drawings on the selected images");
}

TEST_F(Drawing, DAndEscapeSwitchTheMode) {
  KeyEvent d;
  d.key = keys::letter('d');
  const Rect canvas{{0, 0}, {800, 600}};
  app.handle_key(d, FrameInput{}, canvas, {});
  EXPECT_TRUE(state.draw_mode);
  KeyEvent escape;
  escape.key = keys::Escape;
  app.handle_key(escape, FrameInput{}, canvas, {});
  EXPECT_FALSE(state.draw_mode);
  EXPECT_EQ(hint_text(app), "Drawing done");
}

// Headless frames of the toolbar: the toolkit's checks hold, and its buttons answer clicks.
struct DrawToolbar : Drawing {
  testing::HeadlessImGui ui;

  // The default pointer of -1, -1 lies outside the canvas, so nothing is hovered. The mouse state
  // is written before the frame runs because ImGui reads it when a frame begins.
  void frame(Vec2 pointer = {-1, -1}, bool down = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(pointer.x, pointer.y);
    io.MouseDown[0] = down;
    ui.frame([&] { show_draw_toolbar(app, {{0, 0}, {1280, 800}}); });
  }
  // Hover, press and release each need a frame of their own: an ImGui button normally reports its
  // click when the mouse is released over the item it was pressed on.
  void click(Vec2 at) {
    frame(at);
    frame(at, true);
    frame(at);
  }
  // The toolbar's own rect, as the toolkit laid it out last frame.
  Rect toolbar() {
    // The lookup returns null until the window has been submitted once, so a frame in drawing mode
    // has to run before this is called.
    ImGuiWindow* window = ImGui::FindWindowByName("quiverlen-draw");
    return {{window->Pos.x, window->Pos.y}, {window->Pos.x + window->Size.x, window->Pos.y + window->Size.y}};
  }
};

TEST_F(DrawToolbar, ShowsInEveryLanguageOnlyInDrawingMode) {
  frame();
  // This has to come before the mode is switched on, since ImGui can still find a window by name
  // after it stops being shown.
  EXPECT_EQ(ImGui::FindWindowByName("quiverlen-draw"), nullptr);
  state.draw_mode = true;
  // The pass without the UI fonts goes first, as nothing in the loop unloads them again.
  for (const bool faces : {false, true}) {
    if (faces) load_ui_fonts(ImGui::GetIO());
    for (const std::uint8_t language : {ENGLISH, SPANISH, CATALAN}) {
      set_language(language);
      for (const bool shown : {false, true}) {
        state.show_drawings = shown;
        frame({640, 20});
        // A window that fits its content is sized from what the frame before measured, so a new
        // language or font needs a second frame to settle.
        frame({640, 20});
      }
    }
  }
  set_language(ENGLISH);
  const Rect bar = toolbar();
  // The canvas is 1280 wide, so a centred bar has its middle at 640.
  EXPECT_NEAR(bar.center().x, 640.0f, 1.0f);
  EXPECT_EQ(bar.min.y, 10.0f);
  EXPECT_EQ(app.canvas_state.top_panels.bottom[1], bar.max.y);
}

TEST_F(DrawToolbar, TheControlsChangeTheChoices) {
  state.draw_mode = true;
  frame();
  frame();
  const Rect bar = toolbar();
  const ImGuiStyle& style = ImGui::GetStyle();
  // Eight points below the window padding falls within the first row of controls.
  const float row = bar.min.y + style.WindowPadding.y + 8.0f;
  // "Pen" is the first label of the row.
  click({bar.min.x + style.WindowPadding.x + 4.0f, row});
  EXPECT_EQ(state.draw_tool, MarkShape::Pen);
  // Done is the last button; Clear with nothing selected clears the board.
  click({bar.max.x - style.WindowPadding.x - 6.0f, row});
  EXPECT_FALSE(state.draw_mode);
  EXPECT_EQ(hint_text(app), "Drawing done");
}

}  // namespace
}  // namespace qv
