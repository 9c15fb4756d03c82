/*
 * Checks how note, frame and palette cards are measured and painted, by painting onto a
 * RecordingPainter and reading back the fills and texts it received. A note takes two steps:
 * measure_note wraps its text at zoom 1 into line ranges and a height, and paint_note draws from
 * that layout at the zoom the ItemPaint carries. Frames and palettes are painted straight from the
 * item. One test measures with the real interface fonts, to hold the drawn lines to the measured
 * ones.
 */
#include "app/canvas/note_cards.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <set>
#include <string>
#include <vector>

#include "i18n/i18n.h"
#include "support/imgui_frame.h"
#include "ui/fonts.h"
#include "ui/imgui_painter.h"
#include "ui/recording_painter.h"

namespace qv {
namespace {

using namespace paint_record;

Item item_of(Kind kind, Vec2 size) {
  Item item;
  item.id = 1;
  item.size = size;
  item.kind = std::move(kind);
  return item;
}

// Passing the same rect as unmoved describes a card at rest. Tests that need editing or fading
// change the returned value.
ItemPaint at_zoom(const Item& item, float zoom, Vec2 origin = {10, 10}) {
  const Rect rect = Rect::from_min_size(origin, item.size * zoom);
  return {.item = item, .rect = rect, .unmoved = rect, .zoom = zoom};
}

TEST(NoteMeasure, HeightIsTheLinesWithAFloorOfOneLineAndTheInsets) {
  RecordingPainter painter;  // 9 wide per code point at 18
  // The wrap width is the card width less 24 for two insets of 12. "two words" gets 69 − 24 = 45,
  // exactly the five letters of "words", so it breaks once: 2 × 18 + 24 = 60. "narrow" would wrap
  // at 10 − 24 = −14; the floor of 1 leaves one letter a line, 6 × 18 = 108. A single line counts
  // as 23.4 rather than 18, which also gives an empty note its height.
  const struct {
    std::string text;
    float width;
    std::size_t lines;
    float height;
  } cases[] = {
      {"", 200.0f, 1, 23.4f + 24.0f},
      {"     ", 200.0f, 1, 23.4f + 24.0f},  // only spaces: measured as they are, one line
      {"one line", 200.0f, 1, 23.4f + 24.0f},
      {"two words", 24.0f + 45.0f, 2, 36.0f + 24.0f},
      {"a\nb\nc", 200.0f, 3, 54.0f + 24.0f},
      {"narrow", 10.0f, 6, 108.0f + 24.0f},  // the wrap width is at least 1
  };
  for (const auto& c : cases) {
    const NoteLayout layout = measure_note(painter, c.text, c.width);
    EXPECT_EQ(layout.lines.size(), c.lines) << c.text;
    EXPECT_FLOAT_EQ(layout.height, c.height) << c.text;
  }
}

TEST(NoteMeasure, MeasuredAgainOnlyWhenTheTextOrWidthChanges) {
  RecordingPainter painter;
  NoteLayouts layouts;
  // Comparing addresses shows that an unchanged request gets the stored layout back. The pointer
  // is read only before the calls that measure again, since those may replace what it points at.
  const NoteLayout* first = &note_layout(layouts, painter, 3, 7, "some text", 200.0f);
  EXPECT_EQ(&note_layout(layouts, painter, 3, 7, "some text", 200.0f), first);
  EXPECT_EQ(first->lines.size(), 1u);
  // Width 60 leaves 36 to wrap in, four letters of 9, so "some" and "text" part. Width 100 leaves
  // 76, eight letters, so the fourteen spaced letters below go four to a line and need 4 lines.
  EXPECT_EQ(note_layout(layouts, painter, 3, 7, "some text", 60.0f).lines.size(), 2u);
  EXPECT_EQ(note_layout(layouts, painter, 3, 7, "other", 100.0f).lines.size(), 1u);
  EXPECT_EQ(note_layout(layouts, painter, 3, 7, "other", 100.0f).text, "other");
  // Another note in the same place is measured for itself.
  EXPECT_EQ(note_layout(layouts, painter, 3, 8, "a b c d e f g h i j k l m n", 100.0f).lines.size(), 4u);
  EXPECT_EQ(note_layout(layouts, painter, 3, 8, "a b c d e f g h i j k l m n", 100.0f).id, 8u);
}

TEST(NoteCard, EmptyNotesAndTheSmallestZoom) {
  const struct {
    std::string text;
    float zoom;
    bool editing;
    std::vector<std::string> texts;
  } cases[] = {
      {"  \n ", 1.0f, false, {"Empty note"}},
      {"hello", 1.0f, false, {"hello"}},
      {"hello", 0.15f, false, {}},  // 18 × 0.15 = 2.7 is below 3
      {"hello", 0.17f, false, {"hello"}},
      {"hello", 1.0f, true, {}},
  };
  // The layout is measured at width 200 whatever the zoom; paint_note does the scaling. Shadow and
  // body are expected in every case, also where the text is left out.
  for (const auto& c : cases) {
    RecordingPainter painter;
    const Item note = item_of(Kind::Note{c.text, 1}, {200, 100});
    ItemPaint p = at_zoom(note, c.zoom);
    p.editing = c.editing;
    paint_note(painter, p, measure_note(painter, c.text, 200.0f));
    EXPECT_EQ(painter.texts(), c.texts) << c.text << " at " << c.zoom;
    const auto fills = painter.all<FillRect>();
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].color, (PremulColor{0, 0, 0, 70}));          // the shadow
    EXPECT_EQ(fills[1].color, PremulColor::opaque(246, 178, 196));  // colour 1's body
  }
}

