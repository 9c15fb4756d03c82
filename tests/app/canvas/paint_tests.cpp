/*
 * Drives an App through paint_canvas or paint_items and checks what reaches a RecordingPainter:
 * which records, in what order, at which rects and colours. The Paint fixture holds the App with a
 * clock, host and texture store that tests control. A test sets board, study or motion state,
 * paints, then reads the records, the returned CanvasFrame and the state that painting itself
 * changes, such as hints, note heights and shown rects. The fixture's paint helpers clear the
 * records first, so what is read belongs to the latest paint. The last test sends a full canvas
 * through real ImGui.
 */
#include "app/canvas/paint.h"
#include "app/shell/app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/canvas/marks.h"
#include "i18n/i18n.h"
#include "storage/geometry.h"
#include "support/env.h"
#include "support/fake_host.h"
#include "support/fake_textures.h"
#include "support/imgui_frame.h"
#include "support/items.h"
#include "support/temp_dir.h"
#include "ui/fonts.h"
#include "ui/imgui_painter.h"
#include "ui/recording_painter.h"

namespace qv {
namespace {

using namespace paint_record;
using testing::FakeClock;
using testing::FakeHost;
using testing::FakeTextures;
using testing::TempDir;

// It starts at (0, 0), so in tests that leave the view alone board positions and screen positions
// are the same numbers.
constexpr Rect kCanvas{{0, 0}, {800, 600}};

// The id also decides the texture name: picture 1 asks for "p1.png", which is how tests give it a
// texture or an error.
Item picture(std::uint64_t id, Vec2 pos, Vec2 size = {100, 80}) {
  return testing::picture_card(id, pos, size);
}

Item of_kind(std::uint64_t id, Kind kind, Vec2 pos, Vec2 size = {100, 80}) {
  return testing::make_item(id, std::move(kind), pos, size);
}

// Members are destroyed in reverse order, so app goes before the host and clock it was built with,
// and the folder goes last. For the same reason env must stay below dir, whose path it takes.
struct Paint : ::testing::Test {
  TempDir dir;
  testing::UserFoldersAt env{dir.path()};
  FakeHost host;
  FakeClock clock;
  std::unique_ptr<App> app;
  FakeTextures textures;
  RecordingPainter painter;
  std::optional<Vec2> pointer;
  bool (*matcher)(const Item&, std::string_view) = nullptr;

  Paint() {
    // Opens a board in a fresh temporary folder, so each test starts from its own store. gtest's
    // ASSERT macros cannot be used in a constructor, hence the EXPECT; the App then takes the
    // opened store over by move.
    auto store = open_board_folder(dir / "board");
    EXPECT_TRUE(store.ok());
    app = std::make_unique<App>(std::move(*store), host, clock);
  }

