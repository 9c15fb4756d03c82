#pragma once

// The one-line text field the panels share, bound to a std::string, with what ImGui 1.86 does
// not do for us: a focus request puts the cursor after the text (the toolkit selects all), and
// whether a field holds the keys is known without io.WantTextInput, which lags a frame.

#include <string>
#include <string_view>

namespace qv {

// Escape leaves the field, and the toolkit would also put back the text from before the edit:
// the typed text is kept instead. With `focus`, the field takes the keyboard (from the next
// frame on) with the cursor after the last character.
void text_field(const char* id, std::string_view hint, std::string& bound, float width, bool focus = false);

// Enter or Escape pressed in this frame.
bool enter_pressed();
bool escape_pressed();

// The last field shown was left in this frame with Enter, or with Escape.
bool text_field_entered();
bool text_field_escaped();

// A field held the keyboard in the last frame or was asked to take it then: the board's keys
// stay off.
bool text_field_had_keys();

}  // namespace qv
