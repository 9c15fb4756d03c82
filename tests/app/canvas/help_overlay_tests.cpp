/*
 * Follows the shortcut help from its measurements to the painted panel. Sections are packed into
 * columns by the canvas height, help_layout measures those columns and places them at the top
 * right, and paint_help_overlay paints the result and keeps the panel's rect in the canvas state.
 * Most expected numbers can be worked out by hand because RecordingPainter gives text a fixed
 * width per character. The language is global and changes the measured widths.
 */
#include "app/canvas/help_overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/canvas/paint.h"
#include "app/shell/app.h"
#include "i18n/i18n.h"
#include "support/test_app.h"
#include "ui/recording_painter.h"

namespace qv {
namespace {

using paint_record::FillRect;
using paint_record::Text;

TEST(HelpOverlay, SectionsPackIntoColumnsByCanvasHeight) {
  std::vector<float> heights;
  for (const ShortcutSection& section : SHORTCUT_SECTIONS)
    heights.push_back(help_section_height(section));
  // A section takes 26 for its heading, 18 for each row and 12 for the gap below: 17 rows give 26
  // + 306 + 12 = 344.
  EXPECT_EQ(heights, (std::vector<float>{344, 200, 182, 236, 110, 164}));

  struct Case {
    float canvas_height;
    HelpColumns columns;
  };
  const HelpColumns six = {{0}, {1}, {2}, {3}, {4}, {5}};
  // The limit is the canvas height less 80, but at least 200. A canvas of 800 allows 720: 344 +
  // 200 = 544 fits, adding 182 makes 726 and opens a new column, and the last four sections fill
  // that one with 692. At 1315 the limit is 1235, one short of the full 1236, so the last section
  // moves over.
  for (const Case& c : {
           Case{800, {{0, 1}, {2, 3, 4, 5}}},
           Case{280, six},  // the limit is 200: each section alone
           Case{100, six},
           Case{1316, {{0, 1, 2, 3, 4, 5}}},  // 1,236 fits under 1316 - 80
           Case{1315, {{0, 1, 2, 3, 4}, {5}}},
           Case{1000, {{0, 1, 2}, {3, 4, 5}}},
       }) {
    SCOPED_TRACE(c.canvas_height);
    EXPECT_EQ(pack_help_columns(SHORTCUT_SECTIONS, c.canvas_height), c.columns);
  }
}

// Sections small enough to work the numbers out by hand. The recording painter measures every
// character as half the size wide.
constexpr std::array<ShortcutRow, 2> kFirstRows{{{"Ctrl+K", "cut"}, {"X", "a longer one"}}};
constexpr std::array<ShortcutRow, 1> kSecondRows{{{"Shift+Home", "go"}}};
constexpr std::array<ShortcutSection, 2> kSmall{{{"One", kFirstRows}, {"Two", kSecondRows}}};

TEST(HelpOverlay, LayoutOfTheColumnsAndThePanel) {
  RecordingPainter painter;
  // 74 + 56 = 130 fits under the limit of 200: one column.
  HelpLayout one = help_layout(painter, kSmall, Rect{{0, 0}, {1000, 250}});
  ASSERT_EQ(one.columns, (HelpColumns{{0, 1}}));
  ASSERT_EQ(one.widths.size(), 1u);
  EXPECT_EQ(one.widths[0], (HelpWidths{10 * 6.0f, 12 * 6.5f}));  // "Shift+Home", "a longer one"
  // The width is keys, a gap of 14 and descriptions: 60 + 14 + 78 = 152. The height adds 30 for
  // the title line above the columns.
  EXPECT_EQ(one.content_size, (Vec2{60 + 14 + 78, 30 + 130}));
  EXPECT_EQ(one.origin, (Vec2{1000 - 152 - 26, 14}));
  // The content ends 26 from the canvas's right edge and starts 14 below its top; the panel
  // reaches 12 further out on every side.
  EXPECT_EQ(one.panel, (Rect{{1000 - 152 - 26 - 12, 2}, {1000 - 26 + 12, 14 + 160 + 12}}));

  // A section taller than the limit takes a column of its own.
  constexpr std::array<ShortcutRow, 12> tall{};
  // Twelve rows make 26 + 216 + 12 = 254, over the limit of 200. The rows hold empty texts, so
  // this column measures zero for both widths.
  const std::array<ShortcutSection, 2> split{{{"Tall", tall}, {"Two", kSecondRows}}};
  HelpLayout two = help_layout(painter, split, Rect{{100, 50}, {1100, 330}});
  ASSERT_EQ(two.columns, (HelpColumns{{0}, {1}}));
  EXPECT_EQ(two.widths[0], (HelpWidths{0, 0}));
  // An empty column still takes its inner gap of 14, and 28 separates the columns: 14 + 28 + 87 =
  // 129.
  const float width = (0 + 14 + 0) + 28 + (60 + 14 + 13);
  // The tallest column sets the height, here the one with twelve rows.
  EXPECT_EQ(two.content_size, (Vec2{width, 30 + 26 + 18 * 12 + 12}));
  EXPECT_EQ(two.origin, (Vec2{1100 - width - 26, 64}));

  // On a narrow canvas the content keeps 12 points from the left edge and runs past the right.
  HelpLayout narrow = help_layout(painter, kSmall, Rect{{40, 0}, {150, 250}});
  // Aligned to the right, the content would start at 150 - 152 - 26 = -28, so it is held at 40 +
  // 12 = 52 instead.
  EXPECT_EQ(narrow.origin.x, 52.0f);
  EXPECT_EQ(narrow.panel.min.x, 40.0f);
  EXPECT_GT(narrow.panel.max.x, 150.0f);
}

TEST(HelpOverlay, FoldingARowKeepsTheWiderOfEach) {
  RecordingPainter painter;
  const ShortcutRow row{"Ctrl+K", "cut"};
  EXPECT_EQ(measure_help_row(painter, {}, row), (HelpWidths{36, 19.5f}));
  // Keys and descriptions are compared separately: the earlier 50 beats 36, while the new 19.5
  // beats 10.
  EXPECT_EQ(measure_help_row(painter, {50, 10}, row), (HelpWidths{50, 19.5f}));
}

TEST(HelpOverlay, UpperCaseByFullUnicodeMapping) {
  EXPECT_EQ(upper_case("Add & move around"), "ADD & MOVE AROUND");
  EXPECT_EQ(upper_case("Añadir y moverse"), "AÑADIR Y MOVERSE");
  EXPECT_EQ(upper_case("Imágenes"), "IMÁGENES");
  EXPECT_EQ(upper_case("col·lecció"), "COL·LECCIÓ");
  // One letter becomes two here, so the result can have more letters than the input.
  EXPECT_EQ(upper_case("Straße"), "STRASSE");
  EXPECT_EQ(upper_case(""), "");
}

struct HelpPaint : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;
  RecordingPainter painter;
  const Rect canvas{{0, 0}, {1280, 800}};

