#pragma once

// The floating panels over the canvas, shown after the canvas is painted, in a fixed order:
// text editor, find more, search bar, drawing toolbar, tags window, align bar, radial menu,
// link prompt, minimap, help button, zoom strip, export notice, magnifier, update dialog and
// the unreadable-board notice.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/frame_input.h"
#include "base/rect.h"
#include "base/vec2.h"

namespace qv {

struct App;

// The panels anchored at the top centre, in the order the host shows them. Each stands at its
// own offset or 8 points below the bottom (last frame) of the one shown above it, whichever is
// lower, so two never overlap.
enum class TopPanel : std::uint8_t { Search, Draw, Tags, Update };
struct TopPanels {
  static constexpr float NOT_SHOWN = std::numeric_limits<float>::quiet_NaN();
  std::array<float, 4> last_bottom{NOT_SHOWN, NOT_SHOWN, NOT_SHOWN, NOT_SHOWN};
  std::array<float, 4> bottom{NOT_SHOWN, NOT_SHOWN, NOT_SHOWN, NOT_SHOWN};
  std::optional<TopPanel> above;  // the last one shown in this frame
};
// At the start of the host's frame: this frame's bottoms become last frame's.
void top_panels_new_frame(TopPanels& stack);
// Where `panel` stands (its top, screen points) when its own place is `offset_y`.
float top_panel_y(const TopPanels& stack, TopPanel panel, float offset_y);
// The panel was shown this frame with this bottom edge.
void top_panel_shown(TopPanels& stack, TopPanel panel, float bottom_y);

// The panels anchored at the bottom centre, from the bottom up. Each stands with its bottom at
// its own offset or 8 points above the top of the nearest one shown below it, whichever is
// higher. A panel shown later in the frame than the one above it is known by its top of the
// frame before.
enum class BottomPanel : std::uint8_t { Hint, ExportNotice, AlignBar, ReadOnlyNotice };
struct BottomPanels {
  static constexpr float NOT_SHOWN = std::numeric_limits<float>::quiet_NaN();
  std::array<float, 4> last_top{NOT_SHOWN, NOT_SHOWN, NOT_SHOWN, NOT_SHOWN};
  std::array<float, 4> top{NOT_SHOWN, NOT_SHOWN, NOT_SHOWN, NOT_SHOWN};
};
// At the start of the host's frame; true when a panel's top moved or it came or went, so the
// panels above it need another frame to follow.
bool bottom_panels_new_frame(BottomPanels& stack);
// Where `panel`'s bottom edge stands (screen points) when its own place is `own_bottom`.
float bottom_panel_bottom(const BottomPanels& stack, BottomPanel panel, float own_bottom);
void bottom_panel_shown(BottomPanels& stack, BottomPanel panel, float top_y);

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