  // Built anew for each paint, so a pointer or matcher that a test sets between two paints is seen
  // by the next one.
  CanvasInputs inputs() { return {textures, pointer, matcher}; }
  void paint(const Rect& canvas = kCanvas) {
    painter.clear();
    paint_canvas(*app, painter, canvas, inputs());
  }
  // Paints the cards without background, grid, status line, hint or decorations, so counts of
  // fills and texts cover the cards alone. Tags and badges are not drawn here but returned in the
  // CanvasFrame. The clock's time is passed in, which lets motion be checked at an exact moment.
  CanvasFrame paint_items_only(const Rect& canvas = kCanvas) {
    painter.clear();
    return paint_items(*app, painter, canvas, inputs(), clock.time);
  }
  void add(Item item) { app->board.items.push_back(std::move(item)); }
  std::vector<Mesh> meshes() const { return painter.all<Mesh>(); }
  bool drew_text(std::string_view text) const {
    const auto texts = painter.texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // Compares premultiplied colours exactly, so a faded box has to be looked up by its faded value:
  // (50, 50, 50) at half opacity is (25, 25, 25, 128).
  std::vector<FillRect> fills_with(PremulColor color) const {
    std::vector<FillRect> found;
    for (const FillRect& f : painter.all<FillRect>())
      if (f.color == color) found.push_back(f);
    return found;
  }
};

// --- the frame

TEST_F(Paint, BackgroundAndGridAreDrawnFirstAtTheWindowOpacity) {
  app->board.window.opacity = 0.5f;
  paint({{0, 0}, {640, 320}});
  // The clip to the canvas has to be the first record and its pop the last, so that nothing is
  // painted outside the canvas and the caller's clip is back afterwards. Half opacity gives 255 ×
  // 0.5 = 127.5, rounded to 128.
  ASSERT_GE(painter.records.size(), 2u);
  ASSERT_TRUE(std::holds_alternative<PushClip>(painter.records[0]));
  EXPECT_EQ(std::get<PushClip>(painter.records[0]).rect, (Rect{{0, 0}, {640, 320}}));
  const auto* background = std::get_if<FillRect>(&painter.records[1]);
  ASSERT_TRUE(background);
  EXPECT_EQ(background->rect, (Rect{{0, 0}, {640, 320}}));
  EXPECT_EQ(background->color, (PremulColor{15, 16, 17, 128}));
  const auto dots = painter.all<FillCircle>();
  // A dot at x 640 or y 320 would sit on the far edge and is not drawn, which leaves 640 / 64 = 10
  // columns and 320 / 64 = 5 rows.
  EXPECT_EQ(dots.size(), 10u * 5u);  // columns 0, 64, … 576; rows 0, 64, … 256
  EXPECT_EQ(dots.front().center, (Vec2{0, 0}));
  EXPECT_EQ(dots.front().radius, 1.2f);
  EXPECT_EQ(dots.front().color, (PremulColor{24, 25, 27, 128}));
  EXPECT_TRUE(std::holds_alternative<PopClip>(painter.records.back()));
}

TEST_F(Paint, TheGridIsAnchoredAtTheBoardOrigin) {
  // One step of 64 back from the origin's dot would be at (46, 6), outside a canvas that starts at
  // (100, 50), so the dot on the origin itself is the first one.
  app->board.view = View{{10, 20}, 1.0f};
  paint({{100, 50}, {400, 300}});
  const auto dots = painter.all<FillCircle>();
  ASSERT_FALSE(dots.empty());
  // Origin on screen (110, 70): the first dots are where the grid through it enters the canvas.
  EXPECT_EQ(dots.front().center, (Vec2{110, 70}));
  for (const FillCircle& dot : dots) {
    EXPECT_LT(dot.center.x, 400.0f);
    EXPECT_LT(dot.center.y, 300.0f);
  }
}

TEST(DotGrid, StepGrowsByFoursUntilItIsAtLeast24) {
  // The step starts at 64 × zoom and is multiplied by 4 while it is below 24. At 0.3 it is 19.2,
  // then 76.8; at 0.02 it goes 1.28, 5.12, 20.48, 81.92. Exactly 24, at 0.375, is kept. Zoom 0
  // gives the same step as 0.02, since zero would never grow by multiplying, and NaN counts as
  // zoom 1.
  const std::pair<float, float> cases[] = {
      {1.0f, 64.0f},
      {0.3f, 76.8f},
      {0.02f, 81.92f},
      {0.375f, 24.0f},
      {50.0f, 3200.0f},
      {0.0f, 81.92f},
      {std::numeric_limits<float>::quiet_NaN(), 64.0f},
  };
  for (const auto& [zoom, step] : cases)
    EXPECT_FLOAT_EQ(dot_step(zoom), step) << zoom;
}

TEST(DotGrid, FirstDotIsTheNonNegativeRemainder) {
  struct Case {
    float origin, low, step, first;
  };
  // The result is low plus the remainder of origin − low by step. For origin 100 that is 100 − 64
  // = 36; for −10 the remainder is 54, not −10. With 164 and 100 the difference is exactly one
  // step, so the first dot falls on low itself.
  const Case cases[] = {
      {100, 0, 64, 36}, {-10, 0, 64, 54},  // left of the canvas: the remainder is taken non-negative
      {0, 0, 64, 0},    {164, 100, 64, 100}, {1.0e9f, 0, 64, 0},  // 1e9 is a multiple of 64
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(first_dot(c.origin, c.low, c.step), c.first) << c.origin;
  // Floats of this size are 8 apart, so no exact position is expected, only a dot within one step
  // of the low edge.
  const float far = first_dot(-123456789.0f, 20.0f, 76.8f);
  EXPECT_GE(far, 20.0f);
  EXPECT_LT(far, 20.0f + 76.8f);
}

TEST_F(Paint, EmptyBoardTextShowsOnlyForAReadableEmptyBoard) {
  const std::string text = "Drop images or files here, paste with Ctrl+V, or press N for a note";
  paint();
  EXPECT_TRUE(drew_text(text));
  EXPECT_TRUE(drew_text("0 items"));

  // A board that could not be read has no items to show either, so the item count alone does not
  // decide: with load_error set, the invitation to drop files stays away.
  app->store.load_error = "board.json: unexpected end";
  paint();
  EXPECT_FALSE(drew_text(text));

  app->store.load_error.reset();
  add(picture(1, {0, 0}));
  paint();
  EXPECT_FALSE(drew_text(text));
}

TEST_F(Paint, StatusLineIsMonospaceAtTheBottomLeft) {
  paint();
  const auto texts = painter.all<Text>();
  const auto status =
      std::find_if(texts.begin(), texts.end(), [](const Text& t) { return t.text == "0 items"; });
  ASSERT_NE(status, texts.end());
  EXPECT_EQ(status->font, FontFamily::Monospace);
  EXPECT_EQ(status->size, 12.0f);
  EXPECT_EQ(status->color, PremulColor::opaque(140, 140, 140));
  // Its bottom-left corner at (left + 172, bottom − 8); the stand-in lines are 12 high.
  EXPECT_EQ(status->top_left, (Vec2{172, 600 - 8 - 12}));
}

TEST_F(Paint, StatusLineTexts) {
  // The line joins the item count, the opacity when it is below 1, at most one mode, and the
  // selection count when something is selected. Each "wins over" case sets two modes that are
  // neighbours in rank; together they fix the order: on top, draw mode, colour-blind check, board
  // values, crop. The setters capture nothing, so they convert to plain function pointers.
  struct Case {
    const char* name;
    void (*set)(App&);
    std::string expected;
  };
  const Case cases[] = {
      {"items only", [](App&) {}, "3 items"},
      {"opacity", [](App& a) { a.board.window.opacity = 0.85f; }, "3 items  \u00b7  opacity 85%"},
      {"on top wins over the draw mode",
       [](App& a) {
         a.board.window.always_on_top = true;
         a.canvas_state.draw_mode = true;
       },
       "3 items  \u00b7  on top"},
      {"draw mode wins over the colour-blind check",
       [](App& a) {
         a.canvas_state.draw_mode = true;
         a.study.color_blind = ColorBlind::Protanopia;
       },
       "3 items  \u00b7  DRAW: drag anywhere, Esc when done"},
      {"colour-blind check", [](App& a) { a.study.color_blind = ColorBlind::Tritanopia; },
       "3 items  \u00b7  Color-blind check: tritanopia (no blue, rare) (Alt+B)"},
      {"colour-blind check wins over values",
       [](App& a) {
         a.study.color_blind = ColorBlind::Deuteranopia;
         a.study.board_values = BoardValues::Gray;
       },
       "3 items  \u00b7  Color-blind check: deuteranopia (no green, the most common) (Alt+B)"},
      {"gray values", [](App& a) { a.study.board_values = BoardValues::Gray; },
       "3 items  \u00b7  VALUES: whole board in grayscale (Shift+B)"},
      {"three tones wins over crop",
       [](App& a) {
         a.study.board_values = BoardValues::Tones3;
         a.study.crop_mode = 1;
       },
       "3 items  \u00b7  VALUES: whole board in 3 tones (Shift+B)"},
      {"crop", [](App& a) { a.study.crop_mode = 1; },
       "3 items  \u00b7  CROP: drag over the image, Enter when done"},
      {"selection",
       [](App& a) {
         a.editing.selection = {1, 2};
       },
       "3 items  \u00b7  2 selected"},
      {"everything",
       [](App& a) {
         a.board.window.opacity = 0.5f;
         a.study.crop_mode = 1;
         a.editing.selection = {3};
       },
       "3 items  \u00b7  opacity 50%  \u00b7  CROP: drag over the image, Enter when done  \u00b7  1 "
       "selected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One App serves all the cases, so each field that a setter touches is put back before the
    // next one runs. A new case that sets another field needs its reset here too.
    app->board.items = {picture(1, {0, 0}), picture(2, {0, 0}), picture(3, {0, 0})};
    app->board.window = {};
    app->canvas_state.draw_mode = false;
    app->study.color_blind.reset();
    app->study.board_values = BoardValues::InColor;
    app->study.crop_mode.reset();
    app->editing.selection.clear();
    c.set(*app);
    EXPECT_EQ(status_line_text(*app), c.expected);
  }
}

TEST_F(Paint, StatusLineIsTranslatedButTheAltBStaysAsItIs) {
  // The language is shared by the whole process, so it is set back to English before the
  // comparison and later tests see English texts whatever the outcome. The board is empty while
  // one id is selected: the second count comes from the selection itself, not from items found.
  set_language(SPANISH);
  app->study.color_blind = ColorBlind::Protanopia;
  app->editing.selection = {1};
  const std::string line = status_line_text(*app);
  set_language(ENGLISH);
  EXPECT_EQ(line,
            "0 elementos  \u00b7  Prueba de daltonismo: protanop\u00eda (sin rojo) (Alt+B)  \u00b7  1 "
            "seleccionado(s)");
}

TEST_F(Paint, HintShowsForThreeSecondsAndAsksForTheFrameThatRemovesIt) {
  app->show_hint("Crop done");
  clock.time += 2.9;
  paint();
  EXPECT_TRUE(drew_text("Crop done"));
  // Of the hint's 3 s only 0.1 s is left, so a frame asked for in 0.25 s falls after its end and
  // can remove the hint without any input from the user.
  EXPECT_EQ(host.repaint->last_delay.load(), 0.25);
  const auto texts = painter.all<Text>();
  const auto hint =
      std::find_if(texts.begin(), texts.end(), [](const Text& t) { return t.text == "Crop done"; });
  ASSERT_NE(hint, texts.end());
  EXPECT_EQ(hint->size, 15.0f);
  EXPECT_EQ(hint->color, WHITE);
  // Centre-bottom at (centre x, bottom − 24): 9 code points of 7.5, 15 high.
  EXPECT_EQ(hint->top_left, (Vec2{400 - 9 * 7.5f / 2, 600 - 24 - 15}));

  // Counted from the hint's own start, so that its age is 3.0, which is already too old. The
  // unchanged request count shows that painting asks for no more frames once the hint is gone;
  // otherwise an idle canvas would keep repainting.
  clock.time = app->canvas_state.hint->at + 3.0;
  const int requests = host.repaint->requests;
  paint();
  EXPECT_FALSE(drew_text("Crop done"));
  EXPECT_FALSE(app->canvas_state.hint);
  EXPECT_EQ(host.repaint->requests, requests);
}

TEST_F(Paint, RunningPdfImportsKeepTheirLineAfterTheHintHasGone) {
  app->sources.pdfs_running = 2;
  app->show_hint("Opening the PDF…");
  // Past the 3 s a hint normally lasts, so only the running imports keep it. A newer hint replaces
  // the line even while an import is still running, and once pdfs_running is 0 the ordinary age
  // limit applies again.
  clock.time += 3.5;
  paint();
  EXPECT_TRUE(drew_text("Opening the PDF…"));
  app->show_hint("Added 3 pages from a.pdf");  // the first one ends
  app->sources.pdfs_running = 1;
  paint();
  EXPECT_TRUE(drew_text("Added 3 pages from a.pdf"));
  EXPECT_FALSE(drew_text("Opening the PDF…"));
  app->sources.pdfs_running = 0;
  clock.time += 3.5;
  paint();
  EXPECT_FALSE(drew_text("Opening the PDF…"));
  EXPECT_FALSE(drew_text("Added 3 pages from a.pdf"));
}

TEST_F(Paint, ExportingStaysInTheHintWhileTheExportRuns) {
  app->export_state.exporting = true;
  app->show_hint("Exporting…");
  clock.time += 30.0;
  paint();
  EXPECT_TRUE(drew_text("Exporting…"));
  // Nothing else has to clear the hint when the export ends: it is 30 s old, so the first paint
  // without exporting finds it expired and removes it.
  app->export_state.exporting = false;
  paint();
  EXPECT_FALSE(app->canvas_state.hint);
}

TEST_F(Paint, PaintOrderPutsFramesFirstAndPinnedItemsLast) {
  Item pinned_frame = of_kind(4, Kind::Frame{}, {0, 0});
  // A pinned rect is given as x, y, width and height in screen points, so this one ends at (400,
  // 380). A crop is a Rect4 as well, but holds left, top, right and bottom.
  pinned_frame.pinned = Rect4{300, 300, 100, 80};
  Item pinned_picture = picture(5, {0, 0});
  pinned_picture.pinned = Rect4{400, 300, 100, 80};
  app->board.items = {picture(1, {0, 0}), of_kind(2, Kind::Frame{}, {100, 0}), picture(3, {200, 0}),
                      pinned_frame, pinned_picture};
  // Each picture gets its own id as texture number, so a mesh in the records tells which item was
  // painted.
  for (const Item& item : app->board.items)
    if (item.kind.is<Kind::Image>()) textures.set_ready(item.file, item.id);
  paint();
  // Pictures draw a mesh with their texture; the frame stand-ins a rect stroked at their rect.
  std::vector<std::uint64_t> order;
  for (const PaintRecord& r : painter.records) {
    if (const auto* mesh = std::get_if<Mesh>(&r)) order.push_back(mesh->texture);
    if (const auto* stroke = std::get_if<StrokeRect>(&r)) {
      if (stroke->rect == (Rect{{100, 0}, {200, 80}})) order.push_back(2);
      if (stroke->rect == (Rect{{300, 300}, {400, 380}})) order.push_back(4);
    }
  }
  // Frames on the board come first, then the other board items, then the pinned ones. Being pinned
  // outweighs being a frame: item 4 comes after pictures 1 and 3. Otherwise the board's order
  // holds, 1 before 3 and 4 before 5.
  EXPECT_EQ(order, (std::vector<std::uint64_t>{2, 1, 3, 4, 5}));
}

TEST_F(Paint, OffScreenItemsAreSkippedAndEdgeTouchingOnesAreNot) {
  add(picture(1, {-100, 0}));  // right edge on the canvas's left edge
  add(picture(2, {800, 0}));   // left edge on the canvas's right edge
  add(picture(3, {-101, 0}));  // one point outside
  add(picture(4, {0, 600.5f}));
  add(of_kind(5, Kind::Note{}, {2000, 2000}));
  app->editing.selection = {3, 4, 5};
  // No texture is ready, so a visible picture shows as one loading box and one request. Picture 1
  // spans −100 to 0 and still counts as visible, while picture 3 ends at −1: it asks for no
  // texture and gets no outline although it is selected.
  CanvasFrame frame = paint_items_only();
  std::vector<std::string> asked;
  for (const auto& r : textures.requests)
    asked.push_back(r.file);
  EXPECT_EQ(asked, (std::vector<std::string>{"p1.png", "p2.png"}));
  EXPECT_EQ(painter.all<FillRect>().size(), 2u);  // the two loading boxes
  EXPECT_TRUE(painter.all<StrokeRect>().empty()) << "no outline for the selected items off screen";
  EXPECT_TRUE(frame.badges.empty());
}

TEST_F(Paint, VisibilityIsDecidedOnTheRectAsShown) {
  Item easing_in = picture(1, {5000, 5000});  // its move starts on screen
  // A move holds the rect it starts from and its start time. At that very moment the card is shown
  // at (0, 0), though its board position is far outside. Deciding by the board position would hide
  // the card until its move was over.
  app->canvas_state.motion.moves[1] = {Rect{{0, 0}, {100, 80}}, clock.time};
  Item pinned = picture(2, {9000, 9000});  // its board place is stale, its screen place is not
  pinned.pinned = Rect4{300, 300, 100, 80};
  app->board.items = {easing_in, pinned};
  paint_items_only();
  ASSERT_EQ(painter.all<FillRect>().size(), 2u);
  EXPECT_EQ(painter.all<FillRect>()[0].rect, (Rect{{0, 0}, {100, 80}}));
  EXPECT_EQ(painter.all<FillRect>()[1].rect, (Rect{{300, 300}, {400, 380}}));

  // The same board without the animation: the first is off screen.
  app->canvas_state.motion.moves.clear();
  paint_items_only();
  ASSERT_EQ(painter.all<FillRect>().size(), 1u);
  EXPECT_EQ(painter.all<FillRect>()[0].rect, (Rect{{300, 300}, {400, 380}}));
}

TEST_F(Paint, SearchDimsItemsThatDoNotMatchUnlessTheQueryIsBlank) {
  matcher = [](const Item& item, std::string_view query) {
    return item.caption.find(query) != std::string::npos;
  };
  Item cat = picture(1, {0, 0});
  cat.caption = "cat";
  add(cat);
  add(picture(2, {200, 0}));
  app->board.window.opacity = 0.5f;
  const auto alpha_of_loading_boxes = [&] {
    std::vector<std::uint8_t> alphas;
    for (const FillRect& f : painter.all<FillRect>())
      if (f.rect.size() == (Vec2{100, 80})) alphas.push_back(f.color.a);
    return alphas;
  };
  app->editing.search = "cat";
  paint_items_only();
  EXPECT_EQ(alpha_of_loading_boxes(), (std::vector<std::uint8_t>{128, 23}));  // 255 × 0.5, × 0.18
  // The matcher would find three blanks in neither caption and so reject both items. Full alpha on
  // both shows that a blank query dims nothing, whatever the matcher says.
  app->editing.search = "   ";
  paint_items_only();
  EXPECT_EQ(alpha_of_loading_boxes(), (std::vector<std::uint8_t>{128, 128}));
  app->editing.search.reset();
  paint_items_only();
  EXPECT_EQ(alpha_of_loading_boxes(), (std::vector<std::uint8_t>{128, 128}));
}

TEST_F(Paint, TagsAndBadgesAreCollectedForTheDecorations) {
  Item hovered = picture(1, {0, 0});
  hovered.tags = {"sky"};
  Item selected = picture(2, {200, 0});
  selected.tags = {"tree"};
  selected.locked = true;
  Item neither = picture(3, {400, 0});
  neither.tags = {"rock"};
  Item pinned = picture(4, {0, 0});
  pinned.pinned = Rect4{600, 400, 50, 50};
  app->board.items = {hovered, selected, neither, pinned};
  app->editing.selection = {2};
  pointer = Vec2{100, 80};  // the bottom-right corner counts as inside
  const CanvasFrame frame = paint_items_only();
  // Tags are collected for hovered or selected items, so the third is left out. The item field is
  // an index into board.items, not an id: index 0 is item 1. Badges need neither hover nor
  // selection, just an item that is locked or pinned.
  ASSERT_EQ(frame.tags.size(), 2u);
  EXPECT_EQ(frame.tags[0].item, 0u);
  EXPECT_EQ(frame.tags[1].item, 1u);
  ASSERT_EQ(frame.badges.size(), 2u);
  EXPECT_TRUE(frame.badges[0].locked);
  EXPECT_FALSE(frame.badges[0].pinned);
  EXPECT_TRUE(frame.badges[1].pinned);
  EXPECT_EQ(frame.badges[1].rect, (Rect{{600, 400}, {650, 450}}));
}

TEST_F(Paint, AVanishedCropPictureEndsCropMode) {
  add(picture(1, {0, 0}));
  app->study.crop_mode = 1;
  paint();
  EXPECT_EQ(app->study.crop_mode, 1u);
  // crop_mode holds an item id. Painting is what ends the mode, once no item on the board has that
  // id.
  app->board.items.clear();
  paint();
  EXPECT_FALSE(app->study.crop_mode);
}

TEST_F(Paint, HelpRectIsDroppedWhileTheHelpIsClosed) {
  // Painting leaves the rect alone while the help is open and clears it when closed; a rect left
  // behind would still say that a panel stands there.
  app->canvas_state.help_rect = Rect{{1, 1}, {2, 2}};
  app->canvas_state.help_open = true;
  paint();
  EXPECT_TRUE(app->canvas_state.help_rect);
  app->canvas_state.help_open = false;
  paint();
  EXPECT_FALSE(app->canvas_state.help_rect);
}

TEST_F(Paint, NoteHeightsApplyToNotesStillOnTheBoardAndStampTheChange) {
  add(of_kind(7, Kind::Note{"far away", 0}, {5000, 5000}));
  // Heights come as pairs of item id and height. Id 99 is not on the board and is passed over. The
  // time is stamped only when a note was found and no earlier stamp is waiting, so dirty_since
  // tells when the oldest pending change was made.
  apply_note_heights(*app, {{7, 140.0f}, {99, 10.0f}}, 1234.0);
  EXPECT_EQ(app->board.items[0].size.y, 140.0f);
  EXPECT_EQ(app->dirty_since, 1234.0);
  apply_note_heights(*app, {{7, 150.0f}}, 2000.0);
  EXPECT_EQ(app->dirty_since, 1234.0) << "an earlier stamp stays";
  app->dirty_since.reset();
  apply_note_heights(*app, {{99, 10.0f}}, 3000.0);
  EXPECT_FALSE(app->dirty_since);
}

// --- picture cards

TEST(ShownFilter, BoardModesWinThenAnalysisThenGrayThenTheAdjustment) {
  struct Case {
    const char* name;
    std::optional<ColorBlind> color_blind;
    BoardValues board_values;
    Analysis analysis;
    bool gray;
    Adjust adjust;
    Filter expected;
  };
  const Adjust none{};
  const Adjust warm{10, -5, 0};
  // The board-wide modes replace all that the item asks for, its adjustment included: "board gray
  // wins" expects a bare Gray although warm is set. Without them the item's own look is chosen,
  // analysis before gray, and an adjustment that is not all zero wraps that look as its base
  // instead of replacing it.
  const Case cases[] = {
      {"plain", {}, BoardValues::InColor, Analysis::None, false, none, Filter::Plain{}},
      {"gray", {}, BoardValues::InColor, Analysis::None, true, none, Filter::Gray{}},
      {"analysis wins over gray",
       {},
       BoardValues::InColor,
       Analysis::Saturation,
       true,
       none,
       Filter::Analysis{Analysis::Saturation}},
      {"adjusted plain",
       {},
       BoardValues::InColor,
       Analysis::None,
       false,
       warm,
       Filter::Adjusted{BaseFilter::Plain{}, 10, -5, 0}},
      {"adjusted gray",
       {},
       BoardValues::InColor,
       Analysis::None,
       true,
       warm,
       Filter::Adjusted{BaseFilter::Gray{}, 10, -5, 0}},
      {"adjusted analysis",
       {},
       BoardValues::InColor,
       Analysis::Detail,
       false,
       warm,
       Filter::Adjusted{BaseFilter::Analysis{Analysis::Detail}, 10, -5, 0}},
      {"board gray wins", {}, BoardValues::Gray, Analysis::Detail, false, warm, Filter::Gray{}},
      {"board three tones win",
       {},
       BoardValues::Tones3,
       Analysis::None,
       true,
       warm,
       Filter::Analysis{Analysis::Values3}},
      {"colour-blind check wins over all", ColorBlind::Protanopia, BoardValues::Tones3, Analysis::Detail,
       true, warm, Filter::ColorBlind{ColorBlind::Protanopia}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Item item = picture(1, {0, 0});
    item.analysis = c.analysis;
    item.grayscale = c.gray;
    item.adjust = c.adjust;
    EXPECT_EQ(card_filter(c.color_blind, c.board_values, item), c.expected);
  }
}

TEST_F(Paint, PictureLooksWhileLoadingReadyAndFailed) {
  app->board.window.opacity = 0.5f;
  add(picture(1, {0, 0}));
  add(picture(2, {200, 0}));
  add(picture(3, {400, 0}));
  // The three pictures cover three texture states: nothing known yet for the first, ready under a
  // texture number for the second, and an error text for the third.
  textures.set_ready("p2.png", 22);
  textures.states["p3.png"] = std::string("p3.png: not a picture");
  paint_items_only();

  // Loading: a gray box at the item alpha.
  const auto loading = fills_with(PremulColor{25, 25, 25, 128});
  ASSERT_EQ(loading.size(), 1u);
  EXPECT_EQ(loading[0].rect, (Rect{{0, 0}, {100, 80}}));

  // Ready: the texture at the item alpha, and the key remembered.
  const auto drawn = meshes();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].texture, 22u);
  EXPECT_EQ(drawn[0].vertices[0].color, (PremulColor{128, 128, 128, 128}));
  // Two triangles over the four corners, sharing the diagonal from corner 0 to corner 2.
  EXPECT_EQ(drawn[0].indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  // Stored by item id, and only once a texture was really drawn, so the loading picture has no
  // entry.
  EXPECT_EQ(app->pictures.last_shown_keys.at(2), "p2.png");
  EXPECT_FALSE(app->pictures.last_shown_keys.contains(1));

  // Failed: red box and text, neither faded.
  const auto failed = fills_with(PremulColor::opaque(70, 30, 30));
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].rect, (Rect{{400, 0}, {500, 80}}));
  const auto texts = painter.all<Text>();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "p3.png: not a picture");
  EXPECT_EQ(texts[0].color, PremulColor::opaque(255, 128, 128));
  EXPECT_EQ(texts[0].size, 12.0f);
  EXPECT_EQ(texts[0].top_left, (Vec2{450 - 21 * 3.0f, 40 - 6.0f}));  // centred: 21 code points of 6
}

TEST_F(Paint, APictureKeepsItsOldLookWhileANewFilterLoads) {
  add(picture(1, {0, 0}));
  textures.set_ready("p1.png", 11);
  paint_items_only();
  ASSERT_EQ(app->pictures.last_shown_keys.at(1), "p1.png");

  // The key is the file name, with "#gray" added for the gray filter. As the new key has no
  // texture yet, the remembered one is drawn again while the gray version is requested; without
  // that request it would never arrive. The remembered key moves on only when the new texture is
  // drawn.
  app->board.items[0].grayscale = true;  // p1.png#gray is not ready yet
  paint_items_only();
  ASSERT_EQ(meshes().size(), 1u);
  EXPECT_EQ(meshes()[0].texture, 11u);
  EXPECT_EQ(app->pictures.last_shown_keys.at(1), "p1.png");
  EXPECT_EQ(textures.requests.back().filter, Filter{Filter::Gray{}});

  textures.set_ready("p1.png#gray", 12);
  paint_items_only();
  EXPECT_EQ(meshes()[0].texture, 12u);
  EXPECT_EQ(app->pictures.last_shown_keys.at(1), "p1.png#gray");
}

TEST_F(Paint, AnAnimatedPictureAnimatesOnlyInPlainView) {
  Item gif = picture(1, {0, 0});
  gif.file = "a.gif";
  add(gif);
  textures.set_ready("a.gif", 5);
  textures.set_ready("a.gif#gray", 6);
  // The current animation frame is a texture of its own, 50, drawn in place of the still picture's
  // 5. The remembered key stays "a.gif" all the same.
  textures.frames["a.gif"] = TextureView{50, 64, 64};
  paint_items_only();
  EXPECT_EQ(meshes().at(0).texture, 50u);
  EXPECT_EQ(app->pictures.last_shown_keys.at(1), "a.gif");

  app->board.items[0].grayscale = true;
  // Emptied so that the check below sees only what the gray paint asks for.
  textures.animated_asked.clear();
  paint_items_only();
  EXPECT_EQ(meshes().at(0).texture, 6u);
  EXPECT_TRUE(textures.animated_asked.empty());
}

TEST_F(Paint, ThePickerAsksForThePlainPictureToo) {
  Item gray = picture(1, {0, 0});
  gray.grayscale = true;
  add(gray);
  app->study.color_picker = true;
  paint_items_only();
  // The plain picture is requested in addition to the gray one on show, which is still the one to
  // be drawn. The size asked for is the card's size on screen, 100 × 80 at zoom 1.
  ASSERT_EQ(textures.requests.size(), 2u);
  EXPECT_EQ(textures.requests[0].filter, Filter{Filter::Plain{}});
  EXPECT_EQ(textures.requests[1].filter, Filter{Filter::Gray{}});
  EXPECT_EQ(textures.requests[1].size, (Vec2{100, 80}));
}

TEST(ImageQuad, EachCornerShowsTheCropCornerThatTurnsAndMirrorPutThere) {
  const Rect4 crop{0.1f, 0.2f, 0.7f, 0.9f};
  const Vec2 lt{0.1f, 0.2f}, rt{0.7f, 0.2f}, rb{0.7f, 0.9f}, lb{0.1f, 0.9f};
  struct Case {
    std::uint8_t rotation;
    bool flip;
    std::array<Vec2, 4> uv;  // top-left, top-right, bottom-right, bottom-left
  };
  // A quarter turn moves each entry one corner on: lt goes from the first place to the second. The
  // mirror acts on the card after the turn and swaps its left and right corners: rotation 1 gives
  // lb, lt, rt, rb, and mirrored lt, lb, rb, rt. Mirroring first and turning afterwards would give
  // rb, rt, lt, lb, which belongs to rotation 3.
  const Case cases[] = {
      {0, false, {lt, rt, rb, lb}},
      {1, false, {lb, lt, rt, rb}},  // a quarter clockwise: the picture's bottom-left shows top-left
      {2, false, {rb, lb, lt, rt}},
      {3, false, {rt, rb, lb, lt}},
      {0, true, {rt, lt, lb, rb}},  // mirrored: the top-left shows (r, t)
      {1, true, {lt, lb, rb, rt}},
      {3, true, {rb, rt, lt, lb}},
      {5, false, {lb, lt, rt, rb}},  // turns count modulo 4
  };
  const Rect rect{{10, 20}, {110, 70}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rotation " << int{c.rotation} << " flip " << c.flip);
    Item item = picture(1, {0, 0});
    item.crop = crop;
    item.rotation = c.rotation;
    item.flip_x = c.flip;
    const TexturedQuad q = image_quad(9, rect, item, WHITE, 0.0f);
    EXPECT_EQ(q.texture, 9u);
    const std::array<Vec2, 4> corners{rect.min, Vec2{110, 20}, rect.max, Vec2{10, 70}};
    const std::array<Vec2, 4> item_corners{Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}};
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(q.vertices[k].pos, corners[k]);
      EXPECT_EQ(q.vertices[k].uv, c.uv[k]) << "corner " << k;
      EXPECT_EQ(q.vertices[k].color, WHITE);
      // Marks, hit tests and export map through the same geometry.
      const Vec2 same = item_to_picture_uv(item, item_corners[k]);
      EXPECT_NEAR(same.x, c.uv[k].x, 1e-6f);
      EXPECT_NEAR(same.y, c.uv[k].y, 1e-6f);
    }
  }
}

