/*
 * Steps the study views to their next state and picks the filter a card is drawn with. The
 * analysis mode is stored in each item, so cycle_study_view takes an undo step and stamps a
 * change, while the two whole-board modes live in app.study and leave the items alone. card_filter
 * brings them together, so an item's own mode shows again once both board modes are off.
 */
#include "app/study/study_views.h"

#include <array>
#include <string>

#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "i18n/i18n.h"

namespace qv {

namespace {

// cycle_study_view uses an Analysis value as an index into this list, so the order here has to
// follow the enum's values.
constexpr std::array<Analysis, 6> kModes{Analysis::None,       Analysis::Values3, Analysis::Values5,
                                         Analysis::Saturation, Analysis::Detail,  Analysis::Squint};

}  // namespace

void study_hint(App& app, std::string_view english) {
  app.show_hint(std::string(tr(english)));
}

std::string_view analysis_label(Analysis analysis) {
  switch (analysis) {
    case Analysis::None:
      return "Normal view";
    case Analysis::Values3:
      return "Values: 3 tones";
    case Analysis::Values5:
      return "Values: 5 tones";
    case Analysis::Saturation:
      return "Saturation map";
    case Analysis::Detail:
      return "Noise / detail map";
    case Analysis::Squint:
      return "Squint (big shapes)";
  }
  // Reached by a value outside the named modes, which a board file may hold.
  return "Normal view";
}

void cycle_study_view(App& app, bool forward) {
  const std::vector<std::size_t> pictures = selected_images(app.board.items, app.editing.selection);
  if (pictures.empty()) {
    study_hint(app, "Select images first");
    return;
  }
  // A board file may hold a value past the last mode: it counts as the first.
  std::size_t at = static_cast<std::size_t>(app.board.items[pictures.front()].analysis);
  if (at >= kModes.size()) at = 0;
  // Adding one less than the size steps back without going below zero: from 0 it gives 5, Squint,
  // and forward from 5 it gives 0, None.
  const Analysis next = kModes[(at + (forward ? 1 : kModes.size() - 1)) % kModes.size()];
  // Comes before the first write and once for the whole selection, so one undo covers all the
  // pictures.
  push_undo(app);
  for (std::size_t i : pictures)
    app.board.items[i].analysis = next;
  stamp_change(app);
  study_hint(app, analysis_label(next));
}

void cycle_color_blind(App& app) {
  std::optional<ColorBlind>& check = app.study.color_blind;
  if (!check) {
    check = ColorBlind::Deuteranopia;
    study_hint(app, "Color-blind check: deuteranopia (no green, the most common)");
  } else if (*check == ColorBlind::Deuteranopia) {
    check = ColorBlind::Protanopia;
    study_hint(app, "Color-blind check: protanopia (no red)");
  } else if (*check == ColorBlind::Protanopia) {
    check = ColorBlind::Tritanopia;
    study_hint(app, "Color-blind check: tritanopia (no blue, rare)");
  } else {
    // An empty optional lets card_filter fall through to the board's values mode, which this cycle
    // left as it was.
    check.reset();
    study_hint(app, "Back to normal color vision");
  }
}

void cycle_board_values(App& app) {
  BoardValues& values = app.study.board_values;
  switch (values) {
    case BoardValues::InColor:
      values = BoardValues::Gray;
      study_hint(app, "Values: whole board in grayscale");
      break;
    case BoardValues::Gray:
      values = BoardValues::Tones3;
      study_hint(app, "Values: whole board in 3 tones");
      break;
    case BoardValues::Tones3:
      values = BoardValues::InColor;
      study_hint(app, "Back to color");
      break;
  }
}

Filter card_filter(std::optional<ColorBlind> color_blind, BoardValues board_values, const Item& item) {
  if (color_blind) return Filter::ColorBlind{*color_blind};
  if (board_values == BoardValues::Gray) return Filter::Gray{};
  if (board_values == BoardValues::Tones3) return Filter::Analysis{Analysis::Values3};
  return item_filter(item);
}

Filter card_filter(const App& app, const Item& item) {
  return card_filter(app.study.color_blind, app.study.board_values, item);
}

}  // namespace qv
