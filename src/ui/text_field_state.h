#pragma once

// Inside the text fields (text_field.cpp, wrapped_field.cpp): what they know between frames and
// the steps both kinds of field take. Nothing else includes this.

#include <imgui.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "ui/text_editing.h"
#include "ui/text_field.h"

namespace qv::text_field_detail {

// The focus handed to a toolkit field: it becomes active a frame later, in a frame whose typed
// characters ImGui drops; they are kept here and put in when the field first runs its callback.
struct FocusBridge {
  ImGuiID id = 0;
  int request_frame = -1;
  std::string typed;
  bool armed = false;
  bool select_all = false;
};

// What the fields know between frames. It belongs to one toolkit context: a context that
// shuts down takes it along, or the next one (tests make many) would find frame numbers of the
// old one and think a focus was just handed out.
struct FieldsState {
  ImGuiContext* context = nullptr;
  FocusBridge bridge;
  bool had_keys = false;
  int handed_frame = -10;
  int started_frame = -1;
  ImGuiID last_field = 0;
  // This frame's typed text, where in it the first Escape or Enter went down, and where the
  // text after a key that asked for a focus starts.
  std::string frame_typed;
  std::size_t end_key_at = std::string_view::npos;
  std::size_t kept_from = std::string_view::npos;
  // The wrapping field that holds the keyboard, its text and cursor, and whether a drag of the
  // primary button that started in it selects.
  ImGuiID wrapped_id = 0;
  EditBuffer wrapped;
  bool wrapped_drag = false;
};

extern FieldsState fields;

// The state of the current context, fresh for a context not seen before.
FieldsState& fields_state();
// How many code points of `text` come before byte `end`: the toolkit queues one character each.
int code_points_before(std::string_view text, std::size_t end);
// What this frame typed from `from` up to the end key (a later key's text is not the field's).
std::string typed_from(std::size_t from);
// ImGui takes all of a frame's characters before it looks at Enter or Escape: those typed after
// the key stay out of the field the key leaves.
void hold_back_after_end_key();
// Pressed in this frame, repeats left out.
bool key_pressed(ImGuiKey key);

TextFieldResult wrapped_text_field(const char* id, std::string& text, const TextFieldOptions& options);

}  // namespace qv::text_field_detail
