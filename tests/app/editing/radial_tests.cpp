/*
 * Checks a menu of eight sectors, from its geometry to the typing that follows a choice. The
 * geometry tests turn directions into sector indices and compare them with the painted outlines.
 * The fixture tests then send Q through handle_input: a press sets radial_center and picks
 * radial_ring, and a release or click over a sector runs it and clears the centre. Two tests set
 * those fields by hand to reach the press and paint functions directly. The last one runs whole
 * frames, because it needs typed text alongside the key events.
 */
#include "app/editing/radial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/editing/keys.h"
#include "app/shell/app.h"
#include "support/app_frames.h"
#include "support/items.h"
#include "support/pointer_script.h"
#include "support/test_app.h"
#include "ui/recording_painter.h"

namespace qv {
namespace {

using testing::make_item;

// Offset at an angle measured clockwise from straight up. The screen's y grows downwards, hence
// the minus before the cosine: 0 degrees and 40 give (0, -40), and 90 degrees and 40 give (40, 0).
Vec2 toward(float degrees, float distance) {
  const float theta = degrees * std::numbers::pi_v<float> / 180.0f;
  return {distance * std::sin(theta), -distance * std::cos(theta)};
}

TEST(SectorAt, DirectionsClockwiseFromUp) {
  struct Case {
    float degrees;
    float distance;
    std::optional<std::size_t> sector;
  };
  // Sectors are 45 degrees wide and centred on multiples of 45, so sector 0 runs from -22.5 to
  // 22.5: 22 is still in it, 23 is in sector 1, and -25 falls in sector 7. A distance of 33.9 is
  // in the dead zone and gives no sector, while 34.01 is just past it. At 200 a direction still
  // counts.
  const Case cases[] = {
      {0, 40, 0},   {90, 40, 2},  {180, 40, 4}, {270, 40, 6},   {-20, 40, 0},
      {-25, 40, 7}, {22, 200, 0}, {23, 200, 1}, {0, 33.9f, {}}, {135, 34.01f, 3},
  };
  const Vec2 centre{500, 300};
  for (const Case& c : cases)
    EXPECT_EQ(sector_at(centre, centre + toward(c.degrees, c.distance)), c.sector)
        << c.degrees << "° " << c.distance;
}

TEST(SectorAt, EveryPaintedPointLiesInItsOwnSector) {
  const Vec2 centre{400, 400};
  for (std::size_t k = 0; k < 8; ++k) {
    const std::vector<Vec2> outline = radial_sector_outline(centre, k);
    // Two arcs of nine points each. The gap check below relies on this order: the front point is
    // on the sector's starting edge, and index 8 ends the first arc on the opposite edge.
    ASSERT_EQ(outline.size(), 18u);
    // The inner arc lies on the dead zone's edge, which rounding may put a hair inside: the
    // direction is what is checked.
    for (const Vec2 p : outline)
      EXPECT_EQ(sector_at(centre, centre + (p - centre) * 1.001f), k)
          << "sector " << k << " at " << p.x << ", " << p.y;
    // Its edges stay 0.02 rad from the next sector's.
    const std::vector<Vec2> next = radial_sector_outline(centre, (k + 1) % 8);
    // The inverse of toward, in radians: zero is up and angles grow clockwise.
    const auto angle = [&](Vec2 p) { return std::atan2(p.x - centre.x, centre.y - p.y); };
    float gap = angle(next.front()) - angle(outline[8]);
    // atan2 jumps from pi to -pi straight down, so two edges on either side of that direction
    // would give a negative difference. A full turn restores the small positive gap.
    if (gap < 0) gap += 2 * std::numbers::pi_v<float>;
    EXPECT_NEAR(gap, 0.02f, 1e-4f);
  }
}

// Drives the app's input handling on a board with one picture and one unselected note. TestApp is
// a base class, so app and clock exist before the pointer member is built from them.
struct Radial : ::testing::Test, testing::TestApp {
  testing::PointerScript pointer{*app, clock};
  const Rect canvas{{0, 0}, {1200, 800}};
  std::uint64_t picture = 0;
  std::uint64_t note = 0;

