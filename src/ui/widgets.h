#pragma once

// Small pieces that several panels of the board window draw alike.

#include <imgui.h>

#include <string_view>

namespace qv {

// A framed area like the toolkit's popups, with `pivot` of it at `pos` and never larger than
// `max_size`. end_framed_area must follow, whatever this returns.
bool begin_framed_area(const char* id, ImVec2 pos, ImVec2 pivot, ImVec2 padding, ImVec2 max_size);
void end_framed_area();

// Text and a button caption in the strong face (the current font before the faces are loaded).
void strong_text(std::string_view shown);
bool strong_button(std::string_view caption);

}  // namespace qv
