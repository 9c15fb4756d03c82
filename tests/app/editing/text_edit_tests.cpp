#include "app/editing/text_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/canvas/canvas.h"
#include "app/editing/adding.h"
#include "app/editing/commands.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "support/app_frames.h"
#include "support/imgui_frame.h"
#include "support/items.h"
#include "support/test_app.h"
#include "ui/imgui_painter.h"

namespace qv {
namespace {

constexpr Rect kCanvas{{0, 0}, {1280, 800}};

Item make(std::uint64_t id, Kind kind, Vec2 pos = {0, 0}, Vec2 size = {300, 200}) {
  return testing::make_item(id, std::move(kind), pos, size);
}

std::string note_text(const App& app, std::uint64_t id) {
  return find_item(app.board.items, id)->kind.get<Kind::Note>()->text;
}

TEST(EditorLook, PlacesTheFieldByKind) {
  const Rect card{{100, 100}, {400, 300}};
  struct Case {
    const char* name;
    Kind kind;
    float zoom;
    float font;
    Rect rect;
    bool multiline;
  };
  const Case cases[] = {
      // A caption at zoom 0.1 keeps a 12-point font and is at least 160 points wide.
      {"caption", Kind::Image{}, 0.1f, 12.0f, {{100, 300.8f}, {400, 317.0f}}, false},
      {"note", Kind::Note{"x", 2}, 2.0f, 36.0f, {{124, 124}, {376, 276}}, true},
      {"frame", Kind::Frame{"t"}, 1.0f, 19.0f, {{110, 105.125f}, {390, 128.875f}}, false},
      // A slot's label stays 8 points inside its edges, whatever the zoom.
      {"slot", Kind::Placeholder{"s"}, 0.25f, 4.5f, {{108, 221.6f}, {392, 227.45f}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto look = editor_look(make(1, c.kind), card, c.zoom);
    ASSERT_TRUE(look);
    EXPECT_FLOAT_EQ(look->font_size, c.font);
    EXPECT_NEAR(look->rect.min.x, c.rect.min.x, 1e-3);
    EXPECT_NEAR(look->rect.min.y, c.rect.min.y, 1e-3);
    EXPECT_NEAR(look->rect.max.x, c.rect.max.x, 1e-3);
    EXPECT_NEAR(look->rect.max.y, c.rect.max.y, 1e-3);
    EXPECT_EQ(look->multiline, c.multiline);
  }
  EXPECT_FLOAT_EQ(editor_look(make(1, Kind::Image{}), Rect{{0, 0}, {20, 20}}, 0.1f)->rect.width(), 160.0f);
  EXPECT_EQ(editor_look(make(1, Kind::Note{"x", 7}), card, 1)->text_color, 0x12'22'34u);  // 7 mod 5
  for (Kind kind : {Kind{Kind::Palette{}}, Kind{Kind::Drawing{}}, Kind{Kind::File{}}, Kind{Kind::Link{}}})
    EXPECT_FALSE(editor_look(make(1, kind), card, 1));
}

struct TextEdit : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;

  Item& item(std::uint64_t id) {
    return *std::find_if(app.board.items.begin(), app.board.items.end(),
                         [&](const Item& i) { return i.id == id; });
  }
  // The field's frames: each text that differs from the one before is a changed frame.
  void type(std::uint64_t id, std::initializer_list<const char*> frames) {
    for (const char* text : frames) {
      if (*edited_text(item(id)) == text) continue;
      *edited_text(item(id)) = text;
      note_text_change(app);
    }
  }
};

TEST_F(TextEdit, EndsAsOneUndoStepAtMost) {
  struct Case {
    const char* name;
    bool fresh;
    std::initializer_list<const char*> frames;
    std::size_t items;
    std::size_t undo;
    std::size_t redo;
  };
  const Case cases[] = {
      {"a new note left blank goes and takes its step along", true, {"a", " \n "}, 1, 0, 0},
      {"a new note with text stays with its creator's step", true, {"hi"}, 2, 1, 0},
      {"a look changes nothing and keeps redo", false, {}, 2, 0, 1},
      {"typed and taken back is no change", false, {"oldx", "old"}, 2, 0, 0},
      {"a changed note is one step", false, {"o", "ol", "new"}, 2, 1, 0},
      {"an emptied note goes, its step stays", false, {"ol", ""}, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.board.items = {make(1, Kind::Image{}, {500, 0}), make(9, Kind::Note{c.fresh ? "" : "old", 0})};
    app.editing.undo.clear();
    app.editing.redo = {{}};
    app.editing.selection = {9};
    if (c.fresh) {
      push_undo(app);
      app.start_new_item_edit(9);
    } else {
      start_text_edit(app, 9);
    }
    type(9, c.frames);
    app.commit_text_edit();
    EXPECT_EQ(app.board.items.size(), c.items);
    EXPECT_EQ(app.editing.undo.size(), c.undo);
    EXPECT_EQ(app.editing.redo.size(), c.redo);
    EXPECT_EQ(app.editing.selection.contains(9), c.items == 2);
    EXPECT_FALSE(app.editing.text_edit);
  }
}

TEST_F(TextEdit, UndoBringsAnEmptiedNoteBackWithItsText) {
  app.board.items = {make(9, Kind::Note{"old", 0})};
  start_text_edit(app, 9);
  type(9, {"ol", "o", ""});
  app.commit_text_edit();
  ASSERT_TRUE(app.board.items.empty());
  ASSERT_TRUE(undo_edit(app));
  EXPECT_EQ(note_text(app, 9), "old");
}

TEST_F(TextEdit, TheEndTakesBackOnlyItsOwnSnapshot) {
  app.board.items = {make(9, Kind::Note{"old", 0}), make(2, Kind::Image{}, {400, 0})};
  start_text_edit(app, 9);
  type(9, {"oldx"});
  push_undo(app);  // someone else's step comes after the edit's
  type(9, {"old"});
  app.commit_text_edit();
  EXPECT_EQ(app.editing.undo.size(), 2u);

  // A new note's creator's step is withdrawn only while it is the newest.
  app.editing.undo.clear();
  app.editing.selection.clear();
  push_undo(app);
  app.board.items.push_back(make(10, Kind::Note{"", 0}));
  app.start_new_item_edit(10);
  push_undo(app);
  app.commit_text_edit();
  EXPECT_EQ(app.editing.undo.size(), 2u);
  EXPECT_FALSE(find_item(app.board.items, 10));
}

TEST_F(TextEdit, NewNotesAndSlotsEndTheEditUnderWayFirst) {
  // The first note is left blank: it goes with its own step, the second keeps its own.
  app.add_note(kCanvas.min, {100, 100});
  const std::uint64_t first = *app.editing.text_edit;
  app.add_note(kCanvas.min, {400, 100});
  EXPECT_FALSE(find_item(app.board.items, first));
  EXPECT_EQ(app.board.items.size(), 1u);
  EXPECT_EQ(app.editing.undo.size(), 1u);
  app.add_image_slot(kCanvas, {600, 300});
  EXPECT_EQ(app.board.items.size(), 1u);  // the second blank note went too
  EXPECT_EQ(app.editing.undo.size(), 1u);
  ASSERT_TRUE(app.editing.text_edit);
  EXPECT_TRUE(find_item(app.board.items, *app.editing.text_edit)->kind.is<Kind::Placeholder>());
}

TEST_F(TextEdit, KindsWithoutTextStartNothingButEndTheEditUnderWay) {
  app.board.items = {make(1, Kind::Palette{}), make(2, Kind::Drawing{}), make(9, Kind::Note{"old", 0})};
  start_text_edit(app, 9);
  for (const std::uint64_t id : {1u, 2u, 77u}) {
    start_text_edit(app, id);
    EXPECT_FALSE(app.editing.text_edit);
    EXPECT_FALSE(app.editing.editor_focus_request && app.editing.text_edit);
  }
  EXPECT_TRUE(app.editing.undo.empty());
}

TEST_F(TextEdit, ANewFrameKeepsItsTitleOnEscapeAndWhenErased) {
  for (const char* title : {"Untitled", ""}) {
    SCOPED_TRACE(title);
    app.board.items.clear();
    app.editing.undo.clear();
    const std::uint64_t id = frame_selection(app, kCanvas.min, {300, 300});
    EXPECT_EQ(app.editing.text_edit, id);
    type(id, {title});
    app.commit_text_edit();
    ASSERT_TRUE(find_item(app.board.items, id));
    EXPECT_EQ(find_item(app.board.items, id)->kind.get<Kind::Frame>()->title, title);
    EXPECT_EQ(app.editing.undo.size(), 1u);
  }
}

// The whole road through the frames: the field takes the focus, keeps what is typed right after
// N, and Escape ends the edit with the text.
TEST(TextEditFrames, ANoteTypedRightAfterNKeepsItsTextOnEscape) {
  testing::AppFrames f;
  FrameInput n = testing::key_press(keys::letter('n'));
  n.pointer = {300, 300};
  n.pointer_inside = true;
  f.frame("n", {}, n);
  ASSERT_TRUE(f.a.editing.text_edit);
  const std::uint64_t id = *f.a.editing.text_edit;
  f.frame("Cob");
  f.frame("alt");
  EXPECT_TRUE(f.a.editing.editor_rect);
  f.frame("", {testing::kEscapeSlot});
  EXPECT_FALSE(f.a.editing.text_edit);
  EXPECT_EQ(note_text(f.a, id), "Cobalt");
  EXPECT_EQ(f.a.editing.undo.size(), 1u);
  EXPECT_FALSE(f.a.editing.editor_rect);

  // A double-click to look at a caption, then a click away: nothing to undo or redo changes.
  f.a.board.items.push_back(make(5, Kind::Image{}, {-2000, -2000}));
  f.a.editing.redo = {{}};
  start_text_edit(f.a, 5);
  f.frame();
  f.frame();
  f.frame("", {testing::kEscapeSlot});
  EXPECT_FALSE(f.a.editing.text_edit);
  EXPECT_EQ(f.a.editing.undo.size(), 1u);
  EXPECT_EQ(f.a.editing.redo.size(), 1u);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A press that reaches the board ends the edit before its gesture, so the gesture's own step
// is never the one the edit takes back.
TEST(TextEditPointer, APressOnTheBoardEndsTheEditBeforeItsDrag) {
  testing::TestApp t;
  App& app = *t.app;
  app.board.items = {make(1, Kind::Image{}, {600, 400}, {100, 100})};
  app.add_note(kCanvas.min, {100, 100});
  ASSERT_TRUE(app.editing.text_edit);
  FrameInput press;
  press.pointer = {650, 450};
  press.pointer_inside = true;
  press.buttons_down[0] = true;
  press.buttons.push_back(ButtonEvent{0, true, 1, press.pointer});
  app.handle_pointer(press, kCanvas);
  EXPECT_FALSE(app.editing.text_edit);
  EXPECT_EQ(app.board.items.size(), 1u);  // the blank note went
  EXPECT_TRUE(app.editing.undo.empty());  // with its creator's step
  EXPECT_TRUE(std::holds_alternative<DragMove>(app.editing.drag));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// However the frames cut quick typing after N, the note ends with all of it: text in N's own
// frame, in the frame the field takes the keys, later, split, and in Escape's own frame.
TEST(TextEditFrames, QuickTypingAfterNIsKeptHoweverTheFramesFall) {
  struct Case {
    const char* name;
    std::string with_n;               // typed in N's frame, after N's own "n"
    std::vector<std::string> frames;  // the frames after it
    std::string with_escape;          // typed in Escape's frame, before it
  };
  const Case cases[] = {
      {"in the frame of N", "Cobalt", {}, ""},
      {"in the next frame", "", {"Cobalt"}, ""},
      {"two frames later", "", {"", "Cobalt"}, ""},
      {"four frames later", "", {"", "", "", "Cobalt"}, ""},
      {"split across frames", "C", {"ob", "", "al", "t"}, ""},
      {"with Escape in the frame after N", "", {}, "Cobalt"},
      {"with Escape later", "", {"Coba"}, "lt"},
      {"with Escape, field long active", "", {"", "", "", "", "Coba"}, "lt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::AppFrames f;
    FrameInput n = testing::key_press(keys::letter('n'));
    KeyEvent up = n.keys[0];
    up.down = false;
    up.text_at = 1;  // after N's own character
    n.keys.push_back(up);
    n.pointer = {300, 300};
    n.pointer_inside = true;
    f.frame("n" + c.with_n, {}, n);
    ASSERT_TRUE(f.a.editing.text_edit);
    const std::uint64_t id = *f.a.editing.text_edit;
    for (const std::string& typed : c.frames)
      f.frame(typed);
    // What is typed after Escape in its frame is nobody's.
    f.frame(c.with_escape + "xyz", {testing::kEscapeSlot}, {}, c.with_escape.size());
    f.frame();
    EXPECT_FALSE(f.a.editing.text_edit);
    ASSERT_TRUE(find_item(f.a.board.items, id));
    EXPECT_EQ(note_text(f.a, id), "Cobalt");
    EXPECT_EQ(f.a.editing.undo.size(), 1u);
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A new frame's title field opens with its "Untitled" selected: what is typed replaces it,
// however the frames fall after Ctrl+G; Escape with nothing typed keeps it.
TEST(TextEditFrames, ANewFramesTitleIsReplacedByWhatIsTyped) {
  struct Case {
    const char* name;
    std::string with_g;               // typed in Ctrl+G's frame, after it
    std::vector<std::string> frames;  // the frames after it
    std::string title;
  };
  const Case cases[] = {
      {"in the frame of Ctrl+G", "Warm references", {}, "Warm references"},
      {"in the next frame", "", {"Warm references"}, "Warm references"},
      {"three frames later", "", {"", "", "Warm references"}, "Warm references"},
      {"split across frames", "W", {"arm ", "", "refer", "ences"}, "Warm references"},
      {"nothing typed", "", {"", ""}, "Untitled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::AppFrames f;
    f.a.canvas_state.help_open = false;
    FrameInput g = testing::key_press(keys::letter('g'), true);
    KeyEvent up = g.keys[0];
    up.down = false;
    g.keys.push_back(up);  // Ctrl+G types nothing itself
    g.pointer = {300, 300};
    g.pointer_inside = true;
    f.frame(c.with_g, {}, g);
    ASSERT_TRUE(f.a.editing.text_edit);
    const std::uint64_t id = *f.a.editing.text_edit;
    for (const std::string& typed : c.frames)
      f.frame(typed);
    f.frame("", {testing::kEscapeSlot});
    f.frame();
    EXPECT_FALSE(f.a.editing.text_edit);
    ASSERT_TRUE(find_item(f.a.board.items, id));
    EXPECT_EQ(find_item(f.a.board.items, id)->kind.get<Kind::Frame>()->title, c.title);
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A field that opens on an item not wholly on screen: the camera glides just far enough to
// show the field, 16 points inside the window's edge; a field on screen leaves the camera be.
TEST(TextEditFrames, TheCameraGlidesToShowAFieldOpeningOffScreen) {
  struct Case {
    const char* name;
    std::optional<Item> edited;  // none: N with the pointer at `at`
    Vec2 at;
    bool animations;
    Vec2 shift;  // of the view
  };
  const Case cases[] = {
      // A new note is 260 × 47.4 at the pointer, its field 12 inside it.
      {"a new note at the right edge", std::nullopt, {1250, 400}, true, {1264 - 1498, 0}},
      {"a new note at the bottom edge", std::nullopt, {600, 790}, true, {0, 784 - 825.4f}},
      {"without animations", std::nullopt, {1250, 400}, false, {1264 - 1498, 0}},
      {"a new note on screen", std::nullopt, {300, 300}, true, {0, 0}},
      {"a note edited at the top-left corner",
       make(1, Kind::Note{"x", 0}, {-100, -20}, {200, 60}),
       {},
       true,
       {16 + 88, 16 + 8}},
      {"a note in the window's corner", make(1, Kind::Note{"x", 0}, {0, 0}, {200, 60}), {}, true, {0, 0}},
      // The caption field is 160 wide and 20.25 high, 8 below the picture.
      {"the caption of a picture at the bottom",
       make(1, Kind::Image{}, {500, 690}, {100, 100}),
       {},
       true,
       {0, 784 - (790 + 8 + 20.25f)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::AppFrames f;
    f.a.canvas_state.help_open = false;
    f.a.animations = c.animations;
    if (c.edited) {
      f.a.board.items.push_back(*c.edited);
      f.frame();
      start_text_edit(f.a, c.edited->id);
      f.frame();
    } else {
      FrameInput n = testing::key_press(keys::letter('n'));
      n.pointer = c.at;
      n.pointer_inside = true;
      f.frame("", {}, n);
    }
    ASSERT_TRUE(f.a.editing.text_edit);
    for (int i = 0; i < 30; ++i)  // the glide takes 0.28 s
      f.frame();
    EXPECT_FALSE(f.a.canvas_state.motion.glide);
    EXPECT_NEAR(f.a.board.view.offset.x, c.shift.x, 0.01f);
    EXPECT_NEAR(f.a.board.view.offset.y, c.shift.y, 0.01f);
    EXPECT_EQ(f.a.board.view.zoom, 1.0f);
    EXPECT_TRUE(f.a.editing.text_edit) << "the field stays open";
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

constexpr const char* kLongNote = "one two three four five six seven eight nine ten eleven twelve";

// The lines the board paints for a note's text, as the editor must show them.
std::vector<std::string> painted_lines(const std::string& text, float width) {
  ImGuiPainter painter(*ImGui::GetForegroundDrawList());
  const NoteLayout layout = measure_note(painter, text, width);
  std::vector<std::string> lines;
  for (const auto& [offset, length] : layout.lines)
    lines.push_back(text.substr(offset, length));
  return lines;
}

// Makes a note with N at (200, 200) and types the long line into its field: the note's id.
std::uint64_t type_long_note(testing::AppFrames& f) {
  FrameInput n = testing::key_press(keys::letter('n'));
  n.pointer = {200, 200};
  n.pointer_inside = true;
  f.frame("", {}, n);
  const std::uint64_t id = f.a.editing.text_edit.value_or(0);
  f.frame(kLongNote);
  return id;
}

// A new note's field with a long line typed into it: it shows as many rows as the painted note
// has lines, at the note's own size and inside the note.
TEST(NoteEditor, ShowsTheLinesThePaintedNoteHas) {
  for (const float zoom : {1.0f, 2.0f, 0.6f}) {
    SCOPED_TRACE(zoom);
    testing::AppFrames f;
    f.a.canvas_state.help_open = false;
    f.a.board.view.zoom = zoom;
    type_long_note(f);
    f.frame();
    ASSERT_TRUE(f.a.editing.editor_rect);
    const Item& note = f.a.board.items.back();
    const std::size_t lines = painted_lines(kLongNote, note.size.x).size();
    ASSERT_GT(lines, 2u);
    // Everything the editor draws lies in the note's text area, which holds all the lines.
    const Rect shown = item_screen_rect(note, f.a.board.view, {0, 0});
    const float inset = 12.0f * zoom;
    EXPECT_NEAR(shown.height() - 2.0f * inset, static_cast<float>(lines) * 18.0f * zoom, 0.01f);
    const ImGuiWindow* editor = ImGui::FindWindowByName("quiverlen-text-editor");
    ASSERT_NE(editor, nullptr);
    Rect drawn{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
      if (window->RootWindow != editor) continue;  // the editor and any child of it
      for (const ImDrawVert& v : window->DrawList->VtxBuffer)
        drawn = {{std::min(drawn.min.x, v.pos.x), std::min(drawn.min.y, v.pos.y)},
                 {std::max(drawn.max.x, v.pos.x), std::max(drawn.max.y, v.pos.y)}};
    }
    ASSERT_LT(drawn.min.x, drawn.max.x) << "the editor drew nothing";
    EXPECT_LE(drawn.max.x, shown.max.x - inset + 0.5f);
    EXPECT_LE(drawn.max.y, shown.max.y - inset + 0.5f);
    EXPECT_GT(drawn.max.y, shown.max.y - inset - 9.0f * zoom) << "down to the last line";
  }
}

// The arrow keys move through the wrapped lines: after typing the long line, the keys, then
// "X" typed, the X stands where the keys took the cursor among the painted lines.
TEST(NoteEditor, ArrowsAndHomeAndEndMoveThroughTheWrappedLines) {
  // Where the X lands among the lines painted before it was typed.
  enum class Lands { InsideLineAbove, StartOfLast, EndOfLineAbove, End, ReplacingLast, ReplacingFromAbove };
  struct Case {
    const char* name;
    std::vector<int> slots;  // one frame each
    bool shift;
    Lands lands;
  };
  using testing::kDownSlot, testing::kEndSlot, testing::kHomeSlot, testing::kLeftSlot, testing::kUpSlot;
  const Case cases[] = {
      {"up a wrapped line", {kUpSlot}, false, Lands::InsideLineAbove},
      {"home of the last line", {kHomeSlot}, false, Lands::StartOfLast},
      {"up, then end", {kUpSlot, kEndSlot}, false, Lands::EndOfLineAbove},
      {"up and down again", {kUpSlot, kDownSlot}, false, Lands::End},
      {"left, then up", {kLeftSlot, kUpSlot}, false, Lands::InsideLineAbove},
      {"shift+home selects the last line", {kHomeSlot}, true, Lands::ReplacingLast},
      {"shift+up selects up to the line above", {kUpSlot}, true, Lands::ReplacingFromAbove},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::AppFrames f;
    f.a.canvas_state.help_open = false;
    const std::uint64_t id = type_long_note(f);
    ImGuiPainter painter(*ImGui::GetForegroundDrawList());
    const NoteLayout before = measure_note(painter, kLongNote, find_item(f.a.board.items, id)->size.x);
    ASSERT_GT(before.lines.size(), 2u);
    const auto [last_start, last_length] = before.lines.back();
    const auto [above_start, above_length] = before.lines[before.lines.size() - 2];
    const std::size_t above_end = above_start + above_length;
    ImGui::GetIO().KeyShift = c.shift;
    for (int slot : c.slots) {
      f.frame("", {slot});
      f.frame();
    }
    ImGui::GetIO().KeyShift = false;
    f.frame("X");
    f.frame("", {testing::kEscapeSlot});
    f.frame();
    const std::string text = note_text(f.a, id);
    const std::string all = kLongNote;
    const std::size_t x = text.find('X');
    ASSERT_NE(x, std::string::npos) << text;
    switch (c.lands) {
      case Lands::InsideLineAbove:
        EXPECT_TRUE(x > above_start && x < above_end) << text;
        EXPECT_EQ(text.substr(0, x) + text.substr(x + 1), all);
        break;
      case Lands::StartOfLast:
        EXPECT_EQ(text, all.substr(0, last_start) + "X" + all.substr(last_start));
        break;
      case Lands::EndOfLineAbove:
        EXPECT_EQ(text, all.substr(0, above_end) + "X" + all.substr(above_end));
        break;
      case Lands::End:
        EXPECT_EQ(text, all + "X");
        break;
      case Lands::ReplacingLast:
        EXPECT_EQ(text, all.substr(0, last_start) + "X");
        break;
      case Lands::ReplacingFromAbove:
        EXPECT_TRUE(x > above_start && x < above_end) << text;
        EXPECT_EQ(text, all.substr(0, x) + "X");
        break;
    }
  }
}

// A click in the field puts the cursor there, on the wrapped line clicked; a double-click
// selects the word.
TEST(NoteEditor, AClickPlacesTheCursorOnTheLineClicked) {
  for (const bool twice : {false, true}) {
    SCOPED_TRACE(twice ? "double-click" : "click");
    testing::AppFrames f;
    f.a.canvas_state.help_open = false;
    const std::uint64_t id = type_long_note(f);
    f.frame();
    ImGuiPainter painter(*ImGui::GetForegroundDrawList());
    const NoteLayout layout = measure_note(painter, kLongNote, find_item(f.a.board.items, id)->size.x);
    ASSERT_GT(layout.lines.size(), 2u);
    const std::size_t second = layout.lines[1].first;
    // Just inside the second line's first letter, whose left half it is.
    ImGuiIO& io = ImGui::GetIO();
    const Vec2 text_origin = Vec2{200, 200} + Vec2{12, 12};
    io.MousePos = ImVec2(text_origin.x + 1.0f, text_origin.y + 18.0f + 9.0f);
    f.frame();
    for (int click = 0; click < (twice ? 2 : 1); ++click) {
      io.MouseDown[0] = true;
      f.frame();
      io.MouseDown[0] = false;
      f.frame();
    }
    f.frame("X");
    f.frame("", {testing::kEscapeSlot});
    f.frame();
    const std::string all = kLongNote;
    const std::size_t word_end = all.find(' ', second);
    if (twice)
      EXPECT_EQ(note_text(f.a, id), all.substr(0, second) + "X" + all.substr(word_end));
    else
      EXPECT_EQ(note_text(f.a, id), all.substr(0, second) + "X" + all.substr(second));
  }
}

}  // namespace
}  // namespace qv