  void SetUp() override {
    picture = add(Kind::Image{}, {100, 100});
    note = add(Kind::Note{"n", 0}, {400, 100});
    pointer.inside = true;
  }
  // Takes the next free id from the board, as a repeated id would make selection checks ambiguous.
  // The item is copied into the list, so the local one can still supply the id.
  std::uint64_t add(Kind kind, Vec2 pos) {
    Item item = make_item(app->board.next_id++, std::move(kind), pos);
    app->board.items.push_back(item);
    return item.id;
  }
  // A frame with one Q event and the pointer at `at`.
  void q(bool down, Vec2 at, bool ctrl = false, bool repeat = false) {
    FrameInput input;
    input.now = clock.time;
    // The canvas starts at the origin, so its max corner equals the window's size.
    input.window_size = canvas.max;
    input.pointer = at;
    input.pointer_inside = true;
    KeyEvent key;
    key.key = keys::letter('q');
    key.down = down;
    key.repeat = repeat;
    key.mods.ctrl = ctrl;
    // Ctrl is set both on the key event and on the frame, so the two agree whichever one is read.
    input.mods.ctrl = ctrl;
    input.keys.push_back(key);
    app->handle_input(input, canvas, {});
  }
  std::string hint() const { return testing::hint_text(*app); }
};

TEST_F(Radial, TheRingFollowsWhatIsUnderThePointer) {
  q(true, {150, 150});  // an unselected picture
  ASSERT_TRUE(app->editing.radial_center);
  EXPECT_EQ(app->editing.radial_ring, radial_ring_of(true));
  EXPECT_EQ(app->editing.selection, (IdSet{picture}));
  q(false, {150, 150});  // released in the dead zone: nothing runs
  EXPECT_FALSE(app->editing.radial_center);
  EXPECT_EQ(app->board.items.size(), 2u);

  q(true, {450, 150});  // a note keeps the selection: the board ring
  EXPECT_EQ(app->editing.radial_ring, radial_ring_of(false));
  EXPECT_EQ(app->editing.selection, (IdSet{picture}));
  q(false, {450, 150});

  // Over empty space the selection decides: the picture selected by the first press still gives
  // the picture ring, and once the selection is cleared the same point gives the board ring.
  q(true, {800, 600});  // empty space with a picture selected
  EXPECT_EQ(app->editing.radial_ring, radial_ring_of(true));
  q(false, {800, 600});
  app->editing.selection.clear();
  q(true, {800, 600});
  EXPECT_EQ(app->editing.radial_ring, radial_ring_of(false));
}

TEST_F(Radial, ReleasingOverASectorRunsIt) {
  q(true, {800, 600});
  q(true, {800, 600}, false, true);           // a repeat changes nothing
  q(false, Vec2{800, 600} + toward(90, 40));  // Image slot, at the ring's centre
  ASSERT_EQ(app->board.items.size(), 3u);
  EXPECT_TRUE(app->board.items.back().kind.is<Kind::Placeholder>());
  // The slot is centred on the point where Q went down, not on the release point 40 to the right.
  EXPECT_EQ(app->board.items.back().pos + app->board.items.back().size * 0.5f, (Vec2{800, 600}));
  EXPECT_FALSE(app->editing.radial_center);
  // The new slot's label editor would take the next keys.
  app->commit_text_edit();
  app->editing.editor_focus_request = false;

  // Help is already open before the sector runs, so a toggle would close it and fail the check.
  app->canvas_state.help_open = true;
  q(true, {800, 600});
  q(false, Vec2{800, 600} + toward(-25, 50));  // Help: set, never toggled
  EXPECT_TRUE(app->canvas_state.help_open);

  // The last item is still the slot from the first step, so finding a Note there proves that this
  // release added one.
  q(true, {800, 600});
  q(false, Vec2{800, 600} + toward(-20, 40));  // still sector 0: Note
  EXPECT_TRUE(app->board.items.back().kind.is<Kind::Note>());
}

TEST_F(Radial, AReleaseWithCtrlLeavesItOpenForAClick) {
  q(true, {800, 600});
  // The pointer is over sector 0 at this release, yet the ring must stay open.
  q(false, Vec2{800, 600} + toward(0, 40), true);
  ASSERT_TRUE(app->editing.radial_center);
  // The click chooses: Image slot, and nothing is selected or dragged.
  pointer.click(Vec2{800, 600} + toward(90, 60));
  EXPECT_FALSE(app->editing.radial_center);
  EXPECT_TRUE(app->board.items.back().kind.is<Kind::Placeholder>());
  // The ring has to consume the click, otherwise the canvas below could start a drag from the same
  // press.
  EXPECT_TRUE(std::holds_alternative<DragNone>(app->editing.drag));
}

TEST_F(Radial, TheFindMoreSectorsOpenTheWindowInTheirTab) {
  struct Case {
    float degrees;
    FindMode mode;
  };
  for (const Case& c : {Case{0, FindMode::SimilarValues}, Case{45, FindMode::SimilarPalette},
                        Case{90, FindMode::SearchWeb}}) {
    SCOPED_TRACE(c.degrees);
    // Cleared on each pass, so that a window left from the previous sector can't satisfy the
    // check.
    app->sources.find_more.reset();
    app->editing.selection = {picture};
    app->editing.radial_center = Vec2{800, 600};
    app->editing.radial_ring = radial_ring_of(true);
    radial_press(*app, canvas, Vec2{800, 600} + toward(c.degrees, 60));
    ASSERT_TRUE(app->sources.find_more);
    EXPECT_EQ(app->sources.find_more->item, picture);
    EXPECT_EQ(app->sources.find_more->mode, c.mode);
  }
}

TEST_F(Radial, TheLitSectorIsTheOneUnderThePointer) {
  app->editing.radial_center = Vec2{600, 400};
  app->editing.radial_ring = radial_ring_of(false);
  // Paints the ring with the pointer at the given place and returns the colours of its filled
  // shapes in painting order, which the checks take to be sector order.
  const auto fills = [&](std::optional<Vec2> at) {
    RecordingPainter painter;
    paint_radial_menu(*app, painter, at);
    std::vector<PremulColor> colors;
    for (const auto& fill : painter.all<paint_record::FillConcave>())
      colors.push_back(fill.color);
    return colors;
  };
  const PremulColor plain = PremulColor::opaque(44, 46, 52);
  // Colour channels are already multiplied by alpha, so none exceeds 217: a full 255 at alpha 217
  // is stored as 217.
  const PremulColor accent{77, 136, 217, 217};
  std::vector<PremulColor> lit(8, plain);
  lit[2] = accent;
  EXPECT_EQ(fills(Vec2{600, 400} + toward(90, 80)), lit);
  // A distance of 20 is inside the dead zone, so no sector is lit, just as with no pointer at all.
  EXPECT_EQ(fills(Vec2{600, 400} + toward(90, 20)), std::vector<PremulColor>(8, plain));
  EXPECT_EQ(fills(std::nullopt), std::vector<PremulColor>(8, plain));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Q held while a sector is clicked: the field the sector opens takes none of Q's repeats, and
// takes what is typed once Q is up.
TEST(RadialTyping, QHeldTypesNothingIntoTheFieldItsSectorOpened) {
  struct Case {
    const char* sector;
    float degrees;
    std::string (*text)(const App&);
  };
  // Each case reads the text where its sector keeps it: in the new last item, or in the link
  // prompt. A missing prompt reads as "?", so it fails the comparison with an empty string instead
  // of passing as an untouched field.
  const Case cases[] = {
      {"Note", 0, [](const App& a) { return std::get<Kind::Note>(a.board.items.back().kind.value).text; }},
      {"Link", 45, [](const App& a) { return a.editing.link_prompt ? a.editing.link_prompt->text : "?"; }},
      {"Image slot", 90,
       [](const App& a) { return std::get<Kind::Placeholder>(a.board.items.back().kind.value).label; }},
  };
  const Vec2 centre{600, 400};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sector);
    testing::AppFrames f;
    f.a.canvas_state.help_open = false;
    // Runs one frame with a Q event. While Q is down the frame also carries the typed text "q",
    // which is what could leak into a newly opened field.
    const auto q_frame = [&](bool down, bool repeat, Vec2 at, std::vector<ButtonEvent> buttons = {}) {
      FrameInput input;
      input.pointer = at;
      input.pointer_inside = true;
      KeyEvent key;
      key.key = keys::letter('q');
      key.down = down;
      key.repeat = repeat;
      input.keys.push_back(key);
      if (down) input.held_keys = {keys::letter('q')};
      // The last event for a button decides its state, so a press and release in one frame leaves
      // it up. This loop must come before the events are moved away.
      for (const ButtonEvent& b : buttons)
        input.buttons_down[static_cast<std::size_t>(b.button)] = b.down;
      input.buttons = std::move(buttons);
      f.frame(down ? "q" : "", {}, input);
    };
    q_frame(true, false, centre);
    ASSERT_TRUE(f.a.editing.radial_center);
    const Vec2 sector = centre + toward(c.degrees, 80);
    // The whole click happens in one frame while Q is still repeating, so the field opens with the
    // key down.
    q_frame(true, true, sector, {{0, true, 1, sector}, {0, false, 1, sector}});
    ASSERT_FALSE(f.a.editing.radial_center);
    // Four more repeats arrive once the field exists, each bringing another "q" that must be
    // dropped.
    for (int i = 0; i < 4; ++i)
      q_frame(true, true, sector);
    q_frame(false, false, sector);
    EXPECT_EQ(c.text(f.a), "");
    f.frame("ab");
    // An empty frame before reading lets a change that is applied one frame late still count.
    f.frame();
    EXPECT_EQ(c.text(f.a), "ab");
  }
}

}  // namespace
}  // namespace qv
