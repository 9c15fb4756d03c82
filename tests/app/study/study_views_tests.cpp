/*
 * Checks the study views at both levels: a mode stored on each picture, and color-blind or value
 * modes that cover the whole board. Cycling a picture's mode edits the board, so it adds an undo
 * step and marks it as changed; cycling a board mode does neither. The last test shows how both
 * levels come together in the one filter a card is drawn with.
 */
#include "app/study/study_views.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editing/adding.h"
#include "app/shell/app.h"
#include "support/test_app.h"

namespace qv {
namespace {

Item picture(std::uint64_t id, Analysis analysis = Analysis::None) {
  Item item = new_item(id);
  item.size = {100, 100};
  item.analysis = analysis;
  return item;
}

// The first selected picture in board order sets the starting mode, and the mode after it goes to
// the whole selection. In the first case Saturation leads to Detail, and the second picture jumps
// there from None instead of taking its own next step.
TEST(CycleStudyView, AllSelectedPicturesTakeTheModeAfterTheFirstOnes) {
  struct Case {
    const char* name;
    std::vector<Analysis> modes;  // of the selected pictures, in list order
    bool forward;
    Analysis expected;
    const char* hint;
  };
  // The cycle runs from None through Values3 up to Squint and wraps at both ends. A stored value
  // outside the enum must not be stepped from, so 9 acts as None and goes forward to Values3.
  const Case cases[] = {
      {"first in list order decides",
       {Analysis::Saturation, Analysis::None},
       true,
       Analysis::Detail,
       "Noise / detail map"},
      {"backwards from none wraps", {Analysis::None}, false, Analysis::Squint, "Squint (big shapes)"},
      {"forwards from squint wraps", {Analysis::Squint}, true, Analysis::None, "Normal view"},
      {"a foreign value counts as none",
       {static_cast<Analysis>(9)},
       true,
       Analysis::Values3,
       "Values: 3 tones"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestApp t;
    App& app = *t.app;
    for (std::size_t i = 0; i < c.modes.size(); ++i) {
      app.board.items.push_back(picture(i + 1, c.modes[i]));
      app.editing.selection.insert(i + 1);
    }
    // The note is selected along with the pictures and added last, so back() finds it below.
    Item note = new_item(99);
    note.kind = Kind::Note{};
    app.board.items.push_back(note);
    app.editing.selection.insert(99);
    cycle_study_view(app, c.forward);
    for (std::size_t i = 0; i < c.modes.size(); ++i)
      EXPECT_EQ(app.board.items[i].analysis, c.expected);
    EXPECT_EQ(app.board.items.back().analysis, Analysis::None) << "notes are left alone";
    EXPECT_EQ(testing::hint_text(app), c.hint);
    // One step for the whole selection, so a single undo brings back the modes of all the
    // pictures.
    EXPECT_EQ(app.editing.undo.size(), 1u);
    EXPECT_TRUE(app.dirty_since);
  }
}

// A selection without pictures changes nothing, so it must leave no undo step and no change time,
// just the hint.
TEST(CycleStudyView, NotesOnlySayWhatToSelect) {
  testing::TestApp t;
  App& app = *t.app;
  Item note = new_item(1);
  note.kind = Kind::Note{};
  app.board.items = {note};
  app.editing.selection = {1};
  cycle_study_view(app, true);
  EXPECT_EQ(testing::hint_text(app), "Select images first");
  EXPECT_TRUE(app.editing.undo.empty());
  EXPECT_FALSE(app.dirty_since);
}

// Whole-board modes are not saved: neither undo nor the change time moves.
TEST(BoardModes, CycleWithTheirHintsAndLeaveTheBoardAlone) {
  testing::TestApp t;
  App& app = *t.app;
  app.board.items = {picture(1)};
  const std::vector<std::string> blind = {
      "Color-blind check: deuteranopia (no green, the most common)", "Color-blind check: protanopia (no red)",
      "Color-blind check: tritanopia (no blue, rare)", "Back to normal color vision"};
  // Matched by index with the hints above. The check starts off, so the first press gives
  // Deuteranopia and the fourth returns to no check.
  const std::vector<std::optional<ColorBlind>> states = {ColorBlind::Deuteranopia, ColorBlind::Protanopia,
                                                         ColorBlind::Tritanopia, std::nullopt};
  for (std::size_t i = 0; i < blind.size(); ++i) {
    cycle_color_blind(app);
    EXPECT_EQ(app.study.color_blind, states[i]);
    EXPECT_EQ(testing::hint_text(app), blind[i]);
  }
  // The cycle ends on InColor, where the app began, so three presses come full circle.
  const std::vector<std::pair<BoardValues, std::string>> values = {
      {BoardValues::Gray, "Values: whole board in grayscale"},
      {BoardValues::Tones3, "Values: whole board in 3 tones"},
      {BoardValues::InColor, "Back to color"}};
  for (const auto& [state, text] : values) {
    cycle_board_values(app);
    EXPECT_EQ(app.study.board_values, state);
    EXPECT_EQ(testing::hint_text(app), text);
  }
  EXPECT_TRUE(app.editing.undo.empty());
  EXPECT_FALSE(app.dirty_since);
}

// A whole-board mode replaces the item's own filter completely: with Tritanopia set, neither the
// three tones nor the adjustment of 20 is part of the result. With both board modes off, the
// item's analysis becomes the base that the adjustment is applied to.
TEST(CardFilter, TheCheckHidesTheItemsOwnViewUntilItIsOff) {
  Item item = picture(1, Analysis::Values3);
  item.adjust = {20, 0, 0};
  EXPECT_EQ(card_filter(ColorBlind::Tritanopia, BoardValues::InColor, item),
            Filter(Filter::ColorBlind{ColorBlind::Tritanopia}));
  EXPECT_EQ(card_filter(std::nullopt, BoardValues::InColor, item),
            Filter(Filter::Adjusted{BaseFilter::Analysis{Analysis::Values3}, 20, 0, 0}));
  // The gray flag is not used once a mode is set.
  item.analysis = Analysis::Detail;
  item.grayscale = true;
  EXPECT_EQ(item_filter(item), Filter(Filter::Adjusted{BaseFilter::Analysis{Analysis::Detail}, 20, 0, 0}));
  // The board's Gray wins over an item that has its own analysis, gray flag and adjustment all at
  // once.
  EXPECT_EQ(card_filter(std::nullopt, BoardValues::Gray, item), Filter(Filter::Gray{}));
}

}  // namespace
}  // namespace qv
