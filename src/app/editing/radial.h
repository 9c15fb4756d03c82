#pragma once

// The radial menu: Q held shows a ring of eight commands around the pointer; releasing Q over
// a sector, or clicking one, runs it.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/shell/frame_input.h"
#include "base/rect.h"
#include "base/vec2.h"

namespace qv {

struct App;
class Painter;

// The ring's commands, sector 0 of the picture ring first, then the board ring's.
enum class RadialAction : std::uint8_t {
  SimilarValues,
  SimilarPalette,
  SearchWeb,
  ExtractPalette,
  StudyView,
  CycleGuide,
  Crop,
  FocusView,
  AddNote,
  AddLink,
  ImageSlot,
  Paste,
  FitView,
  Surprise,
  Boards,
  Help,
};

inline constexpr float RADIAL_DEAD_ZONE = 34.0f;  // also the ring's inner radius
inline constexpr float RADIAL_OUTER = 118.0f;
inline constexpr float RADIAL_BACKDROP = 124.0f;
inline constexpr float RADIAL_HUB = 28.0f;
inline constexpr float RADIAL_LABELS = 76.0f;

// The label painted in the sector, English; "\n" breaks it.
std::string_view radial_label(RadialAction action);
// The eight actions of the picture ring (or else the board ring), as stored in the App.
std::array<std::uint8_t, 8> radial_ring_of(bool picture);

// The sector of point `p`: each covers ±22.5° about its direction, 0 straight up, clockwise;
// none within the dead zone.
std::optional<std::size_t> sector_at(Vec2 centre, Vec2 p);
// The outline painted for sector k: its outer arc, then its inner arc back, kept 0.01 rad
// inside the sector's own edges so every point lies where sector_at finds that sector.
std::vector<Vec2> radial_sector_outline(Vec2 centre, std::size_t k);

// A Q press (not repeated) opens the ring at the command point; its release runs the sector
// under the pointer and closes it. Ctrl is ruled out by the key dispatch.
void radial_key(App& app, const KeyEvent& key, const Rect& canvas, Vec2 command_point,
                std::optional<Vec2> pointer);
// While the Q that opened the ring stays down, its presses and repeats type nothing into a
// field that a sector opened: the frame's input without their text (`input` itself when they
// typed none, else a copy in `trimmed`), their characters taken from the toolkit's queue too.
// Q's release ends it. Runs first in the frame.
const FrameInput& without_ring_key_typing(App& app, const FrameInput& input, FrameInput& trimmed);
// A press that reached the canvas while the ring is open: its sector runs; the ring closes.
void radial_press(App& app, const Rect& canvas, Vec2 point);
// One command, at the ring's centre while it is open, else at the canvas centre.
void radial_action(App& app, const Rect& canvas, RadialAction action);

// The open ring with the sector under the pointer lit.
void paint_radial_menu(const App& app, Painter& painter, std::optional<Vec2> pointer);

}  // namespace qv
