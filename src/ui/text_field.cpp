#include "ui/text_field.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace qv {

namespace {

// The focus handed to a field: the field becomes active a frame later, in a frame whose typed
// characters ImGui drops; they are kept here and put in when the field first runs its callback.
struct FocusBridge {
  ImGuiID id = 0;
  int request_frame = -1;
  std::string typed;
  bool armed = false;
};

FocusBridge bridge;
bool had_keys = false;
int handed_frame = -10;
int started_frame = -1;
ImGuiID last_field = 0;

struct Binding {
  std::string* text = nullptr;
  bool bridge = false;  // this field is the one the focus was handed to
  bool bridged = false;
};

int field_callback(ImGuiInputTextCallbackData* data) {
  auto* binding = static_cast<Binding*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    binding->text->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = binding->text->data();
  } else if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways && binding->bridge && !binding->bridged) {
    // The cursor goes last, nothing selected, and what was typed meanwhile goes in there.
    data->CursorPos = data->BufTextLen;
    data->SelectionStart = data->SelectionEnd = data->CursorPos;
    if (!bridge.typed.empty())
      data->InsertChars(data->CursorPos, bridge.typed.data(), bridge.typed.data() + bridge.typed.size());
    binding->bridged = true;
  }
  return 0;
}

bool key_pressed(ImGuiKey key) {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false);
}

}  // namespace

void text_fields_new_frame(std::string_view typed) {
  const ImGuiContext& g = *GImGui;
  const int frame = ImGui::GetFrameCount();
  if (frame == started_frame) return;  // once a frame
  started_frame = frame;
  had_keys = (g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID) || handed_frame == frame - 1;
  if (!bridge.armed) return;
  if (frame > bridge.request_frame + 3) {
    bridge.armed = false;  // the field was not shown again
    return;
  }
  if (frame > bridge.request_frame) bridge.typed.append(typed);
}

bool text_field_had_keys() {
  return had_keys;
}

TextFieldResult text_field(const char* id, std::string& text, const TextFieldOptions& options) {
  const ImGuiID item_id = ImGui::GetID(id);
  const std::string before = text;
  Binding binding{&text, bridge.armed && bridge.id == item_id && !options.focus};
  if (options.focus) {
    ImGui::SetKeyboardFocusHere();
    bridge = FocusBridge{item_id, ImGui::GetFrameCount(), std::string(), true};
    handed_frame = ImGui::GetFrameCount();
  }
  ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackResize;
  if (binding.bridge) flags |= ImGuiInputTextFlags_CallbackAlways;
  if (options.text_color != 0) ImGui::PushStyleColor(ImGuiCol_Text, options.text_color);
  if (options.width > 0.0f && !options.multiline) ImGui::SetNextItemWidth(options.width);
  const std::string hint(options.hint);
  if (options.multiline) {
    ImGui::InputTextMultiline(id, text.data(), text.capacity() + 1, ImVec2(options.width, options.height),
                              flags, field_callback, &binding);
  } else {
    ImGui::InputTextWithHint(id, hint.c_str(), text.data(), text.capacity() + 1, flags, field_callback,
                             &binding);
  }
  if (options.text_color != 0) ImGui::PopStyleColor();
  if (binding.bridged) bridge.armed = false;
  last_field = item_id;

  TextFieldResult result;
  result.active = ImGui::IsItemActive();
  result.left = ImGui::IsItemDeactivated();
  if (result.left && key_pressed(ImGuiKey_Escape)) {
    text = before;  // ImGui put back the text from the activation
    result.escaped = true;
  } else if (result.left && !options.multiline &&
             (key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter))) {
    result.entered = true;
  }
  result.changed = text != before;
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  result.rect = Rect{{min.x, min.y}, {max.x, max.y}};
  return result;
}

void refocus_last_field() {
  ImGui::SetKeyboardFocusHere(-1);
  bridge = FocusBridge{last_field, ImGui::GetFrameCount(), std::string(), true};
  handed_frame = ImGui::GetFrameCount();
}

}  // namespace qv
