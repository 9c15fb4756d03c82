#pragma once

// ImGui 1.86 has no spinner: a three-quarter arc turning once a second, in the text colour.

#include <imgui.h>

namespace qv {

// A spinner one text line high at the cursor, taking its place in the layout.
void spinner();

// A spinner centred in an empty area of `size` at the cursor, taking the area's place.
void spinner_in_area(ImVec2 size);

}  // namespace qv
