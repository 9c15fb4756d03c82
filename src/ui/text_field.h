#pragma once

// The one text field every panel uses, bound to a std::string, with what ImGui 1.86 gets wrong
// for us mended: a field asked to take the focus gets it a frame late, drops what was typed in
// between and selects all; Escape would put back the text from before the edit, losing what its
// own frame typed, and goes unseen in the activation frame; characters typed after Enter or
// Escape in the same frame would land in the field they leave; and io.WantTextInput lags a frame
// behind on entry and two frames behind on leaving.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/rect.h"
#include "ui/text_editing.h"

namespace qv {

// A multi-line field that wraps its text into the caller's rows, drawn in the proportional face
// at `size`, one row every `size` points: the way the board paints the same text, so editing
// shows the lines the painted text has.
struct WrapLayout {
  float size = 0.0f;
  std::function<TextRows(const std::string&)> rows;
};

struct TextFieldOptions {
  std::string_view hint;  // shown while the text is empty
  float width = 0.0f;     // points; 0: ImGui's default
  bool multiline = false;
  float height = 0.0f;               // a multi-line field's height, points
  bool focus = false;                // take the keyboard focus: the cursor goes after the last character
  bool select_all = false;           // with `focus`: the whole text selected instead, so typing replaces it
  unsigned int text_color = 0;       // ImU32; 0: the style's
  const WrapLayout* wrap = nullptr;  // a multi-line field wraps so (the toolkit's own never wraps)
};

struct TextFieldResult {
  bool changed = false;  // the text differs from the text before the call
  bool active = false;   // the field holds the keyboard after the call
  bool left = false;     // the field gave the keyboard up in this call
  bool entered = false;  // left with Enter (one-line fields): the text stays
  bool escaped = false;  // left with Escape: the text stays as typed
  Rect rect;             // the field's rectangle, screen points
};

// Once per frame, before any board input and any field: the text typed since the last frame,
// and where in it (bytes) the first Escape or Enter went down (npos: neither).
void text_fields_new_frame(std::string_view typed, std::size_t end_key_at = std::string_view::npos);

// Takes bytes [from, to) of this frame's text `typed` out of the toolkit's queue of typed
// characters, so no field reads them. Call before text_fields_new_frame, which is then given
// the text without them.
void drop_typed_range(std::string_view typed, std::size_t from, std::size_t to);

// A key of this frame asks a field for the focus: what was typed after it, from `offset` bytes
// into this frame's text, goes into that field. Call before the field is shown.
void keep_typed_after_key(std::size_t offset);

// A field held the keyboard at the end of the last frame, or a focus was handed to one in the
// last frame (it becomes active in this one). Focus requests not yet handed out are the
// caller's to add.
bool text_field_had_keys();

TextFieldResult text_field(const char* id, std::string& text, const TextFieldOptions& options);

// Hands the focus back to the field just shown (one left with Enter, ready for more): it holds
// the keys from the next frame on, and what is typed meanwhile goes into it.
void refocus_last_field();

}  // namespace qv
