#pragma once

// The focus view: one picture of the board large, or two compared side by side, stacked or laid
// over each other; stepping through the pictures in reading order, zoom and pan. Gesture
// practice and the surprise picture (gesture.cpp) open it too.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "app/study/reading_order.h"
#include "base/clock.h"
#include "base/rect.h"
#include "base/vec2.h"
#include "storage/item.h"

namespace qv {

struct App;
struct FrameInput;
struct InputContext;
class Painter;
class TextureSource;
struct PremulColor;

inline constexpr double FOCUS_FLIGHT_SECONDS = 0.26;
inline constexpr double FOCUS_FADE_SECONDS = 0.18;

// Timed drawing: the time of the picture shown and how many pictures this run has shown.
struct GestureTimer {
  Instant start = 0.0;
  std::optional<Instant> paused_at;
  std::uint32_t seconds = 60;  // 30, 60, 120, 300 or 600
  std::uint32_t count = 1;
};

struct FocusMode {
  struct Single {};
  struct Compare {
    std::uint64_t second = 0;
  };
  std::variant<Single, Compare> value;

  // The second picture in Compare.
  std::optional<std::uint64_t> second() const {
    if (const auto* compare = std::get_if<Compare>(&value)) return compare->second;
    return std::nullopt;
  }
};

struct FocusState {
  FocusMode mode;
  Instant opened = 0.0;   // the flight starts here; rewritten when the closing starts
  Instant stepped = 0.0;  // the shown picture changed here: its fade-in starts
  std::optional<GestureTimer> gesture;
  std::uint64_t shown = 0;  // the first picture in Compare, the bottom one in overlay
  Vec2 pan;                 // in fractions of the picture's unzoomed rect
  bool overlay = false;
  Vec2 nudge;  // the top picture's centre from the bottom one's, in fractions of its size
  float opacity = 0.5f;
  float overlay_zoom = 1.0f;  // 0.2..5
  float zoom = 1.0f;          // 1..16
  bool closing = false;
};

// One placed picture of the view.
struct FocusPicture {
  Item item;  // a copy taken this frame
  Rect rect;  // unzoomed
  Rect cell;  // what it was fitted into
};

// Pointer state of the view between frames (not part of the view's own state).
struct FocusPointer {
  std::optional<Vec2> press;  // where a primary press in the view began
  bool dragged = false;       // it has moved since
};

// ---------------------------------------------------------------------------------------
// On records

// Seconds from `from` to `to` as a 32-bit float; an instant in the future counts as 0.
float seconds_since(Instant from, Instant to);

// The two selected pictures in reading order, when exactly two of them are selected.
std::optional<std::pair<std::uint64_t, std::uint64_t>> selected_pair(
    const std::vector<Item>& items, const std::unordered_set<std::uint64_t>& selection);
std::optional<std::pair<std::uint64_t, std::uint64_t>> selected_pair(const App& app);

// The rect of a picture of `size` fitted into `cell`, centred.
Rect fit_into_cell(Vec2 size, const Rect& cell);

// One cell per size: the whole area, or for two sizes two cells side by side or stacked,
// whichever gives the smaller picture more room (stacked only when more than 15 % more).
std::vector<Rect> compare_cells(const Rect& area, const std::vector<Vec2>& sizes);

// The pictures of the view in the canvas; empty when a picture it needs is missing.
std::vector<FocusPicture> focus_layout(const std::vector<Item>& items, const FocusState& state,
                                       const Rect& canvas);
std::vector<FocusPicture> focus_layout(const App& app, const Rect& canvas);

// The layout's rects with the view's zoom and pan.
std::vector<Rect> zoomed_focus_rects(const std::vector<FocusPicture>& layout, const FocusState& state);

// The pictures' captions, trimmed, empty ones left out.
std::vector<std::string> focus_captions(const std::vector<FocusPicture>& layout);

// The flight's progress 0..1 and its eased value (out while opening, back while closing).
float focus_progress(const FocusState& state, Instant now);
float focus_ease(const FocusState& state, Instant now);

// The status line under the captions; `order` is the board's reading order.
std::string focus_status_text(const App& app, const std::vector<FocusPicture>& layout,
                              const std::vector<std::uint64_t>& order);

// ---------------------------------------------------------------------------------------
// On the App

// Enter, the picture menu and the radial menu: Compare of two selected pictures, else the picture
// under the point, the first selected one or the first in reading order.
void enter_focus(App& app, Vec2 canvas_origin, std::optional<Vec2> point);
// Single on the picture; ends gesture practice.
void open_focus(App& app, std::uint64_t id);
// The next or previous picture (the second one in Compare).
void focus_step(App& app, bool forward);
// Animated with Animations on, else at once.
void close_focus(App& app);
// O in Compare: overlay on or off, the line-up and zoom start afresh.
void toggle_focus_overlay(App& app);

// The view's keys and pointer of one frame, run instead of the board's input.
void focus_input(App& app, const FrameInput& input, const Rect& canvas, const InputContext& context);

// Paints the view over the board (the board stays behind it), `hover` the pointer in the
// canvas. Removes the state when a picture went or the closing has run out.
void paint_focus_view(App& app, Painter& painter, const Rect& canvas, TextureSource& textures,
                      std::optional<Vec2> hover);

// The window "quiverlen-focus" with the painting, then the overlay bar.
void show_focus_view(App& app, const FrameInput& input, const Rect& canvas);

// The overlay bar: opacity of the top picture and "Line up again".
struct OverlayLineUp {
  Vec2 nudge;
  float opacity = 0.5f;
  float overlay_zoom = 1.0f;
  friend bool operator==(const OverlayLineUp&, const OverlayLineUp&) = default;
};
void overlay_slider_ui(OverlayLineUp& values);
void overlay_slider_frame(OverlayLineUp& values);
void show_overlay_slider_area(const char* id, Vec2 top_left, OverlayLineUp& values);

}  // namespace qv