TEST(NoteCard, EmptyNoteTextIsDimmedAndEverythingFadesWithTheItem) {
  RecordingPainter painter;
  const Item note = item_of(Kind::Note{"", 4}, {200, 100});
  ItemPaint p = at_zoom(note, 1.0f);
  p.alpha = 0.5f;
  paint_note(painter, p, measure_note(painter, "", 200.0f));
  const auto text = painter.all<Text>();
  ASSERT_EQ(text.size(), 1u);
  // (228, 228, 230) × 0.45 (103, 103, 104) with alpha 115, then × 0.5.
  EXPECT_EQ(text[0].color, (PremulColor{52, 52, 52, 58}));
  // The origin (10, 10) plus the inset of 12.
  EXPECT_EQ(text[0].top_left, (Vec2{22, 22}));
  EXPECT_EQ(painter.all<FillRect>()[0].color, (PremulColor{0, 0, 0, 35}));
}

// The lines drawn are the lines measured at every zoom, with the interface faces, for a text
// whose last line is nearly full.
TEST(NoteCard, DrawnLinesMatchTheMeasureAtEveryZoom) {
  testing::HeadlessImGui gui;
  load_ui_fonts(ImGui::GetIO());
  ImDrawList list(ImGui::GetDrawListSharedData());
  ImGuiPainter real(list);
  const float width = 220.0f;
  const float wrap = width - 24.0f;
  // Grow the last word until one more letter would push it onto a new line.
  std::string text = "Warm light from the left, cool shadows; keep the edges soft ";
  const std::size_t lines_before = measure_note(real, text + "x", width).lines.size();
  std::string word = "x";
  // Asks about one letter more than word holds, so the loop stops at the longest word that still
  // fits. It ends because a growing word must wrap at some point.
  while (measure_note(real, text + word + "x", width).lines.size() == lines_before)
    word += "x";
  text += word;
  const NoteLayout layout = measure_note(real, text, width);
  const auto last = layout.lines.back();
  // Confirms the set-up: the last line is within 18 of the wrap width, so a slightly wider drawing
  // at another size would break it if the text were wrapped again.
  EXPECT_GT(static_cast<Painter&>(real)
                .measure_text(FontFamily::Proportional, 18.0f,
                              std::string_view(text).substr(last.first, last.second))
                .x,
            wrap - 18.0f);

  for (const float zoom : {0.25f, 1.0f, 2.5f, 7.0f}) {
    SCOPED_TRACE(zoom);
    RecordingPainter recorded;
    const Item note = item_of(Kind::Note{text, 0}, {width, layout.height});
    // The layout comes from the real fonts while the drawing is recorded. A wrap width of 0 on
    // each text shows that the painter is not asked to wrap again.
    paint_note(recorded, at_zoom(note, zoom, {0, 0}), layout);
    const auto drawn = recorded.all<Text>();
    ASSERT_EQ(drawn.size(), layout.lines.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_EQ(drawn[i].text, std::string_view(text).substr(layout.lines[i].first, layout.lines[i].second));
      EXPECT_FLOAT_EQ(drawn[i].top_left.y, zoom * (12.0f + 18.0f * static_cast<float>(i)));
      EXPECT_EQ(drawn[i].wrap_width, 0.0f);
    }
    // The last line ends above the bottom inset, so nothing is cut off.
    EXPECT_LE(drawn.back().top_left.y + 18.0f * zoom, zoom * (layout.height - 12.0f) + 1e-3f);
  }
}

TEST(FrameCard, StripTitleAndThresholds) {
  const Item frame = item_of(Kind::Frame{"Refs\tfor the\nhead"}, {300, 20});
  RecordingPainter painter;
  paint_frame_card(painter, at_zoom(frame, 1.0f));
  const auto fills = painter.all<FillRect>();
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].color, (PremulColor{10, 10, 10, 10}));
  EXPECT_EQ(fills[0].radius, 6.0f);
  // A frame lower than 34 z has a strip as tall as itself.
  EXPECT_EQ(fills[1].rect, (Rect{{10, 10}, {310, 30}}));
  EXPECT_EQ(fills[1].corners, static_cast<Corners>(CornerTopLeft | CornerTopRight));
  const auto title = painter.all<Text>();
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(title[0].text, "Refs for the head");  // stays on its line
  // The title starts 10 in from the left edge and is centred on the strip, which runs from y 10 to
  // 30: its middle is 20, and half of the 19 high text is 9.5.
  EXPECT_EQ(title[0].top_left, (Vec2{20, 20 - 9.5f}));
  EXPECT_EQ(title[0].color, PremulColor::opaque(235, 235, 235));

  painter.clear();
  paint_frame_card(painter, at_zoom(frame, 0.2f));  // 19 × 0.2 = 3.8
  EXPECT_TRUE(painter.texts().empty());
  EXPECT_EQ(painter.all<FillRect>()[0].radius, 1.0f);
}