TEST(ImageQuad, TheAngleTurnsTheCornersAboutTheCentre) {
  const Item item = picture(1, {0, 0});
  const TexturedQuad q =
      image_quad(1, {{0, 0}, {100, 50}}, item, PremulColor{9, 9, 9, 9}, std::numbers::pi_v<float> / 2.0f);
  // With y pointing down, a positive angle turns clockwise. The centre is (50, 25); the top-left
  // corner lies 50 left of it and 25 above, and after a quarter turn 25 right and 50 above, at
  // (75, −25).
  const std::array<Vec2, 4> expected{Vec2{75, -25}, Vec2{75, 75}, Vec2{25, 75}, Vec2{25, -25}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(q.vertices[k].pos.x, expected[k].x, 1e-4f) << k;
    EXPECT_NEAR(q.vertices[k].pos.y, expected[k].y, 1e-4f) << k;
    EXPECT_EQ(q.vertices[k].color, (PremulColor{9, 9, 9, 9}));
  }
}

TEST(WholePictureRect, SpansTheUncroppedPictureAroundTheCrop) {
  struct Case {
    const char* name;
    Rect4 crop;
    std::uint8_t rotation;
    bool flip;
    Rect whole;
  };
  // This rect holds only the crop, so the whole is its size divided by the crop's share, placed so
  // that the crop stays put. For the middle half that is 100 / 0.5 = 200 wide, starting 0.25 × 200
  // = 50 further left. Mirroring puts the hidden right half on the left, so that case runs from
  // 100 to 300. A quarter turn makes cropped rows into cropped columns.
  const Rect shown{{200, 100}, {300, 200}};
  const Case cases[] = {
      {"uncropped", {0, 0, 1, 1}, 0, false, shown},
      {"middle half across", {0.25f, 0, 0.75f, 1}, 0, false, {{150, 100}, {350, 200}}},
      {"the picture's middle rows, turned", {0, 0.25f, 1, 0.75f}, 1, false, {{150, 100}, {350, 200}}},
      {"left half, mirrored", {0, 0, 0.5f, 1}, 0, true, {{100, 100}, {300, 200}}},
      {"top-left quarter", {0, 0, 0.5f, 0.5f}, 0, false, {{200, 100}, {400, 300}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Item item = picture(1, {0, 0});
    item.crop = c.crop;
    item.rotation = c.rotation;
    item.flip_x = c.flip;
    EXPECT_EQ(whole_picture_rect(item, shown), c.whole);
  }
}

TEST_F(Paint, TheCropTargetShowsTheWholePictureDimmedAroundTheBrightCrop) {
  Item item = picture(1, {200, 100}, {100, 100});
  item.crop = {0.25f, 0, 0.75f, 1};
  add(item);
  app->study.crop_mode = 1;
  app->editing.selection = {1};
  textures.set_ready("p1.png", 3);
  paint_items_only();
  const auto drawn = meshes();
  // Two layers: the whole picture first, darkened to 90 of 255, then the crop over it at full
  // brightness. In the other order the dim layer would cover the crop.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].vertices[0].pos, (Vec2{150, 100}));
  EXPECT_EQ(drawn[0].vertices[2].uv, (Vec2{1, 1}));
  EXPECT_EQ(drawn[0].vertices[0].color, PremulColor::opaque(90, 90, 90));
  EXPECT_EQ(drawn[1].vertices[0].pos, (Vec2{200, 100}));
  EXPECT_EQ(drawn[1].vertices[0].uv, (Vec2{0.25f, 0}));
  EXPECT_EQ(drawn[1].vertices[0].color, WHITE);
  const auto strokes = painter.all<StrokeRect>();
  ASSERT_EQ(strokes.size(), 2u) << "the crop outlines and no selection outline";
  EXPECT_EQ(strokes[0].rect, (Rect{{150, 100}, {350, 200}}));
  EXPECT_EQ(strokes[0].color, PremulColor::opaque(150, 150, 150));
  EXPECT_EQ(strokes[0].width, 1.0f);
  EXPECT_EQ(strokes[0].align, StrokeAlign::Outside);
  EXPECT_EQ(strokes[1].rect, (Rect{{200, 100}, {300, 200}}));
  EXPECT_EQ(strokes[1].color, WHITE);
  EXPECT_EQ(strokes[1].width, 2.0f);
  EXPECT_TRUE(painter.all<FillRect>().empty()) << "no resize handle";
}

TEST_F(Paint, SelectionOutlineAndHandle) {
  Item unlocked = picture(1, {0, 0});
  Item locked = picture(2, {200, 0});
  locked.locked = true;
  app->board.items = {unlocked, locked};
  app->editing.selection = {1, 2};
  textures.set_ready("p1.png", 1);
  textures.set_ready("p2.png", 2);
  paint_items_only();
  const auto strokes = painter.all<StrokeRect>();
  // Two strokes per item. Both are 2 wide and lie outside their rect, so the accent one covers 0
  // to 2 beyond the card, and the black one, on a rect grown by 2, covers 2 to 4. They lie side by
  // side without overlapping.
  ASSERT_EQ(strokes.size(), 4u);
  EXPECT_EQ(strokes[0].rect, (Rect{{-2, -2}, {102, 82}}));
  EXPECT_EQ(strokes[0].color, BLACK);
  EXPECT_EQ(strokes[1].rect, (Rect{{0, 0}, {100, 80}}));
  EXPECT_EQ(strokes[1].color, ACCENT);
  for (const StrokeRect& s : strokes) {
    EXPECT_EQ(s.width, 2.0f);
    EXPECT_EQ(s.align, StrokeAlign::Outside);
  }
  const auto handles = fills_with(ACCENT);
  ASSERT_EQ(handles.size(), 1u) << "a locked item has no handle";
  // The handle is 12 × 12 and centred on the card's bottom-right corner at (100, 80).
  EXPECT_EQ(handles[0].rect, (Rect{{94, 74}, {106, 86}}));
  EXPECT_EQ(handles[0].radius, 2.0f);
}

TEST_F(Paint, CaptionBelowThePictureAndItsReachAtSmallZooms) {
  Item item = picture(1, {0, 0}, {200, 100});
  item.caption = "Morning light";
  item.tags = {"sky"};
  add(item);
  app->editing.selection = {1};

  CanvasFrame frame = paint_items_only();
  auto texts = painter.all<Text>();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Morning light");
  EXPECT_EQ(texts[0].size, 15.0f);
  // The caption starts 8 below the picture. The rect handed on for the tag chips reaches down over
  // gap and caption, 100 + 8 + 15 = 123, so the chips do not cover the text.
  EXPECT_EQ(texts[0].top_left, (Vec2{0, 108}));
  EXPECT_EQ(texts[0].wrap_width, 200.0f);
  EXPECT_EQ(texts[0].color, PremulColor::opaque(205, 205, 205));
  ASSERT_EQ(frame.tags.size(), 1u);
  EXPECT_EQ(frame.tags[0].rect.max.y, 100 + 15 + 8);

  // 15 × 0.3 = 4.5 is too small to read, yet still pushes the tag chips down.
  app->board.view.zoom = 0.3f;
  frame = paint_items_only();
  EXPECT_TRUE(painter.all<Text>().empty());
  ASSERT_EQ(frame.tags.size(), 1u);
  // The card is 30 high at this zoom, and the gap shrinks along with the text: 8 × 0.3 = 2.4.
  EXPECT_NEAR(frame.tags[0].rect.max.y, 30 + 4.5f + 2.4f, 1e-4f);

  app->board.view.zoom = 1.0f;
  app->editing.text_edit = 1;
  frame = paint_items_only();
  EXPECT_TRUE(painter.all<Text>().empty()) << "no caption while it is edited";
  // While the caption is edited it is not counted either, so the rect ends at the card's own
  // bottom edge.
  EXPECT_EQ(frame.tags[0].rect.max.y, 100.0f);

  app->editing.text_edit.reset();
  // Blanks and tabs alone count as no caption.
  app->board.items[0].caption = " \t ";
  paint_items_only();
  EXPECT_TRUE(painter.all<Text>().empty());
}

TEST_F(Paint, EveryKindDrawsItsOwnLook) {
  add(of_kind(1, Kind::Note{"hello", 2}, {0, 0}, {200, 71.4f}));
  add(of_kind(2, Kind::Link{"https://www.example.org/a", ""}, {0, 100}, {300, 76}));
  add(of_kind(3, Kind::Placeholder{"Hero"}, {400, 0}, {200, 150}));
  add(of_kind(4, Kind::Frame{"Refs"}, {0, 300}, {300, 200}));
  add(of_kind(5, Kind::Palette{{{255, 255, 255}}}, {400, 300}, {100, 100}));
  Item thumbnail_link = of_kind(6, Kind::Link{"https://example.org/b", "Page"}, {400, 450}, {300, 76});
  thumbnail_link.file = "thumb.png";
  add(thumbnail_link);
  textures.set_ready("thumb.png", 42);
  paint_items_only();
  const auto texts = painter.texts();
  for (const char* text : {"hello", "WEB", "example.org", "Hero", "Refs", "#FFFFFF\nL* 100", "Page"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "WEB"), 1) << "the thumbnail takes the badge's place";
  EXPECT_FALSE(fills_with(PremulColor::opaque(160, 206, 246)).empty()) << "note colour 2";
  ASSERT_EQ(meshes().size(), 1u);
  EXPECT_EQ(meshes()[0].texture, 42u);
  ASSERT_EQ(textures.requests.size(), 1u);
  EXPECT_EQ(textures.requests[0].filter, Filter{Filter::Plain{}});
}

TEST_F(Paint, NotesGrowWithTheirTextOnScreenOrNot) {
  // 9 per letter at 18: a note 200 wide wraps at 176, 19 letters a line.
  add(of_kind(1, Kind::Note{"one two three four five six seven eight", 0}, {0, 0}, {200, 47.4f}));
  add(of_kind(2, Kind::Note{"short", 0}, {9000, 9000}, {200, 47.8f}));  // within 0.5: kept
  add(of_kind(3, Kind::Note{"", 0}, {-9000, 0}, {200, 200}));
  paint();
  // The room of 19 letters takes "one two three four", which is 18. "five six seven eight" would
  // be 20, so "eight" goes to a third line. The empty note shrinks from 200 to 47.4, so heights
  // follow the text both ways, also off screen.
  EXPECT_FLOAT_EQ(app->board.items[0].size.y, 3 * 18.0f + 24.0f);
  EXPECT_FLOAT_EQ(app->board.items[1].size.y, 47.8f);
  EXPECT_FLOAT_EQ(app->board.items[2].size.y, 47.4f);
  EXPECT_TRUE(app->dirty_since);
  // Text drawn as the lines measured, one by one.
  EXPECT_TRUE(drew_text("one two three four"));
  EXPECT_TRUE(drew_text("five six seven"));
  EXPECT_FALSE(drew_text("eight")) << "below the note until it has grown";
  app->dirty_since.reset();
  // Heights are applied after the cards are drawn, so the grown note shows in full only in this
  // second paint. It finds nothing left to change, which keeps an untouched board from being
  // marked as changed on every frame.
  paint();
  EXPECT_TRUE(drew_text("eight"));
  EXPECT_FALSE(app->dirty_since) << "nothing changes once the heights are right";
}

TEST_F(Paint, ItemsSmallerThanTwoPointsAreOneRectOfTheirColour) {
  // 60 × 40 on the board becomes 1.8 × 1.2 on screen. Such an item skips its texture, texts, tags
  // and badges and is painted as a single fill. A picture takes its average colour where one is
  // known and the loading gray where not; the other kinds take a colour of their own.
  app->board.view.zoom = 0.03f;
  Item seen = picture(1, {0, 0}, {60, 40});
  seen.caption = "never drawn";
  seen.locked = true;
  seen.tags = {"sky"};
  add(seen);
  add(picture(2, {100, 0}, {60, 40}));
  add(of_kind(3, Kind::Note{"text", 3}, {200, 0}, {60, 47.4f}));
  add(of_kind(4, Kind::Drawing{Mark{MarkShape::Pen, {{0, 0}, {1, 1}}, 2}}, {300, 0}, {60, 40}));
  add(of_kind(5, Kind::File{"/a/b.psd", false}, {400, 0}, {60, 20}));
  add(picture(6, {0, 1000}, {100, 100}));  // 3 points: drawn as a picture
  textures.averages["p1.png"] = {10, 200, 30};
  textures.states["p2.png"] = std::string("p2.png: unreadable");
  app->editing.selection = {1};
  pointer = Vec2{1, 1};
  const CanvasFrame frame = paint_items_only();
  ASSERT_EQ(textures.requests.size(), 1u) << "only the larger picture asks for its texture";
  EXPECT_EQ(textures.requests[0].file, "p6.png");
  EXPECT_TRUE(frame.badges.empty());
  EXPECT_TRUE(frame.tags.empty());
  EXPECT_TRUE(painter.texts().empty());
  // Finds an item's fill by its top-left corner. The comparison is exact, so x has to be
  // multiplied by the same 0.03f that the view uses.
  const auto at = [&](float x) {
    std::optional<PremulColor> color;
    for (const FillRect& f : painter.all<FillRect>())
      if (f.rect.min.x == x * 0.03f && f.rect.min.y == 0.0f) color = f.color;
    return color;
  };
  EXPECT_EQ(at(0), PremulColor::opaque(10, 200, 30));
  EXPECT_EQ(at(100), PremulColor::opaque(50, 50, 50)) << "no failed look, the loading colour";
  EXPECT_EQ(at(200), PremulColor::opaque(174, 222, 170));
  EXPECT_EQ(at(300), PremulColor::opaque(0, 214, 255));
  EXPECT_EQ(at(400), PremulColor::opaque(38, 40, 45));
  EXPECT_EQ(painter.all<StrokeRect>().size(), 2u) << "the selected one keeps its outline";
}

TEST_F(Paint, DecorationsComeInTheirOrderOverAllItems) {
  // The set-up gives each decoration a cause: two selected members of a group, a lock, a tag, a
  // snap guide, an unfinished stroke, and files held over an empty slot, which bring both the pill
  // and the drop frame.
  Item locked = picture(1, {0, 0}, {100, 100});
  locked.locked = true;
  locked.group = 7;
  locked.tags = {"sky"};
  Item member = picture(2, {150, 0}, {100, 100});
  member.group = 7;
  app->board.items = {locked, member, of_kind(3, Kind::Placeholder{"Hero"}, {400, 0}, {200, 150})};
  app->editing.selection = {1, 2};
  app->editing.snap_guides = {{0, 0, 100, 0}};
  app->editing.drag = DragStroke{{{10, 10}, {50, 50}}, std::uint64_t{2}};
  app->editing.files_over = Vec2{450, 50};
  pointer = Vec2{450, 50};
  paint();
  std::vector<std::string> order;
  for (const PaintRecord& r : painter.records) {
    // Each record is recognised by a colour, width, radius or dash; one that fits no test leaves
    // name null and is passed over. A variable declared in one condition stays in scope in the
    // later branches, which is how the stroke test can use line.
    const char* name = nullptr;
    if (std::holds_alternative<DashedPath>(r) && std::get<DashedPath>(r).color == ACCENT &&
        std::get<DashedPath>(r).dash == 7.0f)
      name = "group";
    else if (const auto* disc = std::get_if<FillCircle>(&r); disc && disc->radius == 10.0f)
      name = "badge";
    else if (const auto* fill = std::get_if<FillRect>(&r);
             fill && fill->color == PremulColor::opaque(58, 62, 72))
      name = "chip";
    else if (const auto* line = std::get_if<Polyline>(&r);
             line && line->color == PremulColor::opaque(255, 80, 200))
      name = "guide";
    else if (line && line->color.a == 110)
      name = "stroke";
    else if (const auto* text = std::get_if<Text>(&r); text && text->text == "Drop to fill “Hero”")
      name = "pill";
    else if (const auto* ring = std::get_if<StrokeRect>(&r);
             ring && ring->width == 3.0f && ring->radius == 8.0f)
      name = "drop frame";
    // Repeats in a row are folded into one. A decoration that came back after another would be
    // listed twice and break the comparison, so interleaving is caught as well.
    if (name && (order.empty() || order.back() != name)) order.push_back(name);
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"group", "badge", "chip", "guide", "stroke", "pill", "drop frame"}));
  // The group outline is the two selected members' union, grown by 8.
  const auto dashed = painter.all<DashedPath>();
  const auto group =
      std::find_if(dashed.begin(), dashed.end(), [](const DashedPath& d) { return d.dash == 7.0f; });
  ASSERT_NE(group, dashed.end());
  // The members span (0, 0) to (250, 100), and 8 more on each side gives (−8, −8) and (258, 108).
  // Index 2 is the corner opposite the first point.
  EXPECT_EQ(group->points.front(), (Vec2{-8, -8}));
  EXPECT_EQ(group->points[2], (Vec2{258, 108}));
  // The slot under the dragged files is lit.
  EXPECT_TRUE(std::any_of(dashed.begin(), dashed.end(),
                          [](const DashedPath& d) { return d.color == ACCENT && d.width == 2.5f; }));
}

