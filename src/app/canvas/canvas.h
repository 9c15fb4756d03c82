#pragma once

// The canvas room: the camera, painting the board, hit testing, marks, motion, the overlays
// and the help panel.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/canvas/camera.h"
#include "app/canvas/drawing.h"
#include "app/canvas/hit_test.h"
#include "app/canvas/loupe.h"
#include "app/canvas/marks.h"
#include "app/canvas/minimap.h"
#include "app/canvas/motion.h"
#include "app/canvas/note_cards.h"
#include "app/canvas/overlays.h"
#include "app/canvas/paint.h"
#include "base/clock.h"
#include "base/rect.h"
#include "base/vec2.h"
#include "storage/kind.h"

namespace qv {

struct Hint {
  std::string text;
  Instant at = 0.0;
};

struct CanvasState {
  MotionState motion;
  std::optional<Hint> hint;
  bool help_open = false;
  bool draw_mode = false;
  bool show_drawings = true;
  MarkShape draw_tool = MarkShape::Arrow;
  std::uint8_t draw_color = 0;
  std::optional<Rect> minimap_world;  // the map's extent, held while a drag on it runs
  MinimapKeep minimap_keep;
  std::optional<Rect> help_rect;
  TopPanels top_panels;
  BottomPanels bottom_panels;
  NoteLayouts note_layouts;
  PaintOrder paint_order;
};

}  // namespace qv
