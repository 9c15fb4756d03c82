#pragma once

// Entry points of the focus view, gesture practice and the surprise picture, called by the
// menus and the radial menu. They are not in this version: the bodies in focus_needed.cpp say
// so.

#include <cstdint>
#include <optional>
#include <utility>

#include "base/vec2.h"

namespace qv {

struct App;

void enter_focus(App& app, Vec2 canvas_origin, std::optional<Vec2> point);
void surprise_me(App& app);
void start_gesture_practice(App& app);
// The two selected pictures when exactly two are selected.
std::optional<std::pair<std::uint64_t, std::uint64_t>> selected_pair(const App& app);

}  // namespace qv