// --- motion

TEST_F(Paint, MotionLookOfPopsMovesAndSwings) {
  const Item item = picture(1, {100, 100}, {100, 100});
  const View view{{0, 0}, 1.0f};
  MotionState motion;
  const Instant now = 50.0;

  // A pop at its start: 0.82 of the size and transparent; at t = 0.4 fully opaque.
  motion.pops[1] = now;
  MotionLook look = item_motion_look(motion, true, view, {}, item, now);
  EXPECT_FLOAT_EQ(look.rect.width(), 82.0f);
  EXPECT_EQ(look.rect.center(), (Vec2{150, 150}));
  EXPECT_EQ(look.alpha, 0.0f);
  // A pop lasts 0.32 s, and 0.128 / 0.32 = 0.4. The size is checked at the end of the pop, where
  // it is back to the full 100.
  look = item_motion_look(motion, true, view, {}, item, now + 0.128);
  EXPECT_FLOAT_EQ(look.alpha, 1.0f);
  look = item_motion_look(motion, true, view, {}, item, now + 0.32);
  EXPECT_FLOAT_EQ(look.rect.width(), 100.0f);
  motion.pops.clear();

  // A move eases out from where it was drawn: half-way in time is 7/8 of the way.
  motion.moves[1] = {Rect{{0, 100}, {100, 200}}, now};
  // A move lasts 0.24 s with a cubic ease: 1 − 0.5³ = 0.875, so x has gone from 0 to 87.5 on its
  // way to 100. The rect is also stored in shown_rects under the item's id.
  look = item_motion_look(motion, true, view, {}, item, now + 0.12);
  EXPECT_FLOAT_EQ(look.rect.min.x, 87.5f);
  EXPECT_FLOAT_EQ(motion.shown_rects.at(1).min.x, 87.5f);
  motion.moves.clear();

  // A swing grows the card by its lift and hands on its angle.
  motion.swings[1] = {0.05f, 1.0f};
  look = item_motion_look(motion, true, view, {}, item, now);
  // A full lift of 1 adds 3 percent to the size.
  EXPECT_FLOAT_EQ(look.rect.width(), 103.0f);
  EXPECT_EQ(look.angle, 0.05f);
  EXPECT_EQ(look.lift, 1.0f);

  // Pinned items and a board without animations show none of it.
  motion.pops[1] = now;
  look = item_motion_look(motion, false, view, {}, item, now);
  EXPECT_EQ(look.rect, (Rect{{100, 100}, {200, 200}}));
  EXPECT_EQ(look.alpha, 1.0f);
  EXPECT_EQ(look.angle, 0.0f);
  Item pinned = item;
  pinned.pinned = Rect4{5, 6, 70, 80};
  look = item_motion_look(motion, true, view, {10, 10}, pinned, now);
  EXPECT_EQ(look.rect, (Rect{{15, 16}, {85, 96}}));
  EXPECT_EQ(look.alpha, 1.0f);
}

