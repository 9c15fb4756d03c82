#pragma once

// Painting the board: background, dot grid, the items in paint order, the status line and the
// timed hint. Drawing reads the App and writes back only what the frame measured (shown
// texture keys, shown rects, note heights, the help panel's rect) and the expired hint.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/canvas/decorations.h"
#include "app/canvas/motion.h"
#include "app/pictures/pictures.h"
#include "base/clock.h"
#include "base/rect.h"
#include "base/vec2.h"
#include "filters/filters.h"
#include "storage/item.h"
#include "ui/painter.h"

namespace qv {

struct App;

inline constexpr Instant HINT_SECONDS = 3.0;
// Items drawn with their longer side under this many points are one rect of their colour.
inline constexpr float TINY_ITEM_POINTS = 2.0f;

// What a frame gives painting besides the App.
struct CanvasInputs {
  TextureSource& textures;
  std::optional<Vec2> pointer;  // the hover position this frame
  // Whether an item matches the search bar's query. Without it nothing is dimmed.
  bool (*item_matches)(const Item& item, std::string_view query) = nullptr;
};

// Paints one frame of the board into `canvas` (screen points).
void paint_canvas(App& app, Painter& painter, const Rect& canvas, const CanvasInputs& inputs);

// The dot grid's spacing in screen points: 64 board points, times 4 until it is at least 24.
float dot_step(float zoom);
// Screen position of the first dot column (or row) at or after `low`, for a grid through
// `origin` with spacing `step`.
float first_dot(float origin, float low, float step);

// The window opacity as painting uses it: in 0..1, a NaN as 1.
float board_opacity(const Board& board);

std::string status_line_text(const App& app);

// A picture's quad: the rect's corners turned by `angle` (radians) about its centre, each
// showing the crop corner that the item's quarter turns and mirror put there.
TexturedQuad image_quad(std::uint64_t texture, const Rect& rect, const Item& item, PremulColor tint,
                        float angle);

// Where the whole picture lies when `shown` is the screen rect of the item's crop; `shown`
// itself when the crop has no extent.
Rect whole_picture_rect(const Item& item, const Rect& shown);
// Both sides of the rect above 0 and finite.
bool has_area(const Rect& rect);

// The soft shadow under a lifted picture.
void paint_lift_shadow(Painter& painter, const Item& item, const Rect& rect, float lift);

// The items to draw this frame in paint order, as the ordering pass found them: kept between
// frames so a large board does not allocate its lists anew each frame.
struct PaintEntry {
  std::uint32_t index = 0;  // into the board's items; for a run, into PaintOrder::tiny_rects
  std::uint32_t run = 0;    // above 0: a run of that many unselected items drawn as one rect each
  Rect rect;                // item_screen_rect
  PremulColor tiny_color;   // for a selected item drawn as one rect: its shown colour
  bool tiny = false;
};
struct PaintOrder {
  std::vector<PaintEntry> frames;
  std::vector<PaintEntry> others;
  std::vector<PaintEntry> pinned;
  std::vector<FilledRect> tiny_rects;  // of the runs, in the order they were found
  void clear() {
    frames.clear();
    others.clear();
    pinned.clear();
    tiny_rects.clear();
  }
};

// What the item loop collects for the steps after it.
struct NoteHeight {
  std::uint64_t id = 0;
  float height = 0.0f;
};
struct BadgeEntry {
  Rect rect;
  bool locked = false;
  bool pinned = false;
};
struct TagEntry {
  Rect rect;             // the screen rect, extended down by the caption
  std::size_t item = 0;  // index into the board's items
};
struct CanvasFrame {
  std::vector<NoteHeight> note_heights;
  std::vector<BadgeEntry> badges;
  std::vector<TagEntry> tags;
  std::optional<std::uint64_t> drop_target;  // the empty slot a drop would fill
  GroupRects groups;                         // of the selected members, unmoved
};

// The items in paint order, each with its look, caption and selection outline; what the later
// steps need is collected on the way. Off-screen items cost a rect and a test.
CanvasFrame paint_items(App& app, Painter& painter, const Rect& canvas, const CanvasInputs& inputs,
                        Instant now);

// Over all items, in this order: group outlines, badges, tag chips, snap guides, the stroke
// being drawn and the drop-to-fill hint.
void paint_decorations(App& app, Painter& painter, const Rect& canvas, const CanvasFrame& frame);

// Sets each listed note that is still on the board to its wanted height (a pinned one's pinned rect
// too); stamps the change.
void apply_note_heights(App& app, const std::vector<NoteHeight>& heights, Instant now);

}  // namespace qv
