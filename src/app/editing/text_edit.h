#pragma once

// In-place text editing: a note's text, a frame's title, a slot's label or a picture's caption
// edited over the item. An edit turns into at most one undo step: its snapshot is pushed in
// the first frame that changes the text, and taken back when the edit ends as no change.

#include <cstdint>
#include <optional>
#include <string>

#include "base/rect.h"
#include "storage/item.h"

namespace qv {

struct App;

// The string an edit changes: caption, note text, frame title or slot label; none for the
// kinds without one.
std::string* edited_text(Item& item);
const std::string* edited_text(const Item& item);

// Where and how the editor shows over the item's unturned screen rect `card` at zoom `zoom`.
struct EditorLook {
  float font_size = 0.0f;  // as the item would draw it; a one-line field uses at least 4
  Rect rect;
  std::uint32_t text_color = 0;  // RGB, opaque
  bool multiline = false;
  // A note's width on the board: its editor wraps the text into the rows the painted note has.
  std::optional<float> note_width;
  bool slot = false;
  bool caption = false;
};
std::optional<EditorLook> editor_look(const Item& item, const Rect& card, float zoom);

// Starts editing an existing item's text; the edit under way ends first. Nothing starts for an
// unknown id or a kind without text.
void start_text_edit(App& app, std::uint64_t id);

// The edited text changed in this frame: the edit's first change pushes its snapshot (the items
// with the text as before), and the change time is stamped.
void note_text_change(App& app);

// Step 1 of the overlay host: shows the editor, writes the typed text into the item, and ends
// the edit when the field has let the keyboard go (or the item is gone).
void show_text_editor(App& app, const Rect& canvas);

}  // namespace qv
