/*
 * Lets one-line and multi-line ImGui inputs edit a std::string in place and carries typed text
 * across the frames in which the focus moves. text_fields_new_frame stores the frame's text and
 * the end key's byte offset, and text_field and refocus_last_field then cut from that copy. A
 * focus request arms a bridge in the shared `fields` state; later frames append to it, and
 * field_callback empties it into the input once it runs. Text to be dropped leaves the queue
 * before text_fields_new_frame, while keep_typed_after_key comes after it and before the field.
 */
#include "ui/text_field.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/text_field_state.h"

namespace qv {

namespace text_field_detail {

FieldsState fields;

namespace {

// Runs as the context shuts down. Without it a later context allocated at the same address would
// compare equal in fields_state and inherit old frame numbers.
void forget_context(ImGuiContext*, ImGuiContextHook*) {
  fields = FieldsState{};
}

}  // namespace

FieldsState& fields_state() {
  ImGuiContext* context = ImGui::GetCurrentContext();
  // A different context starts from a fresh state and registers its own shutdown hook. With no
  // current context the state is reset too, but there is nothing to hook.
  if (fields.context != context) {
    fields = FieldsState{};
    fields.context = context;
    if (context == nullptr) return fields;
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = forget_context;
    ImGui::AddContextHook(context, &hook);
  }
  return fields;
}

constexpr std::size_t kNone = std::string_view::npos;

// An end key before `from` does not limit the result. With "abcd" and the end key at 2, `from` 0
// gives "ab" and `from` 3 gives "d"; npos or an offset at the end gives an empty string.
std::string typed_from(std::size_t from) {
  if (from >= fields.frame_typed.size()) return {};
  const std::size_t to =
      fields.end_key_at != kNone && fields.end_key_at >= from ? fields.end_key_at : fields.frame_typed.size();
  return fields.frame_typed.substr(from, to - from);
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", two bytes long,
// counts once. An `end` past the text counts all of it.
int code_points_before(std::string_view text, std::size_t end) {
  int count = 0;
  for (std::size_t i = 0; i < end && i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
  return count;
}

// Shortens only ImGui's queue; frame_typed keeps the whole text, so refocus_last_field can still
// fetch the tail. For "abc" with the end key at 2, the queue goes from three characters to two.
void hold_back_after_end_key() {
  if (fields.end_key_at == kNone) return;
  const int before = code_points_before(fields.frame_typed, fields.end_key_at);
  ImVector<ImWchar>& queue = ImGui::GetIO().InputQueueCharacters;
  if (before < queue.Size) queue.resize(before);
}

bool key_pressed(ImGuiKey key) {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false);
}

}  // namespace text_field_detail

using namespace text_field_detail;

namespace {

// Lives on the stack of one text_field call and reaches field_callback through UserData; `bridged`
// reports back that the kept text went in.
struct Binding {
  std::string* text = nullptr;
  bool bridge = false;  // this field is the one the focus was handed to
  bool bridged = false;
};

int field_callback(ImGuiInputTextCallbackData* data) {
  auto* binding = static_cast<Binding*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    // ImGui has a new length: the string takes it first, then Buf must point at its data, which
    // the resize may have moved.
    binding->text->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = binding->text->data();
  } else if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways && binding->bridge && !binding->bridged) {
    const std::string& typed = fields.bridge.typed;
    if (fields.bridge.select_all && typed.empty()) {
      // All of it chosen, so that typing replaces it.
      data->SelectionStart = 0;
      data->SelectionEnd = data->CursorPos = data->BufTextLen;
    } else {
      // What was typed meanwhile replaces a text to be replaced, else goes after it; the cursor
      // goes last, nothing selected.
      if (fields.bridge.select_all) data->DeleteChars(0, data->BufTextLen);
      data->CursorPos = data->BufTextLen;
      data->SelectionStart = data->SelectionEnd = data->CursorPos;
      if (!typed.empty()) data->InsertChars(data->CursorPos, typed.data(), typed.data() + typed.size());
    }
    // CallbackAlways fires on every active frame, so this flag stops a second insertion within the
    // call, and text_field then disarms the bridge for later ones.
    binding->bridged = true;
  }
  return 0;
}

}  // namespace

void text_fields_new_frame(std::string_view typed, std::size_t end_key) {
  fields_state();
  const ImGuiContext& g = *GImGui;
  const int frame = ImGui::GetFrameCount();
  // A second call in the same frame would append the same text to the bridge twice.
  if (frame == fields.started_frame) return;  // once a frame
  fields.started_frame = frame;
  fields.frame_typed = typed;
  fields.end_key_at = end_key;
  // Resets the offset each frame, so keep_typed_after_key has to be called after this function to
  // have an effect.
  fields.kept_from = kNone;
  // No field has run yet in this frame, so ActiveId still tells who held the keyboard when the
  // last one ended. The zero test matters because both ids it is compared with can be 0 when no
  // field is in use.
  const bool field_active =
      g.ActiveId != 0 && (g.ActiveId == g.InputTextState.ID || g.ActiveId == fields.wrapped_id);
  fields.had_keys = field_active || fields.handed_frame == frame - 1;
  if (!fields.bridge.armed) return;
  // A request made in frame 10 collects text in frames 11 to 13 and is given up in frame 14.
  if (frame > fields.bridge.request_frame + 3) {
    fields.bridge.armed = false;  // the field was not shown again
    return;
  }
  // The request frame is left out, since its text was already put in when the bridge was armed.
  if (frame > fields.bridge.request_frame) fields.bridge.typed.append(typed_from(0));
}

