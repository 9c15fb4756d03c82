/*
 * Paints image slots into a recording painter and compares the recorded strokes, fills, texts and
 * dashed borders with exact numbers and colours. The icon size is checked on its own first; the
 * other tests paint a whole slot while varying label, zoom, editing, highlight or opacity. Each
 * painted slot gets a fresh painter, so counts and indices such as the first text refer to that
 * one slot.
 */
#include "app/canvas/slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/canvas/decorations.h"
#include "ui/recording_painter.h"

namespace qv {
namespace {

using namespace paint_record;

TEST(Slot, IconSide) {
  // The three results fit 0.3 of the shorter side, held between 10 and 90: 20 gives 6, raised to
  // 10; 400 gives 120, cut to 90; 150 gives 45.
  EXPECT_EQ(slot_icon_side({{0, 0}, {20, 200}}), 10.0f);
  EXPECT_EQ(slot_icon_side({{0, 0}, {600, 400}}), 90.0f);
  EXPECT_FLOAT_EQ(slot_icon_side({{0, 0}, {200, 150}}), 45.0f);
}

TEST(Slot, LabelChoiceAndWhereTheIconSits) {
  const Rect rect{{0, 0}, {300, 200}};
  const struct {
    std::string label;
    float zoom;
    bool editing;
    std::vector<std::string> texts;
    // The rect is 200 high, so 100 is its middle; room for a label or an editor raises the icon by
    // 0.9 × 18 = 16.2, to 83.8.
    float icon_centre_y;
  } cases[] = {
      {"Hero", 1.0f, false, {"Hero"}, 100.0f - 0.9f * 18.0f},
      {"   ", 1.0f, false, {"Drop an image here"}, 100.0f - 0.9f * 18.0f},
      {"Hero", 0.35f, false, {}, 100.0f},               // 18 × 0.35 = 6.3: no label, the icon centred
      {"Hero", 1.0f, true, {}, 100.0f - 0.9f * 18.0f},  // raised under the editor
  };
  for (const auto& c : cases) {
    RecordingPainter painter;
    paint_slot(painter, rect, c.label, c.zoom, 1.0f, false, c.editing);
    EXPECT_EQ(painter.texts(), c.texts) << c.label;
    const auto strokes = painter.all<StrokeRect>();
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_FLOAT_EQ(strokes[0].rect.center().y, c.icon_centre_y) << c.label;
    // The shorter side is 200, so 60 wide in every case: the zoom decides about the label but does
    // not scale the icon.
    EXPECT_FLOAT_EQ(strokes[0].rect.width(), 60.0f);
    EXPECT_FLOAT_EQ(strokes[0].rect.height(), 0.78f * 60.0f);
  }
}

TEST(Slot, HighlightedWhileADropWouldFillIt) {
  for (const bool lit : {false, true}) {
    RecordingPainter painter;
    paint_slot(painter, {{0, 0}, {300, 200}}, "", 1.0f, 1.0f, lit, false);
    const auto border = painter.all<DashedPath>();
    ASSERT_EQ(border.size(), 1u);
    EXPECT_EQ(border[0].width, lit ? 2.5f : 1.5f);
    EXPECT_EQ(border[0].color, lit ? ACCENT : PremulColor::opaque(140, 140, 140));
    EXPECT_EQ(border[0].dash, 8.0f);
    EXPECT_EQ(border[0].gap, 6.0f);
    const auto background = painter.all<FillRect>();
    ASSERT_EQ(background.size(), 1u);
    EXPECT_EQ(background[0].color, lit ? ACCENT.at(0.14f) : (PremulColor{9, 9, 9, 9}));
    // The invitation in the line colour at 80 %.
    EXPECT_EQ(painter.all<Text>()[0].color, border[0].color.at(0.8f));
  }
}

TEST(Slot, FadesAllItsPartsWithTheItem) {
  RecordingPainter painter;
  paint_slot(painter, {{0, 0}, {300, 200}}, "Hero", 1.0f, 0.5f, false, false);
  EXPECT_EQ(painter.all<DashedPath>()[0].color, PremulColor::opaque(140, 140, 140).at(0.5f));
  EXPECT_EQ(painter.all<Text>()[0].color, PremulColor::opaque(225, 225, 225).at(0.5f));
  // Half of the 9 in the plain background is 4.5, stored as 5.
  EXPECT_EQ(painter.all<FillRect>()[0].color, (PremulColor{5, 5, 5, 5}));
}

}  // namespace
}  // namespace qv