TEST_F(Paint, SnapGuidesBoxAndDropFrameOverEverything) {
  app->board.view = View{{10, 20}, 2.0f};
  // Guides are in board units and go through the view: x is 5 × 2 + 10 = 20, and y runs from 0 × 2
  // + 20 = 20 to 100 × 2 + 20 = 220. The selection box is in screen points already, so zoom 2
  // leaves it as it is. Its corners are sorted, as the pointer lies above and left of the start.
  app->editing.snap_guides = {SnapGuide{5, 0, 5, 100}};
  app->editing.drag = DragBoxSelect{false, Vec2{300, 200}};
  pointer = Vec2{100, 50};  // dragged up and left: the same rect as down and right
  app->editing.files_over = Vec2{1, 1};
  paint();
  const auto lines = painter.all<Polyline>();
  const auto guide = std::find_if(lines.begin(), lines.end(), [](const Polyline& line) {
    return line.color == PremulColor::opaque(255, 80, 200);
  });
  ASSERT_NE(guide, lines.end());
  EXPECT_EQ(guide->points, (std::vector<Vec2>{{20, 20}, {20, 220}}));
  const auto boxes = fills_with(PremulColor{11, 19, 31, 31});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rect, (Rect{{100, 50}, {300, 200}}));
  const auto strokes = painter.all<StrokeRect>();
  EXPECT_TRUE(std::any_of(strokes.begin(), strokes.end(), [&](const StrokeRect& s) {
    return s.rect == Rect{kCanvas.min + Vec2{6, 6}, kCanvas.max - Vec2{6, 6}} && s.width == 3.0f;
  }));
}