TEST(PaletteCard, SwatchesAndLabels) {
  const Item palette = item_of(
      Kind::Palette{
          {{255, 255, 255}, {0, 0, 0}, {200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {128, 128, 128}}},
      {600, 100});
  RecordingPainter painter;
  // Six colours across 600 get 100 each, so the third starts at 200. A label is two lines of 13,
  // hence the 26 below, and stands 6 above the bottom edge.
  paint_palette_card(painter, at_zoom(palette, 1.0f, {0, 0}), {});
  const auto swatches = painter.all<FillRect>();
  ASSERT_EQ(swatches.size(), 6u);
  EXPECT_EQ(swatches[2].rect, (Rect{{200, 0}, {300, 100}}));
  const auto labels = painter.all<Text>();
  ASSERT_EQ(labels.size(), 6u);
  EXPECT_EQ(labels[0].text, "#FFFFFF\nL* 100");
  EXPECT_EQ(labels[0].color, (PremulColor{0, 0, 0, 200}));
  EXPECT_EQ(labels[1].text, "#000000\nL* 0");
  EXPECT_EQ(labels[1].color, (PremulColor{230, 230, 230, 230}));
  EXPECT_FLOAT_EQ(labels[0].size, 13.0f);
  EXPECT_EQ(labels[0].font, FontFamily::Monospace);
  EXPECT_FLOAT_EQ(labels[0].top_left.x, 6.0f);
  EXPECT_FLOAT_EQ(labels[0].top_left.y, 100.0f - 6.0f - 26.0f);

  painter.clear();
  paint_palette_card(painter, at_zoom(palette, 0.5f, {0, 0}), {});
  EXPECT_EQ(painter.all<FillRect>().size(), 6u);
  EXPECT_TRUE(painter.texts().empty()) << "50 × 50 swatches show no labels";

  // Taller than wide: stacked.
  painter.clear();
  const Item column = item_of(Kind::Palette{{{1, 2, 3}, {4, 5, 6}}}, {60, 200});
  paint_palette_card(painter, at_zoom(column, 1.0f, {0, 0}), {});
  EXPECT_EQ(painter.all<FillRect>()[1].rect, (Rect{{0, 100}, {60, 200}}));
}

TEST(PaletteCard, FollowsTheBoardsModes) {
  const Color red{200, 40, 40};
  // The last case sets both modes: the simulation is applied to the original red and the three
  // tones are left out. The label must name the colour shown, so its first seven characters,
  // #RRGGBB, are compared.
  const struct {
    PaletteModes modes;
    Color shown;
  } cases[] = {
      {{}, red},
      {{std::nullopt, BoardValues::Gray}, value_gray(red, false, 0)},
      {{std::nullopt, BoardValues::Tones3}, value_gray(red, true, 3)},
      {{ColorBlind::Deuteranopia, BoardValues::Tones3}, simulate_color_blind(ColorBlind::Deuteranopia, red)},
  };
  for (const auto& c : cases) {
    RecordingPainter painter;
    paint_palette_card(painter, at_zoom(item_of(Kind::Palette{{red}}, {100, 100}), 1.0f), c.modes);
    ASSERT_EQ(painter.all<FillRect>().size(), 1u);
    EXPECT_EQ(painter.all<FillRect>()[0].color, PremulColor::opaque(c.shown[0], c.shown[1], c.shown[2]));
    EXPECT_EQ(painter.texts()[0].substr(0, 7), swatch_label(c.shown).substr(0, 7));
  }
  // Three tones leave at most three grays, whatever the colours.
  std::set<Color> tones;
  for (const Color& color : {Color{0, 0, 0}, Color{90, 90, 90}, Color{128, 64, 200}, Color{255, 255, 0}}) {
    const Color shown = shown_swatch_color({std::nullopt, BoardValues::Tones3}, color);
    EXPECT_TRUE(shown[0] == shown[1] && shown[1] == shown[2]);
    tones.insert(shown);
  }
  EXPECT_LE(tones.size(), 3u);
  EXPECT_NEAR(lightness({128, 128, 128}), 53.585f, 0.01f);
  // 1 / 255 is 0.00392; divided by 12.92 and multiplied by 903.3 it gives 0.2741.
  EXPECT_NEAR(lightness({1, 1, 1}), 0.2741f, 0.001f);  // the linear part near black
}

}  // namespace
}  // namespace qv
