#pragma once

// The editing room: input, the pointer and its drags, moving, commands, shortcuts, adding,
// drops, undo, tags and text editing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "app/editing/adding.h"
#include "app/editing/adjust.h"
#include "app/editing/commands.h"
#include "app/editing/context_menu.h"
#include "app/editing/drops.h"
#include "app/editing/importing.h"
#include "app/editing/keys.h"
#include "app/editing/open_card.h"
#include "app/editing/paste_copy.h"
#include "app/editing/pointer.h"
#include "app/editing/radial.h"
#include "app/editing/search.h"
#include "app/editing/shortcuts.h"
#include "app/editing/tags_window.h"
#include "app/editing/text_edit.h"
#include "app/editing/undo.h"
#include "app/shell/frame_input.h"
#include "base/clock.h"
#include "base/rect.h"
#include "base/vec2.h"
#include "storage/item.h"

namespace qv {

// Pointer drags, from a press to the first frame without a button down. The variant's index is
// the drag's stable tag: None 0, Pan 1, Move 2, Resize 3, BoxSelect 4, Crop 5, Stroke 6.
struct DragNone {};
struct DragPan {};
struct DragMove {
  bool moved = false;
  Vec2 offset;                                     // raw pointer movement since the press, board units
  std::unordered_map<std::uint64_t, Vec2> starts;  // the moving items' positions at the press
  std::optional<std::vector<Item>> before;         // the items at the press, for undo at the first movement
};
struct DragResize {
  std::uint64_t item = 0;
  std::optional<float> aspect;              // width / height at the press, for kinds that keep their shape
  bool moved = false;                       // the size follows the pointer once it has moved
  std::optional<std::vector<Item>> before;  // as for DragMove
};
struct DragBoxSelect {
  bool additive = false;  // Shift or Ctrl at the press
  Vec2 start;             // screen points
};
struct DragCrop {
  Vec2 start;  // screen points
};
struct DragStroke {
  std::vector<Vec2> points;  // screen points
  std::optional<std::uint64_t> target;
};
using DragState = std::variant<DragNone, DragPan, DragMove, DragResize, DragBoxSelect, DragCrop, DragStroke>;

// The add-a-link prompt while open (sources/link_prompt.h): nothing of it is saved, and a board
// switch leaves it open.
struct LinkPrompt {
  std::string text;
  Vec2 board_point;    // where the card goes
  Vec2 screen_point;   // where the panel shows
  bool focus = false;  // one-shot: the field is to take the keyboard
};

// The adjust window while open: its pictures (fixed at opening), whether this opening has
// pushed its undo step, and the values the sliders show.
struct AdjustWindow {
  std::vector<std::uint64_t> items;
  bool undo_pushed = false;
  Adjust working;
};

// A snap guide: one segment in board coordinates.
struct SnapGuide {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
  friend constexpr bool operator==(const SnapGuide&, const SnapGuide&) = default;
};

struct Editing {
  std::unordered_set<std::uint64_t> selection;
  std::vector<std::vector<Item>> undo;
  std::vector<std::vector<Item>> redo;
  std::uint64_t undo_serial = 0;  // raised by every push, undo and redo (withdraw_undo)
  DragState drag;
  // The text edit under way: the item, a copy from before (none for a new item) and the serial
  // of the snapshot that belongs to it (none until its first change; a new item's creator's).
  std::optional<std::uint64_t> text_edit;
  std::optional<Item> edit_before;
  std::optional<std::uint64_t> edit_snapshot;
  std::optional<std::pair<std::optional<std::uint64_t>, Vec2>> context_menu;
  std::optional<LinkPrompt> link_prompt;
  std::optional<std::string> search;
  std::string tags_input;
  std::optional<AdjustWindow> adjust_window;
  std::vector<SnapGuide> snap_guides;
  std::optional<Rect> editor_rect;
  std::optional<Instant> last_nudge;
  std::optional<Vec2> radial_center;
  bool radial_key_held = false;  // the Q that opened the ring has not come up yet
  std::array<std::uint8_t, 8> radial_ring{8, 9, 10, 11, 12, 13, 14, 15};
  bool editor_focus_request = false;
  bool editor_select_all = false;  // the editor opens with its text (a new item's default) selected
  std::optional<Vec2> files_over;  // files dragged over the window (the drop frame shows)
  // Screen rects of the floating panels, windows, popups and tooltips, as the frame loop found
  // them before input: a press or a double-click on one of them is not the board's.
  std::vector<Rect> panel_rects;
  bool batch_add = false;
  std::uint64_t imports_running = 0;  // file import jobs not yet answered
  bool tags_open = false;
  bool tags_focus = false;
  bool search_focus = false;
  bool paste_requested = false;  // Ctrl+V in this frame's keys
  bool copy_requested = false;   // copy_selection_as_picture runs in the next frame
  // The secondary press that reached the board, and the click it made when released nearby:
  // the context menu opens there.
  std::optional<Vec2> secondary_press;
  std::optional<Vec2> context_click;
};

// What the frame knows of the toolkit when the board's input runs.
struct InputContext {
  bool text_focus = false;          // a text field holds the keyboard
  bool pointer_over_panel = false;  // a floating panel or window lies under the pointer
  bool menu_open = false;           // the context menu takes Escape
};

// A field is to take the keyboard focus (the note or caption editor, the search bar, the tags
// field, the link prompt): the board's keys stop there, the rest are typed into it.
bool focus_requested(const Editing& editing);

// Z held without Alt or Ctrl: the magnifier shows and the wheel zooms it.
bool magnifier_held(const FrameInput& input);
// Space held: a primary drag pans.
bool space_held(const FrameInput& input);

}  // namespace qv