TEST_F(Paint, OnlyMovingItemsKeepAShownRect) {
  add(picture(1, {0, 0}));
  add(picture(2, {5000, 5000}));  // off screen, still easing
  // An entry left from an earlier motion: item 1 no longer moves, so painting has to erase it.
  // Item 2 keeps an entry although it is off screen, because its move is still running; at the
  // start of the move that entry is the rect it moves from.
  app->canvas_state.motion.shown_rects[1] = Rect{{9, 9}, {9, 9}};
  app->canvas_state.motion.moves[2] = {Rect{{4000, 4000}, {4100, 4080}}, clock.time};
  paint_items_only();
  EXPECT_FALSE(app->canvas_state.motion.shown_rects.contains(1));
  ASSERT_TRUE(app->canvas_state.motion.shown_rects.contains(2));
  EXPECT_EQ(app->canvas_state.motion.shown_rects.at(2).min, (Vec2{4000, 4000}));
}

TEST_F(Paint, ASwungPictureTiltsCastsAShadowAndHidesItsOutline) {
  add(picture(1, {100, 100}, {100, 100}));
  app->editing.selection = {1};
  app->canvas_state.motion.swings[1] = {0.05f, 1.0f};
  textures.set_ready("p1.png", 4);
  paint_items_only();
  const auto shadows = painter.all<FillRect>();
  ASSERT_EQ(shadows.size(), 3u);
  EXPECT_EQ(shadows[0].color, (PremulColor{0, 0, 0, 30}));
  EXPECT_EQ(shadows[0].radius, 14.0f);
  // The lift grows the card from 100 to 103 about its centre, which puts its top at 98.5. The
  // shadow is shifted down by 10 and its first layer spreads 14 further: 98.5 + 10 − 14 = 94.5.
  EXPECT_FLOAT_EQ(shadows[0].rect.min.y, 98.5f + 10.0f - 14.0f);
  EXPECT_EQ(shadows[2].color, (PremulColor{0, 0, 0, 60}));
  ASSERT_EQ(meshes().size(), 1u);
  EXPECT_NE(meshes()[0].vertices[0].pos.y, meshes()[0].vertices[1].pos.y) << "the card is tilted";
  EXPECT_TRUE(painter.all<StrokeRect>().empty()) << "no outline while it swings";

  // So small an angle and lift count as being at rest: the outline and the handle return even
  // though the swing still has its entry.
  app->canvas_state.motion.swings[1] = {0.005f, 0.005f};
  paint_items_only();
  EXPECT_EQ(painter.all<StrokeRect>().size(), 2u);
  EXPECT_EQ(painter.all<FillRect>().size(), 1u) << "the handle and no shadow";
}