  // The language outlives the test, so one that ends in Spanish would change the texts seen by
  // later tests.
  void TearDown() override { set_language(ENGLISH); }
};

TEST_F(HelpPaint, PaintsThePanelAndKeepsItsRect) {
  app.canvas_state.help_open = true;
  paint_help_overlay(painter, app, canvas);
  const HelpLayout layout = help_layout(painter, SHORTCUT_SECTIONS, canvas);
  ASSERT_TRUE(app.canvas_state.help_rect);
  EXPECT_EQ(*app.canvas_state.help_rect, layout.panel);
  EXPECT_EQ(layout.panel.min.y, 2.0f);
  // The second column is the taller one: 692 against 344 + 200 = 544 in the first.
  EXPECT_EQ(layout.panel.max.y, 14.0f + 30 + 692 + 12);

  const auto fills = painter.all<FillRect>();
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].rect, layout.panel);
  EXPECT_EQ(fills[0].color, HELP_PANEL);
  EXPECT_EQ(fills[0].radius, 8.0f);

  const auto texts = painter.all<Text>();
  // One title, six headings, and a key text and a description for each of the 56 rows.
  ASSERT_EQ(texts.size(), 1u + 6 + 2 * 56);
  const Vec2 o = layout.origin;
  EXPECT_EQ(texts[0].text, "Quiverlen 0.5.0  \u00b7  shortcuts");
  EXPECT_EQ(texts[0].top_left, o);
  EXPECT_EQ(texts[0].size, 15.0f);
  EXPECT_EQ(texts[0].color, WHITE);
  EXPECT_EQ(texts[1].text, "ADD & MOVE AROUND");
  // Columns start 30 below the origin. The heading sits 4 into its section and the first row 26,
  // hence 34 here and 56 for the first key.
  EXPECT_EQ(texts[1].top_left, (o + Vec2{0, 34}));
  EXPECT_EQ(texts[1].size, 11.5f);
  EXPECT_EQ(texts[1].color, ACCENT);
  EXPECT_EQ(texts[2].text, "Drag & drop / Ctrl+V");
  EXPECT_EQ(texts[2].font, FontFamily::Monospace);
  EXPECT_EQ(texts[2].top_left, (o + Vec2{0, 56}));
  EXPECT_EQ(texts[2].color, PremulColor::opaque(170, 205, 255));
  const float k0 = layout.widths[0].keys;
  EXPECT_EQ(texts[3].text, "add images, or any file as a card");
  EXPECT_EQ(texts[3].top_left, (o + Vec2{k0 + 14, 55}));
  EXPECT_EQ(texts[3].size, 13.0f);
  EXPECT_EQ(texts[3].color, PremulColor::opaque(205, 205, 205));
  // "Arrange" follows the 17 rows and the gap in the first column; "Images" opens the second.
  EXPECT_EQ(texts[36].text, "ARRANGE");
  // Index 36 comes after the title, the first heading and 17 × 2 row texts. Nine rows in this
  // section then put the next heading at 36 + 1 + 18 = 55.
  EXPECT_EQ(texts[36].top_left, (o + Vec2{0, 30 + 344 + 4}));
  EXPECT_EQ(texts[55].text, "IMAGES");
  EXPECT_EQ(texts[55].top_left, (o + Vec2{k0 + 14 + layout.widths[0].description + 28, 34}));

  app.canvas_state.help_open = false;
  painter.clear();
  paint_help_overlay(painter, app, canvas);
  // Painting while closed also drops the rect kept from the last open frame, so no stale panel
  // area is left behind.
  EXPECT_FALSE(app.canvas_state.help_rect);
  EXPECT_TRUE(painter.records.empty());
}

TEST_F(HelpPaint, FollowsTheLanguage) {
  app.canvas_state.help_open = true;
  // This has to be measured before the language changes, because the layout measures the
  // translated texts.
  const HelpLayout english = help_layout(painter, SHORTCUT_SECTIONS, canvas);
  set_language(SPANISH);
  paint_help_overlay(painter, app, canvas);
  const HelpLayout spanish = help_layout(painter, SHORTCUT_SECTIONS, canvas);
  EXPECT_NE(spanish.widths[0], english.widths[0]);
  EXPECT_EQ(*app.canvas_state.help_rect, spanish.panel);
  const std::vector<std::string> texts = painter.texts();
  EXPECT_EQ(texts[0], "Quiverlen 0.5.0  \u00b7  atajos");
  EXPECT_EQ(texts[1], "AÑADIR Y MOVERSE");
  EXPECT_EQ(texts[2], "Arrastrar y soltar / Ctrl+V");
}

}  // namespace
}  // namespace qv
