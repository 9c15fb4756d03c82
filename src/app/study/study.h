#pragma once

// The study room: organizing the board and the study tools (crop, focus, measure,
// perspective, loupe, colour picker, value views).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/study/crop.h"
#include "app/study/focus.h"
#include "app/study/gesture.h"
#include "app/study/guides.h"
#include "app/study/measure.h"
#include "app/study/organize.h"
#include "app/study/palettes.h"
#include "app/study/picker.h"
#include "app/study/reading_order.h"
#include "app/study/sorting.h"
#include "app/study/study_views.h"
#include "app/study/tools.h"
#include "base/channel.h"
#include "base/clock.h"
#include "base/vec2.h"
#include "filters/filters.h"
#include "storage/kind.h"

namespace qv {

struct ToolNone {};
using MeasureSegment = std::array<Vec2, 2>;  // start and end, board points
struct ToolMeasure {
  std::vector<MeasureSegment> points;  // the measurements
  std::optional<MeasureSegment> unit;  // the length the others are compared with
  bool measuring = false;              // a measuring drag is under way
  Vec2 start;                          // where it began
  Vec2 end;                            // where it is now, straightened with Shift
};
struct ToolPerspective {
  std::uint64_t item = 0;
  std::optional<std::size_t> dragged;  // the vanishing point following the pointer
};
using Tool = std::variant<ToolNone, ToolMeasure, ToolPerspective>;

struct StudyTools {
  std::optional<std::uint64_t> crop_mode;  // the picture being cropped
  std::optional<FocusState> focus;         // the focus view is open while set
  FocusPointer focus_pointer;
  Tool tool;
  float loupe_zoom = 3.0f;
  bool color_picker = false;
  std::optional<ColorBlind> color_blind;
  BoardValues board_values = BoardValues::InColor;
  std::vector<RecentBoardPictures> recent_pictures;  // the surprise's, in recent order
  std::optional<PendingSort> sorting;
  Sender<SortResult> sort_tx;
  Receiver<SortResult> sort_rx;
};

}  // namespace qv