// --- marks

TEST_F(Paint, PictureMarksFollowTheCropAndStayInsideTheCard) {
  Item item = picture(1, {0, 0}, {100, 100});
  item.crop = {0.5f, 0, 1, 1};  // the right half, shown 100 wide
  // Marks are stored relative to the whole picture, not to the crop. With a crop from 0.5 to 1, x
  // 0.75 becomes (0.75 − 0.5) / 0.5 = 0.5, that is 50 on a card 100 wide. Points in the hidden
  // half would fall left of the card, which is why marks are clipped to it.
  item.marks = {Mark{MarkShape::Pen, {{0.75f, 0.5f}, {1, 1}}, 2}};
  add(item);
  textures.set_ready("p1.png", 1);
  paint_items_only();
  std::vector<std::size_t> kinds;
  for (const PaintRecord& r : painter.records)
    kinds.push_back(r.index());
  // index() tells which type a variant holds, so comparing it with that of an empty PushClip finds
  // the first clip whatever its rect.
  const auto push = std::find(kinds.begin(), kinds.end(), PaintRecord(PushClip{}).index());
  const auto pop = std::find(kinds.begin(), kinds.end(), PaintRecord(PopClip{}).index());
  ASSERT_NE(push, kinds.end());
  ASSERT_NE(pop, kinds.end());
  EXPECT_EQ(std::get<PushClip>(painter.records[static_cast<std::size_t>(push - kinds.begin())]).rect,
            (Rect{{0, 0}, {100, 100}}));
  const auto lines = painter.all<Polyline>();
  // The mark is drawn as two lines on the same path, the second one on top in the mark's own
  // colour.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].points, (std::vector<Vec2>{{50, 50}, {100, 100}}));
  EXPECT_EQ(lines[1].color, PremulColor::opaque(0, 214, 255));

  app->canvas_state.show_drawings = false;
  paint_items_only();
  EXPECT_TRUE(painter.all<Polyline>().empty());
}

