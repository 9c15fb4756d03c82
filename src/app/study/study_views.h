#pragma once

// The study views: each picture's analysis mode, and the two whole-board modes (colour-blind
// check, values) that override it on screen.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "filters/filters.h"
#include "storage/item.h"
#include "storage/kind.h"

namespace qv {

struct App;

// The hint line shows the English text in the interface language.
void study_hint(App& app, std::string_view english);

// The English label of an analysis mode, as the hints show it.
std::string_view analysis_label(Analysis analysis);

// The selected pictures all take the mode after (or before) the first one's.
void cycle_study_view(App& app, bool forward);
// off → deuteranopia → protanopia → tritanopia → off. Not saved, no undo step.
void cycle_color_blind(App& app);
// colour → gray → three tones → colour. Not saved, no undo step.
void cycle_board_values(App& app);

// The filter a picture card is shown with: the colour-blind check wins, then the board's
// values mode, then the item's own filter.
Filter card_filter(std::optional<ColorBlind> color_blind, BoardValues board_values, const Item& item);
Filter card_filter(const App& app, const Item& item);

}  // namespace qv
