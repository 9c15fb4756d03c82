#include "ui/text_field.h"

#include <imgui.h>

namespace qv {

namespace {

// Per toolkit context (tests make several): the field whose cursor goes to its end once it
// is active, and the last frame in which a field held or was handed the keys.
struct FieldMemory {
  ImGuiContext* context = nullptr;
  ImGuiID cursor_to_end = 0;
  int keys_frame = -2;
};

FieldMemory& memory() {
  static FieldMemory held;
  if (held.context != ImGui::GetCurrentContext()) held = FieldMemory{ImGui::GetCurrentContext()};
  return held;
}

struct Binding {
  std::string* bound;
  ImGuiID id;
};

int field_callback(ImGuiInputTextCallbackData* data) {
  auto* binding = static_cast<Binding*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    binding->bound->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = binding->bound->data();
  } else if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways && memory().cursor_to_end == binding->id) {
    // The first active frame: the toolkit has just selected all.
    data->CursorPos = data->BufTextLen;
    data->SelectionStart = data->SelectionEnd = data->CursorPos;
    memory().cursor_to_end = 0;
  }
  return 0;
}

}  // namespace

bool enter_pressed() {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter));
}

bool escape_pressed() {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
}

void text_field(const char* id, std::string_view hint, std::string& bound, float width, bool focus) {
  FieldMemory& held = memory();
  Binding binding{&bound, ImGui::GetID(id)};
  if (focus) {
    ImGui::SetKeyboardFocusHere();
    held.cursor_to_end = binding.id;
  }
  const bool escape = escape_pressed();
  const std::string typed = escape ? bound : std::string();
  ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackResize;
  if (held.cursor_to_end == binding.id) flags |= ImGuiInputTextFlags_CallbackAlways;
  ImGui::SetNextItemWidth(width);
  ImGui::InputTextWithHint(id, std::string(hint).c_str(), bound.data(), bound.capacity() + 1, flags,
                           field_callback, &binding);
  if (escape && ImGui::IsItemDeactivated()) bound = typed;
  if (focus || ImGui::IsItemActive()) held.keys_frame = ImGui::GetFrameCount();
}

bool text_field_entered() {
  return ImGui::IsItemDeactivated() && enter_pressed();
}

bool text_field_escaped() {
  return ImGui::IsItemDeactivated() && escape_pressed();
}

bool text_field_had_keys() {
  return memory().keys_frame >= ImGui::GetFrameCount() - 1;
}

}  // namespace qv
