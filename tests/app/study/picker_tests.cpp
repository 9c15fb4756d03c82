/*
 * Checks the color picker from its pure helpers up to whole pointer gestures. The first tests call
 * the text, pixel, swatch and placement functions with plain values. The later ones set up an app
 * holding one picture and one palette, then read a color, press on it, or paint its readout into a
 * recording painter. Picking needs the picture's pixels in `app.pictures.pixels`; without them a
 * press goes on to ordinary selection. The order test adds the rule that an active tool or crop
 * mode takes the press before the picker.
 */
#include "app/study/picker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/editing/adding.h"
#include "app/shell/app.h"
#include "support/fake_clipboard.h"
#include "support/pointer_script.h"
#include "support/test_app.h"
#include "ui/recording_painter.h"

namespace qv {
namespace {

const Rect kCanvas{{0, 0}, {1200, 800}};

// 2 × 2: top-left red, top-right green, bottom-left blue, bottom-right white.
Picture corners() {
  Picture p = make_picture(2, 2, 0, 0, 0, 255);
  const Color colors[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  // Pixels are four bytes apart, so color i starts at byte i * 4. Just three bytes are written,
  // which leaves the alpha of 255 set by make_picture.
  for (std::size_t i = 0; i < 4; ++i)
    std::copy(colors[i].begin(), colors[i].end(), p.rgba.begin() + static_cast<std::ptrdiff_t>(i * 4));
  return p;
}

constexpr Color kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

TEST(ReadoutText, HexHsvAndValue) {
  struct Case {
    Color color;
    const char* text;
  };
  // Hue is rounded and kept positive: for {255, 0, 128} it is 60 * (0 - 128) / 255, about -30,
  // shown as 330. Grays and black have no hue and show 0. Value is L*, not the V of HSV, so pure
  // red and pure blue share V 100% but read 53 and 32.
  const Case cases[] = {
      {kRed, "#FF0000\nH 0\u00b0  S 100%  V 100%\nValue (L*) 53"},
      {kBlue, "#0000FF\nH 240\u00b0  S 100%  V 100%\nValue (L*) 32"},
      {{128, 128, 128}, "#808080\nH 0\u00b0  S 0%  V 50%\nValue (L*) 54"},
      {{0, 0, 0}, "#000000\nH 0\u00b0  S 0%  V 0%\nValue (L*) 0"},
      {{255, 0, 128}, "#FF0080\nH 330\u00b0  S 100%  V 100%\nValue (L*) 55"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(readout_text(c.color), c.text);
}

// The displayed top-left corner of a card, turned and mirrored every way.
TEST(PicturePixel, TheShownCornerInEveryOrientation) {
  struct Case {
    std::uint8_t rotation;
    bool flip;
    Color top_left;
  };
  // Each rotation step is a clockwise quarter turn, and the mirroring applies to the turned
  // picture. With rotation 1 the top row reads blue, red; flipping that puts red at the top left.
  // Flipping before turning would give white there instead.
  const Case cases[] = {
      {0, false, kRed},   {0, true, kGreen}, {1, false, kBlue},  {1, true, kRed},
      {2, false, kWhite}, {2, true, kBlue},  {3, false, kGreen}, {3, true, kWhite},
  };
  const Picture pixels = corners();
  const Rect rect{{10, 10}, {110, 110}};
  for (const Case& c : cases) {
    Item item = new_item(1);
    item.rotation = c.rotation;
    item.flip_x = c.flip;
    EXPECT_EQ(picture_pixel(pixels, item, rect, {11, 11}), c.top_left)
        << "rotation " << int(c.rotation) << " flip " << c.flip;
  }
  // The very edges stay inside the picture; a crop shows its part only.
  Item cropped = new_item(1);
  // The far corner is at fraction 1 on both axes, which would be column 2 of a two-column picture,
  // so the index has to be held at 1. Points outside the rect are held to the nearest edge in the
  // same way.
  EXPECT_EQ(picture_pixel(pixels, cropped, rect, {110, 110}), kWhite);
  EXPECT_EQ(picture_pixel(pixels, cropped, rect, {-50, 500}), kBlue);
  // This crop keeps just the top-right quarter, a single green pixel, so opposite corners of the
  // card both have to read green.
  cropped.crop = {0.5f, 0.0f, 1.0f, 0.5f};
  EXPECT_EQ(picture_pixel(pixels, cropped, rect, {11, 11}), kGreen);
  EXPECT_EQ(picture_pixel(pixels, cropped, rect, {109, 109}), kGreen);
}

TEST(SwatchColor, ColumnsOnWideCardsRowsOnTallOnes) {
  const std::vector<Color> six = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}};
  const Rect wide{{0, 0}, {300, 50}};
  const Rect tall{{0, 0}, {50, 300}};
  // Six colors over 300 units give bands 50 wide. At 175 the band is 175 / 50 = 3 rounded down,
  // the fourth color; at exactly 300 the result would be 6 and is held to the last one. Unlike
  // picture_pixel, a point outside the card gives no color, and so does an empty palette.
  EXPECT_EQ(swatch_color(six, wide, {25, 49}), (Color{1, 0, 0}));
  EXPECT_EQ(swatch_color(six, wide, {175, 10}), (Color{4, 0, 0}));
  EXPECT_EQ(swatch_color(six, wide, {300, 50}), (Color{6, 0, 0}));
  EXPECT_EQ(swatch_color(six, tall, {49, 175}), (Color{4, 0, 0}));
  EXPECT_EQ(swatch_color(six, tall, {10, 49}), (Color{1, 0, 0}));
  EXPECT_FALSE(swatch_color(six, wide, {301, 10}));
  EXPECT_FALSE(swatch_color({}, wide, {10, 10}));
}

TEST(ReadoutCorner, FlipsBeforeTheCanvasEdges) {
  const Rect canvas{{0, 0}, {1000, 800}};
  const Vec2 block{120, 48};  // the swatch is 48 wide, so the whole readout is 176
  // The readout sits 18 from the pointer on both axes, and each axis flips by itself. At x 980 the
  // right side would end at 980 + 18 + 176 = 1174, past 1000, so it moves to the left; at y 780
  // the bottom would be 846, past 800, so it moves up.
  EXPECT_EQ(readout_corner(canvas, {100, 100}, block), (Vec2{118, 118}));
  EXPECT_EQ(readout_corner(canvas, {980, 100}, block), (Vec2{980 - 18 - 176, 118}));
  EXPECT_EQ(readout_corner(canvas, {100, 780}, block), (Vec2{118, 780 - 18 - 48}));
  EXPECT_EQ(readout_corner(canvas, {795, 723}, block).x, 813);  // 795 + 18 + 176 + 10 = 999 fits
}

// The fake clipboard is shared with the app, so a test can read what was copied and make later
// copies fail. `t` has to be declared before `app`, which refers into it.
struct PickerApp : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;
  std::shared_ptr<testing::FakeClipboard> clipboard = std::make_shared<testing::FakeClipboard>();

  PickerApp() { picker_board(app, clipboard); }

  // A picture with its picking copy at (0, 0) 100 × 100, a palette beside it, the picker on.
  static void picker_board(App& app, std::shared_ptr<testing::FakeClipboard> clipboard) {
    // Static and given its app, so that tests without this fixture can build the same board.
    app.clipboard = std::move(clipboard);
    Item item = new_item(1);
    item.file = "a.png";
    item.size = {100, 100};
    Item palette = new_item(2);
    palette.kind = Kind::Palette{{{9, 8, 7}, {6, 5, 4}}};
    palette.pos = {200, 0};
    palette.size = {100, 50};
    app.board.items = {item, palette};
    // Two pixels across 100 units make each color a 50 × 50 quarter of the card: (10, 90) is blue,
    // (90, 90) white.
    app.pictures.pixels["a.png"] = corners();
    app.study.color_picker = true;
  }
};

TEST_F(PickerApp, ReadsThePicturesOwnColoursWhateverTheView) {
  // Both whole-board views change how the card is drawn, but the picked color has to stay that of
  // the picture itself.
  app.study.color_blind = ColorBlind::Protanopia;
  app.study.board_values = BoardValues::Tones3;
  EXPECT_EQ(pick_color(app, kCanvas, {10, 10}), kRed);
  EXPECT_EQ(pick_color(app, kCanvas, {90, 90}), kWhite);
  // The palette starts at x 200 with two columns of 50, so x 260 falls in the second.
  EXPECT_EQ(pick_color(app, kCanvas, {260, 10}), (Color{6, 5, 4}));
  EXPECT_FALSE(pick_color(app, kCanvas, {150, 10}));  // the gap between them
  app.pictures.pixels.clear();
  EXPECT_FALSE(pick_color(app, kCanvas, {10, 10}));  // no picking copy yet
}

TEST_F(PickerApp, AClickCopiesTheHexAndIsUsedUp) {
  testing::PointerScript pointer(app, t.clock);
  pointer.click({10, 90});
  EXPECT_EQ(clipboard->texts, std::vector<std::string>{"#0000FF"});
  EXPECT_EQ(testing::hint_text(app), "Copied #0000FF");
  EXPECT_TRUE(app.editing.selection.empty()) << "the press selects nothing";

  clipboard->refuse = true;
  // True means the press was used, not that the copy worked: over a color a failed copy still
  // keeps the press from selecting, as the click at (50, 50) below shows.
  EXPECT_TRUE(copy_picked_color(app, kCanvas, {10, 10}));
  EXPECT_EQ(testing::hint_text(app), "Couldn't copy: no clipboard");

  // Over nothing the press goes on as without the picker.
  EXPECT_FALSE(copy_picked_color(app, kCanvas, {150, 10}));
  pointer.click({50, 50});
  EXPECT_TRUE(app.editing.selection.empty());
  clipboard->refuse = false;
  // With the pixels gone there is no color under the pointer, so the same click now reaches
  // selection.
  app.pictures.pixels.clear();
  pointer.click({50, 50});
  EXPECT_EQ(app.editing.selection, (std::unordered_set<std::uint64_t>{1}));
}

// The active tool and crop mode take the press before the picker: with the picker turned on
// after them (J or X, then I), a press or drag over a picture does what the mode is for and
// copies nothing.
TEST(PickerOrder, TheActiveToolAndCropModeTakeThePressFirst) {
  struct Case {
    const char* mode;
    void (*start)(App&);
    bool (*took_it)(const App&);
  };
  const Case cases[] = {
      {"perspective",
       [](App& a) {
         a.study.tool = ToolPerspective{1, std::nullopt};
       },
       [](const App& a) { return a.board.items[0].vanishing.size() == 1; }},
      {"measure", [](App& a) { a.study.tool = ToolMeasure{}; },
       [](const App& a) { return std::get<ToolMeasure>(a.study.tool).unit.has_value(); }},
      {"crop",
       [](App& a) {
         a.editing.selection = {1};
         toggle_crop_mode(a);
       },
       [](const App& a) {
         return a.study.crop_mode && a.board.items[0].crop != Rect4{0, 0, 1, 1};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    testing::TestApp t;
    App& app = *t.app;
    auto clipboard = std::make_shared<testing::FakeClipboard>();
    PickerApp::picker_board(app, clipboard);
    // picker_board leaves the picker on. It is turned off here so that the toggle after start()
    // switches it on last, the order in which it could wrongly win the press.
    app.study.color_picker = false;
    c.start(app);
    toggle_color_picker(app);
    ASSERT_TRUE(app.study.color_picker);
    testing::PointerScript pointer(app, t.clock);
    // Starts on the red quarter, where the picker by itself would copy a color. The move is long
    // enough for measuring to set its unit and for the crop to change.
    pointer.drag({10, 10}, {{60, 60}});
    EXPECT_TRUE(c.took_it(app));
    EXPECT_TRUE(clipboard->texts.empty());
  }
}

TEST_F(PickerApp, TheReadoutShowsTheSwatchTextAndRing) {
  RecordingPainter painter;
  show_color_readout(app, painter, {{0, 0}, {1200, 800}}, {10, 10});
  EXPECT_EQ(painter.texts(), std::vector<std::string>{readout_text(kRed)});
  const auto fills = painter.all<paint_record::FillRect>();
  // The second fill is the swatch in the picked color. Over the gap at (150, 10) nothing at all
  // may be painted, not even an empty block.
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[1].color, PremulColor::opaque(255, 0, 0));
  EXPECT_EQ(painter.all<paint_record::StrokeCircle>().size(), 2u);
  painter.clear();
  show_color_readout(app, painter, {{0, 0}, {1200, 800}}, {150, 10});
  EXPECT_TRUE(painter.records.empty());
}

TEST_F(PickerApp, TheKeyTogglesWithItsHints) {
  // The fixture starts with the picker on, so the first toggle turns it off.
  toggle_color_picker(app);
  EXPECT_FALSE(app.study.color_picker);
  EXPECT_EQ(testing::hint_text(app), "Color picker off");
  toggle_color_picker(app);
  EXPECT_EQ(testing::hint_text(app), "Color picker on: hover an image, click to copy its color");
}

}  // namespace
}  // namespace qv
