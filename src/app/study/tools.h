#pragma once

// The measure and perspective tools on the board: what their presses and drags do, and the
// marks they draw over it (segments with their labels, vanishing points, the tool's pill).

#include <optional>
#include <string_view>

#include "app/shell/frame_input.h"
#include "base/rect.h"
#include "base/vec2.h"

namespace qv {

struct App;
class Painter;

// A press grabs a vanishing point within this many screen points.
inline constexpr float VANISHING_GRAB_REACH = 12.0f;
// A measurement shorter than this on screen is dropped.
inline constexpr float MIN_MEASURE_LENGTH = 6.0f;
inline constexpr std::size_t MAX_VANISHING_POINTS = 3;

// A primary press over the board while a tool is on: true when the tool took it.
bool tool_press(App& app, Vec2 canvas_origin, Vec2 point);
// Every frame: a measuring drag follows the pointer and ends at the release; a dragged
// vanishing point follows the pointer while the primary button is down.
void advance_tools(App& app, const FrameInput& input, Vec2 canvas_origin);

// The end of a measuring segment from `start`: with Shift, straightened to the longer axis
// (horizontal when both are equal).
Vec2 straightened(Vec2 start, Vec2 end, bool straighten);

// The pill's text for the tool that is on; empty with none.
std::string_view tool_pill_text(const App& app);

// Over the board, after its items: perspective lines, the tool picture's numbered points,
// the measurements and the tool's pill. `pointer` is the hover position.
void paint_tool_overlays(App& app, Painter& painter, const Rect& canvas, std::optional<Vec2> pointer);

}  // namespace qv
