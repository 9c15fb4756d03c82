#pragma once

// The floating panels over the canvas, shown after the canvas is painted: for now the help
// button in the top-right corner and the zoom strip in the bottom-left one.

#include <optional>
#include <string>
#include <string_view>

#include "app/shell/frame_input.h"
#include "base/rect.h"
#include "base/vec2.h"

namespace qv {

struct App;

// Requests of the zoom strip: a factor, or one of the two special values.
inline constexpr float ZOOM_OUT_REQUEST = 0.8f;
inline constexpr float ZOOM_IN_REQUEST = 1.25f;
inline constexpr float ZOOM_100_REQUEST = 0.0f;
inline constexpr float ZOOM_FIT_REQUEST = -1.0f;

// The strip's reading of the zoom: 100% at zoom 1, whole numbers.
std::string zoom_percent_text(float zoom);

// A negative request fits the view; 0 goes back to 100 %; any other factor zooms by it. Both
// keep the board point at the canvas centre where it is, and glide there with animations on.
void apply_zoom_request(App& app, const Rect& canvas, float request);

// Where the help button stands and what it shows: in the help panel's top-right corner as "✕"
// while the help is open, else in the canvas's corner as "?". The tooltip is English.
struct HelpButtonFace {
  Vec2 top_left;
  std::string_view label;
  std::string_view tooltip;
};
HelpButtonFace help_button_face(bool help_open, const std::optional<Rect>& help_rect, const Rect& canvas);

// The area "quiverlen-help-button": a round button whose click flips `help_open`.
void show_help_button(Vec2 top_left, std::string_view label, std::string_view tooltip, bool& help_open);

// The four buttons of the strip in one row; the request of the one clicked.
std::optional<float> zoom_controls_ui(float zoom);
// The area "quiverlen-zoom" at `top_left` with the strip in it.
std::optional<float> show_zoom_controls_area(Vec2 top_left, float zoom);
Vec2 zoom_controls_origin(const Rect& canvas);

// Shows the panels over the canvas and applies what they ask for in the same frame.
void show_overlays(App& app, const FrameInput& input, const Rect& canvas);

}  // namespace qv
