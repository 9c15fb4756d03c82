/*
 * Tests the prompt that turns typed or pasted text into a link, file or folder card on the board.
 * Most cases set the prompt's state directly and call the add step; the panel tests type, press
 * keys and click through headless ImGui frames instead. Both go through the App's link prompt,
 * which exists only while the prompt is open, so its absence is how the tests see that it closed.
 * A refused text leaves the board untouched, shows a hint and puts the prompt back with the same
 * text.
 */
#include "app/sources/link_prompt.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

#include "app/canvas/camera.h"
#include "app/shell/app.h"
#include "support/imgui_frame.h"
#include "support/imgui_keys.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "ui/text_field.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr Rect kCanvas{{0, 0}, {1280, 800}};
constexpr const char* kBadAddress = "That doesn't look like a web address";

// A card's kind as one comparable text.
std::string card_of(const Kind& kind) {
  if (const auto* file = kind.get<Kind::File>()) return (file->folder ? "folder " : "file ") + file->path;
  if (const auto* link = kind.get<Kind::Link>()) return "link " + link->url + " [" + link->title + "]";
  return "other";
}

// Skips the panel: the prompt is opened, its text filled in and the add step called directly, with
// no frames drawn.
struct LinkPromptAdd : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;
  testing::TempDir files;

  void open_at(Vec2 screen_point, std::string text) {
    open_link_prompt(app, kCanvas.min, screen_point);
    app.editing.link_prompt->text = std::move(text);
    // With the focus request cleared here, a refused text can be seen to ask for the focus again.
    app.editing.link_prompt->focus = false;  // handed to the field by now
  }
  void add() { add_from_link_prompt(app, kCanvas.min, *app.editing.link_prompt); }
};

