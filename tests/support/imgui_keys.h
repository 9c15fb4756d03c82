#pragma once

// Typing into headless toolkit frames: characters and the few keys the panels read, as the
// SDL backend would hand them over.

#include <imgui.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "support/imgui_frame.h"
#include "ui/text_field.h"

namespace qv::testing {

// Key slots of io.KeysDown for the keys the fields read.
inline constexpr int kEnterSlot = 1;
inline constexpr int kEscapeSlot = 2;
inline constexpr int kBackspaceSlot = 3;
inline constexpr int kLeftSlot = 4;
inline constexpr int kRightSlot = 5;
inline constexpr int kUpSlot = 6;
inline constexpr int kDownSlot = 7;
inline constexpr int kHomeSlot = 8;
inline constexpr int kEndSlot = 9;

inline void map_field_keys() {
  ImGuiIO& io = ImGui::GetIO();
  io.KeyMap[ImGuiKey_Enter] = kEnterSlot;
  io.KeyMap[ImGuiKey_Escape] = kEscapeSlot;
  io.KeyMap[ImGuiKey_Backspace] = kBackspaceSlot;
  io.KeyMap[ImGuiKey_LeftArrow] = kLeftSlot;
  io.KeyMap[ImGuiKey_RightArrow] = kRightSlot;
  io.KeyMap[ImGuiKey_UpArrow] = kUpSlot;
  io.KeyMap[ImGuiKey_DownArrow] = kDownSlot;
  io.KeyMap[ImGuiKey_Home] = kHomeSlot;
  io.KeyMap[ImGuiKey_End] = kEndSlot;
}

// One frame in which `typed` was typed and the keys in `slots` went down (and up again after),
// Escape or Enter after the first `key_at` bytes of the text (all of it by default). Without
// `start_fields` the body starts the fields' frame itself (an App's update does).
template <class Body>
void typing_frame(HeadlessImGui& imgui, const std::string& typed, std::initializer_list<int> slots,
                  Body&& body, std::size_t key_at = std::string::npos, bool start_fields = true) {
  ImGuiIO& io = ImGui::GetIO();
  map_field_keys();
  io.AddInputCharactersUTF8(typed.c_str());
  bool end_key = false;
  for (int slot : slots) {
    io.KeysDown[slot] = true;
    end_key = end_key || slot == kEnterSlot || slot == kEscapeSlot;
  }
  imgui.frame([&] {
    if (start_fields)
      text_fields_new_frame(typed, end_key ? std::min(key_at, typed.size()) : std::string::npos);
    body();
  });
  for (int slot : slots)
    io.KeysDown[slot] = false;
}

}  // namespace qv::testing