// Byte offsets become queue positions: in "aéb", bytes 1 to 3 are the one character at position 1.
// The clamp to the queue's size keeps the erase in bounds when the queue is shorter than the text.
void drop_typed_range(std::string_view typed, std::size_t from, std::size_t to) {
  ImVector<ImWchar>& queue = ImGui::GetIO().InputQueueCharacters;
  const int first = code_points_before(typed, from);
  const int last = std::min(code_points_before(typed, to), queue.Size);
  if (first < last) queue.erase(queue.Data + first, queue.Data + last);
}

void keep_typed_after_key(std::size_t offset) {
  fields_state();
  fields.kept_from = offset;
}

bool text_field_had_keys() {
  return fields_state().had_keys;
}

TextFieldResult text_field(const char* id, std::string& text, const TextFieldOptions& options) {
  fields_state();
  if (options.multiline && options.wrap) return wrapped_text_field(id, text, options);
  const ImGuiID item_id = ImGui::GetID(id);
  const std::string before = text;
  // Evaluated before a new request overwrites the bridge, and false in the requesting call, so
  // kept text goes in at a later call for the same id.
  Binding binding{&text, fields.bridge.armed && fields.bridge.id == item_id && !options.focus};
  if (options.focus) {
    ImGui::SetKeyboardFocusHere();
    fields.bridge =
        FocusBridge{item_id, ImGui::GetFrameCount(), typed_from(fields.kept_from), true, options.select_all};
    fields.handed_frame = ImGui::GetFrameCount();
  }
  // Read before the input runs, because Enter makes a one-line input give up its active id during
  // the call.
  const bool was_active = ImGui::GetActiveID() == item_id;
  const bool escape = key_pressed(ImGuiKey_Escape);
  if (was_active &&
      (escape || (!options.multiline && (key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter)))))
    hold_back_after_end_key();
  // ImGui's Escape would put back the text from the activation, dropping what this frame typed
  // before it, and is not seen in the activation frame at all: the field leaves by itself.
  ImGuiIO& io = ImGui::GetIO();
  const int escape_index = ImGui::GetKeyIndex(ImGuiKey_Escape);
  const bool hide_escape = escape && escape_index >= 0 && escape_index < IM_ARRAYSIZE(io.KeysDownDuration);
  // A negative duration means "not down" to ImGui, so the input sees no Escape. The value put back
  // afterwards is 0, which is what it was: key_pressed is true only in the first frame of a press.
  if (hide_escape) io.KeysDownDuration[escape_index] = -1.0f;
  ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackResize;
  if (binding.bridge) flags |= ImGuiInputTextFlags_CallbackAlways;
  if (options.text_color != 0) ImGui::PushStyleColor(ImGuiCol_Text, options.text_color);
  if (options.width > 0.0f && !options.multiline) ImGui::SetNextItemWidth(options.width);
  // A string_view need not end in a null character, which ImGui expects of the hint.
  const std::string hint(options.hint);
  if (options.multiline) {
    ImGui::InputTextMultiline(id, text.data(), text.capacity() + 1, ImVec2(options.width, options.height),
                              flags, field_callback, &binding);
  } else {
    ImGui::InputTextWithHint(id, hint.c_str(), text.data(), text.capacity() + 1, flags, field_callback,
                             &binding);
  }
  if (options.text_color != 0) ImGui::PopStyleColor();
  if (hide_escape) io.KeysDownDuration[escape_index] = 0.0f;
  if (binding.bridged) fields.bridge.armed = false;
  fields.last_field = item_id;

  TextFieldResult result;
  if (escape && ImGui::IsItemActive()) {
    ImGui::ClearActiveID();
    result.escaped = true;
  }
  result.active = ImGui::IsItemActive();
  // IsItemDeactivated needs the item active in the previous frame, so an Escape in the activation
  // frame counts only through `escaped`.
  result.left = result.escaped || ImGui::IsItemDeactivated();
  if (result.left && !result.escaped && !options.multiline &&
      (key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter))) {
    result.entered = true;
  }
  result.changed = text != before;
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  result.rect = Rect{{min.x, min.y}, {max.x, max.y}};
  return result;
}

// The offset -1 means the item submitted last, so no other item may come between the field and
// this call. The bridge leaves select_all off, so the kept text is appended to what the field
// holds.
void refocus_last_field() {
  fields_state();
  ImGui::SetKeyboardFocusHere(-1);
  // What was typed after the Enter that left the field goes into it again.
  fields.bridge = FocusBridge{
      fields.last_field, ImGui::GetFrameCount(),
      fields.end_key_at == kNone ? std::string() : fields.frame_typed.substr(fields.end_key_at), true};
  fields.handed_frame = ImGui::GetFrameCount();
}

}  // namespace qv