TEST_F(LinkPromptAdd, WhatTheTextBecomes) {
  testing::write_file(files / "ref sheet.png", "not a picture: any file makes a card");
  fs::create_directories(files / "Refs");
  const std::string file = (files / "ref sheet.png").string();
  const std::string folder = (files / "Refs").string();
  struct Case {
    std::string text;
    std::optional<std::string> card;  // none: the hint, the prompt open again
  };
  // The temporary folder may be reached through a symbolic link, so the expected paths are
  // resolved just as the cards hold them.
  const std::string file_card = "file " + fs::canonical(file).string();
  const std::string folder_card = "folder " + fs::canonical(folder).string();
  const Case cases[] = {
      {"  " + file + "\n", file_card},
      {"\"" + folder + "\"", folder_card},  // copied with quotes
      {"\"\"" + file + "\"", file_card},
      {"file://" + files.path().string() + "/ref%20sheet.png", file_card},  // as a file manager copies it
      {"a.org/x", "link https://a.org/x []"},
      {"HTTP://A.org", "link HTTP://A.org []"},
      {"word", std::nullopt},
      {"http://a b", std::nullopt},
      {".a.org", std::nullopt},
      {"a.org.", std::nullopt},
      {"a/b.org", std::nullopt},  // the only dot follows the first "/"
      {"\"" + folder + "/missing\"", std::nullopt},
      {"file://" + files.path().string() + "/missing.png", std::nullopt},
      {"\"\"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // All cases share one App, so what the last one left on the board and in the hint has to go
    // first.
    app.board.items.clear();
    app.canvas_state.hint.reset();
    // With the board offset by (10, 20) and zoom 2, the screen point (410, 220) is the board point
    // ((410 - 10) / 2, (220 - 20) / 2) = (200, 100).
    app.board.view = View{{10, 20}, 2.0f};
    open_at({410, 220}, c.text);
    // If the point were worked out only now, it would be (500, 220), so (200, 100) below proves
    // that it was fixed on opening.
    app.board.view = View{{-90, 0}, 1.0f};  // moved since the prompt opened
    add();
    if (c.card) {
      ASSERT_EQ(app.board.items.size(), 1u);
      const Item& card = app.board.items[0];
      EXPECT_EQ(card_of(card.kind), *c.card);
      // The card is centred on the point, not placed with its corner there.
      EXPECT_EQ(card.pos + card.size * 0.5f, (Vec2{200, 100}));  // where it was asked for, on the board
      EXPECT_FALSE(app.editing.link_prompt);
      EXPECT_FALSE(app.canvas_state.hint);
    } else {
      EXPECT_TRUE(app.board.items.empty());
      ASSERT_TRUE(app.canvas_state.hint);
      EXPECT_EQ(app.canvas_state.hint->text, kBadAddress);
      ASSERT_TRUE(app.editing.link_prompt);
      EXPECT_EQ(app.editing.link_prompt->text, c.text);
      EXPECT_EQ(app.editing.link_prompt->board_point, (Vec2{200, 100}));
      // The reopened prompt keeps both points of the first opening, although the view has moved in
      // between.
      EXPECT_EQ(app.editing.link_prompt->screen_point, (Vec2{410, 220}));
      EXPECT_TRUE(app.editing.link_prompt->focus);
    }
  }
}

TEST_F(LinkPromptAdd, EmptyTextClosesWithoutAHint) {
  for (const char* text : {"", "   ", "\t\n"}) {
    open_at({100, 100}, text);
    add();
    EXPECT_FALSE(app.editing.link_prompt);
    EXPECT_FALSE(app.canvas_state.hint);
    EXPECT_TRUE(app.board.items.empty());
    // Nothing was added, so there must be no undo step either.
    EXPECT_TRUE(app.editing.undo.empty());
  }
}

TEST_F(LinkPromptAdd, ARelativeNameIsNeverTakenForAFile) {
  // A folder "a.org/x" where the program happens to run is not what the user typed about.
  fs::create_directories(files / "a.org" / "x");
  const fs::path was = fs::current_path();
  // The working directory belongs to the whole process. It is put back before the first assertion,
  // since a failing ASSERT leaves the test at once.
  fs::current_path(files.path());
  open_at({100, 100}, "a.org/x");
  add();
  fs::current_path(was);
  ASSERT_EQ(app.board.items.size(), 1u);
  EXPECT_EQ(card_of(app.board.items[0].kind), "link https://a.org/x []");
}

TEST_F(LinkPromptAdd, ABoardSwitchLeavesThePromptOpenForTheNewBoard) {
  open_at({100, 100}, "a.org");
  // The prompt belongs to the App rather than to a board, so it outlives the switch and its card
  // goes to the board open when it is added.
  ASSERT_TRUE(app.switch_board(t.dir / "other"));
  ASSERT_TRUE(app.editing.link_prompt);
  add();
  EXPECT_EQ(app.store.path, t.dir / "other");
  EXPECT_EQ(app.board.items.size(), 1u);
}

TEST_F(LinkPromptAdd, AnotherOpeningStartsAfresh) {
  open_at({100, 100}, "half typed");
  // Opening again while a prompt is open replaces its text, point and focus request rather than
  // keeping the half-typed text.
  open_link_prompt(app, kCanvas.min, {300, 40});
  ASSERT_TRUE(app.editing.link_prompt);
  EXPECT_TRUE(app.editing.link_prompt->text.empty());
  EXPECT_EQ(app.editing.link_prompt->screen_point, (Vec2{300, 40}));
  EXPECT_TRUE(app.editing.link_prompt->focus);
}

// The second corner of the canvas is its far edge, not its size. A panel at (1270, 790) therefore
// moves to 1280 - 320 = 960 and 800 - 110 = 690, and the top limit is 30, not 0.
TEST(LinkPromptPlace, ThePanelStaysInsideTheCanvas) {
  const Rect canvas{{0, 30}, {1280, 800}};
  const Vec2 size{320, 110};
  EXPECT_EQ(kept_inside({400, 300}, size, canvas), (Vec2{400, 300}));
  EXPECT_EQ(kept_inside({1270, 790}, size, canvas), (Vec2{960, 690}));
  EXPECT_EQ(kept_inside({-20, 0}, size, canvas), (Vec2{0, 30}));
  EXPECT_EQ(kept_inside({5, 5}, {2000, 2000}, canvas), (Vec2{0, 30}));  // larger than the canvas: its corner
}

// The panel in frames of the toolkit, typed into as a user would.
struct LinkPromptPanel : LinkPromptAdd {
  testing::HeadlessImGui ui;

  void frame(const std::string& typed = "", std::initializer_list<int> slots = {}) {
    testing::typing_frame(ui, typed, slots, [&] { show_link_prompt(app, kCanvas); });
  }
  // The second frame comes without the key, so it is released again and a later press counts as a
  // new one.
  void press(int slot) {
    frame("", {slot});
    frame();
  }
  // Opens the prompt and runs the two frames in which its field takes the keys.
  void open_for_typing(Vec2 at) {
    open_link_prompt(app, kCanvas.min, at);
    frame();
    frame();
  }
  ImGuiWindow* panel() { return ImGui::FindWindowByName("quiverlen-link-prompt"); }
  ImGuiID field_id() { return panel()->GetID("##link-address"); }
  // Clicks the button with the label inside the panel, found by moving the pointer over it.
  void click(const char* label) {
    ImGuiWindow* window = panel();
    // A failing ASSERT leaves only this helper and not the test that called it, so the callers
    // check the effect of the click themselves.
    ASSERT_NE(window, nullptr);
    const ImGuiID id = window->GetID(label);
    ASSERT_TRUE(testing::click_item(*window, id, [&] { frame(); })) << label;
  }
};

TEST_F(LinkPromptPanel, OpensAtThePointAndTakesTheFocusOnce) {
  open_link_prompt(app, kCanvas.min, {500, 300});
  app.editing.link_prompt->text = "a.org";  // the cursor goes after it, nothing is selected
  frame();
  ASSERT_NE(panel(), nullptr);
  EXPECT_EQ(panel()->Pos.x, 500.0f);
  EXPECT_EQ(panel()->Pos.y, 300.0f);
  EXPECT_FALSE(app.editing.link_prompt->focus);  // asked once
  frame("/x");                                   // typed while the field takes the keys: kept
  EXPECT_TRUE(text_field_had_keys());
  EXPECT_EQ(ImGui::GetActiveID(), field_id());
  frame();
  EXPECT_EQ(app.editing.link_prompt->text, "a.org/x");
  EXPECT_TRUE(text_field_had_keys());
  press(testing::kEnterSlot);  // Enter counts as Add
  EXPECT_FALSE(app.editing.link_prompt);
  ASSERT_EQ(app.board.items.size(), 1u);
  EXPECT_EQ(card_of(app.board.items[0].kind), "link https://a.org/x []");
  frame();
  // One more frame without the panel is needed before the field stops counting as the holder of
  // the keys.
  EXPECT_FALSE(text_field_had_keys());  // the board has its keys back
}

TEST_F(LinkPromptPanel, EnterOnAWordKeepsThePromptWithTheFocus) {
  open_for_typing({200, 200});
  frame("word");
  press(testing::kEnterSlot);
  ASSERT_TRUE(app.editing.link_prompt);
  EXPECT_EQ(app.editing.link_prompt->text, "word");
  ASSERT_TRUE(app.canvas_state.hint);
  EXPECT_EQ(app.canvas_state.hint->text, kBadAddress);
  // Enter closed the prompt and the refusal opened it again; this frame lets the field take the
  // focus it asks for.
  frame();
  EXPECT_EQ(ImGui::GetActiveID(), field_id());  // the user corrects it at once
  frame(".org");
  // The new letters are added to the old text, so the refused word was not left selected for
  // overwriting.
  EXPECT_EQ(app.editing.link_prompt->text, "word.org");
}

TEST_F(LinkPromptPanel, EscapeAndCancelDropTheText) {
  open_for_typing({200, 200});
  frame("a.org");
  press(testing::kEscapeSlot);
  EXPECT_FALSE(app.editing.link_prompt);

  // The prompt is opened a second time because Escape has already closed the first, and Cancel
  // must have the same effect.
  open_for_typing({200, 200});
  frame("b.org");
  click("Cancel");
  EXPECT_FALSE(app.editing.link_prompt);
  EXPECT_TRUE(app.board.items.empty());
}

TEST_F(LinkPromptPanel, TheAddButtonAddsAndAPanelAtTheEdgeMovesIn) {
  // A panel more than 300 wide placed at 1270 would end beyond 1280, so it has to move left by at
  // least 290 to pass.
  open_link_prompt(app, kCanvas.min, {1270, 790});
  app.editing.link_prompt->text = "a.org";
  frame();
  frame();
  const ImGuiWindow* window = panel();
  EXPECT_LE(window->Pos.x + window->Size.x, 1280.0f);
  EXPECT_LE(window->Pos.y + window->Size.y, 800.0f);
  EXPECT_GT(window->Size.x, 300.0f);
  click("Add");
  EXPECT_FALSE(app.editing.link_prompt);
  EXPECT_EQ(app.board.items.size(), 1u);
}

}  // namespace
}  // namespace qv
