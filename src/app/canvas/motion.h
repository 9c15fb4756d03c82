#pragma once

// Everything on the board that moves by itself: the camera's glide, flicks of the camera or of
// thrown items, and the item animations that a rect watcher starts when it sees an item's rect
// change: a new item pops in, a moved one eases to its place, a dragged one tilts and lifts.
// The painter asks item_motion_look for each item it draws.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <optional>

#include "base/clock.h"
#include "base/rect.h"
#include "base/vec2.h"
#include "storage/board.h"
#include "storage/item.h"

namespace qv {

struct App;

struct Flick {
  std::vector<std::uint64_t> items;  // empty: the camera itself
  Vec2 velocity;                     // points per second
};

struct Glide {
  View from;
  View to;
  Instant start = 0.0;
};

// A move ease: where the item was drawn when its rect changed, and when.
struct MoveAnim {
  Rect from;
  Instant start = 0.0;
};

// The tilt and lift of an item held by a move drag.
struct Swing {
  float angle = 0.0f;  // radians
  float lift = 0.0f;   // 0 to 1
};

// An item's board rect as the last motion step saw it.
struct SeenRect {
  std::uint64_t id = 0;
  Rect rect;
};

// Transient motion of the open board; built anew whenever a board opens.
struct MotionState {
  std::optional<Flick> flick;
  std::optional<Instant> last_frame;
  std::optional<Glide> glide;
  std::vector<SeenRect> last_rects;                     // in item order, as the last motion step saw them
  std::unordered_map<std::uint64_t, Rect> shown_rects;  // board rects the painter last drew
  std::unordered_map<std::uint64_t, MoveAnim> moves;
  std::unordered_map<std::uint64_t, Instant> pops;
  std::unordered_map<std::uint64_t, Swing> swings;
  bool seeded = false;  // false until the first motion step: opening a board pops nothing
  // The board revision the rects were last watched at: a still board is not walked.
  std::optional<std::uint64_t> watched_revision;
};

inline constexpr double MOTION_FRAME_CAP = 0.05;  // seconds: one step never covers more
inline constexpr float FLICK_DECAY_RATE = 13.0f;  // velocity × exp(−13 dt) per step
inline constexpr float FLICK_STOP_SPEED = 25.0f;  // points per second
inline constexpr double GLIDE_DURATION = 0.28;
inline constexpr double MOVE_DURATION = 0.24;
inline constexpr double POP_DURATION = 0.32;
inline constexpr float ASPECT_TOLERANCE = 0.01f;   // larger changes of shape jump
inline constexpr float SWING_GAIN = 0.00014f;      // radians per point per second
inline constexpr float SWING_LIMIT = 0.11f;        // radians
inline constexpr float SWING_RATE = 14.0f;         // per second
inline constexpr float SWING_REST_ANGLE = 0.002f;  // an entry at rest goes
inline constexpr float SWING_REST_LIFT = 0.01f;
inline constexpr float LIFT_GROWTH = 0.03f;    // at lift 1
inline constexpr float SHADOW_OFFSET = 10.0f;  // points down at lift 1
inline constexpr float OUTLINE_HIDING_ANGLE = 0.01f;

// The motion step of a frame, after input and before painting. `pointer_velocity` (points per
// second) tilts dragged items. Asks for a repaint while anything moves.
void advance_motion(App& app, Vec2 pointer_velocity);

// The View of a glide at `now`; `done` when it has arrived. The zoom moves in log space.
View glide_view(const Glide& glide, Instant now, bool& done);

// Starts the eases and pops for the rects that changed since the last step and records the new
// ones. Items in `excluded` follow the pointer or a flick and do not ease. While the item list
// keeps its ids in order, a still item costs one comparison and nothing is rebuilt.
void watch_rects(MotionState& motion, const std::vector<Item>& items,
                 const std::unordered_set<std::uint64_t>& excluded, bool animations, Instant now);

// Remove the entries 0.24 s (moves) or 0.32 s (pops) old or older; a start after now is age 0.
void expire_moves(std::unordered_map<std::uint64_t, MoveAnim>& moves, Instant now);
void expire_pops(std::unordered_map<std::uint64_t, Instant>& pops, Instant now);

// Eases every swing by `k` towards (target angle, lift 1) for the moving ids and towards rest for
// the others; moving ids without an entry get one, entries at rest go.
void ease_swings(std::unordered_map<std::uint64_t, Swing>& swings,
                 const std::unordered_set<std::uint64_t>& moving, float target_angle, float k);

// How the painter draws an item now: its screen rect after the ease, the pop and the lift, its
// alpha factor, and the swing's angle and lift.
struct MotionLook {
  Rect rect;
  float alpha = 1.0f;
  float angle = 0.0f;
  float lift = 0.0f;
};
// Records the eased rect in `shown_rects`, so a new ease starts where the item was drawn.
MotionLook item_motion_look(MotionState& motion, bool animations, const View& view, Vec2 canvas_origin,
                            const Item& item, Instant now);
MotionLook item_motion_look(App& app, Vec2 canvas_origin, const Item& item, Instant now);

// The selection outline is left out while an item is tilted this much.
inline bool hides_outline(const MotionLook& look) {
  return look.angle >= OUTLINE_HIDING_ANGLE || look.angle <= -OUTLINE_HIDING_ANGLE;
}

// One rounded, black, translucent rect of a lifted picture's shadow, drawn before the picture.
struct ShadowLayer {
  Rect rect;
  float radius = 0.0f;
  std::uint8_t alpha = 0;
};
// The shadow layers under a lifted picture drawn at `drawn`, in drawing order; none for other
// kinds and for a lift of 0.01 or less.
std::vector<ShadowLayer> lift_shadow(const Item& item, const Rect& drawn, float lift);

}  // namespace qv