TEST_F(Paint, DrawingsShowOnlyWhileDrawingsAreShown) {
  add(of_kind(1, Kind::Drawing{Mark{MarkShape::Pen, {{0, 0}, {1, 1}}, 0}}, {0, 0}, {100, 100}));
  paint_items_only();
  EXPECT_EQ(painter.all<Polyline>().size(), 2u);
  EXPECT_TRUE(painter.all<PushClip>().empty()) << "drawings are not clipped";
  app->canvas_state.show_drawings = false;
  paint_items_only();
  // A hidden drawing leaves no record at all, not even an outline.
  EXPECT_TRUE(painter.records.empty());
}

// --- through ImGui

TEST_F(Paint, AFullCanvasPaintsThroughImGuiWithoutTrippingItsChecks) {
  // The board mixes a swinging picture with a mark, a turned crop target, a failed and a loading
  // picture, a pinned frame and a drawing, so that clips, tilted quads, wrapped text and strokes
  // all pass through one real draw list.
  Item ready = picture(1, {0, 0});
  ready.caption = "A caption that wraps under the picture";
  ready.marks = {Mark{MarkShape::Arrow, {{0.1f, 0.1f}, {0.9f, 0.9f}}, 3}};
  ready.tags = {"sky"};
  Item cropped = picture(2, {200, 0});
  cropped.crop = {0.2f, 0.2f, 0.8f, 0.8f};
  cropped.rotation = 1;
  Item failed = picture(3, {400, 0});
  Item pinned = of_kind(4, Kind::Frame{"Refs"}, {0, 0});
  pinned.pinned = Rect4{600, 300, 150, 100};
  app->board.items = {
      ready,  cropped,
      failed, picture(5, {0, 200}),
      pinned, of_kind(6, Kind::Drawing{Mark{MarkShape::Circle, {{0, 0}, {1, 1}}, 1}}, {200, 200})};
  textures.set_ready("p1.png", 1);
  textures.set_ready("p2.png", 2);
  textures.states["p3.png"] = std::string("p3.png: unreadable");
  app->editing.selection = {1, 4};
  app->study.crop_mode = 2;
  app->canvas_state.motion.swings[1] = {0.05f, 0.8f};
  app->board.window.opacity = 0.9f;
  app->show_hint("Copied 2 items as one picture");

  testing::HeadlessImGui gui;
  for (const bool interface_fonts : {false, true}) {
    SCOPED_TRACE(interface_fonts);
    // The first round uses ImGui's default font. The interface fonts are loaded before the second
    // round's frame begins, not while one is being built.
    if (interface_fonts) load_ui_fonts(ImGui::GetIO());
    gui.frame([&] {
      ImGui::Begin("canvas");
      ImDrawList& list = *ImGui::GetWindowDrawList();
      // Painting must pop as many clips as it pushes. The window's own clip is already on the
      // stack, so the size is compared with the one before painting and not with zero.
      const int clips = list._ClipRectStack.Size;
      ImGuiPainter imgui_painter(list);
      paint_canvas(*app, imgui_painter, kCanvas, inputs());
      EXPECT_EQ(list._ClipRectStack.Size, clips);
      ImGui::End();
    });
  }
}

}  // namespace
}  // namespace qv
