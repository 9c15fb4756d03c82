/*
 * Moves the camera, thrown items and item animations one step per frame, then tells the painter
 * how each item looks. advance_motion applies the flick and the glide, compares the items' rects
 * with those of the last step to start eases and pops, drops the expired ones and eases the
 * swings. item_motion_look then reads the same MotionState maps, so the step has to come before
 * painting. Eases, pops and glides are worked out from their start times, while flicks and swings
 * build up from frame to frame with the capped time step.
 */
#include "app/canvas/motion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <variant>

#include "app/canvas/camera.h"
#include "app/editing/editing.h"
#include "app/shell/app.h"

namespace qv {

namespace {

// A floor for divisors: a rect of zero height gets a huge aspect ratio instead of a division by
// zero.
constexpr float EPSILON = std::numeric_limits<float>::epsilon();

double age(Instant start, Instant now) {
  return std::max(now - start, 0.0);
}

// How far along a run of `duration` seconds is, 0 to 1.
float progress(Instant start, Instant now, double duration) {
  return static_cast<float>(std::min(age(start, now) / duration, 1.0));
}

// Fast at first and slow on arrival: half the time gives 1 − 0.5³ = 0.875 of the way.
float ease_out_cubic(float t) {
  const float u = 1.0f - t;
  return 1.0f - u * u * u;
}

// Both ends are weighted, so e = 1 gives exactly `b`, which a + (b − a) × e could miss by a
// rounding error.
Rect lerp(const Rect& a, const Rect& b, float e) {
  return {a.min * (1.0f - e) + b.min * e, a.max * (1.0f - e) + b.max * e};
}

Rect scaled_about_centre(const Rect& r, float scale) {
  const Vec2 c = r.center();
  const Vec2 half = r.size() * (0.5f * scale);
  return {c - half, c + half};
}

float aspect_of(const Rect& r) {
  return r.width() / std::max(r.height(), EPSILON);
}

// An ease from where the item was drawn, unless the change of rect is a change of shape, or the
// item is pinned or follows the pointer or a flick.
void start_move(MotionState& motion, const Item& item, const Rect& before, const Rect& rect,
                const std::unordered_set<std::uint64_t>& excluded, Instant now) {
  // The ratio of the two aspects tells a scaling from a reshaping. 200 × 100 to 300 × 150 gives 2
  // / 2 = 1 and eases; 200 × 100 to 200 × 110 gives 2 / 1.82 = 1.1, beyond the tolerance of 0.01,
  // and jumps.
  const float ratio = aspect_of(before) / std::max(aspect_of(rect), EPSILON);
  if (std::fabs(ratio - 1.0f) < ASPECT_TOLERANCE && !item.pinned && !excluded.count(item.id)) {
    const auto shown = motion.shown_rects.find(item.id);
    motion.moves[item.id] = MoveAnim{shown != motion.shown_rects.end() ? shown->second : before, now};
  }
}

}  // namespace

// Both zooms must be above 0 for the logarithm. From zoom 1 to 4, s = 0.5 shows zoom 2 rather than
// 2.5, so the picture grows by equal factors; the offset goes in a straight line.
View glide_view(const Glide& glide, Instant now, bool& done) {
  const float t = progress(glide.start, now, GLIDE_DURATION);
  const float s = ease_out_cubic(t);
  done = t >= 1.0f;
  const float from = std::log(glide.from.zoom);
  const float to = std::log(glide.to.zoom);
  return View{glide.from.offset + (glide.to.offset - glide.from.offset) * s,
              std::exp(from + (to - from) * s)};
}

void watch_rects(MotionState& motion, const std::vector<Item>& items,
                 const std::unordered_set<std::uint64_t>& excluded, bool animations, Instant now) {
  // Rects are recorded even when nothing may start, so turning animations on later does not set
  // off eases for changes made before.
  const bool watching = motion.seeded && animations;
  std::vector<SeenRect>& last = motion.last_rects;
  const std::size_t count = items.size();
  // Most frames change nothing, or only rects: walk the list beside last frame's while the ids
  // line up.
  std::size_t i = 0;
  // `i` ends at the first id that does not match, and everything before it is already up to date.
  // A list of another length skips this walk and leaves `i` at 0.
  if (last.size() == count) {
    for (; i < count; ++i) {
      const Item& item = items[i];
      SeenRect& seen = last[i];
      if (seen.id != item.id) break;
      const Rect rect = Rect::from_min_size(item.pos, item.size);
      if (seen.rect == rect) continue;
      if (watching) start_move(motion, item, seen.rect, rect, excluded, now);
      seen.rect = rect;
    }
  }
  if (i < count || last.size() != count) {
    // Items were added, removed or reordered: find the old rects by id. The ones already walked
    // hold their new rects and start nothing again.
    std::unordered_map<std::uint64_t, Rect> old;
    // The old rects must be copied out before `last` is resized and overwritten. When A, B, C
    // becomes A, C, B, the walk stops at 1, and C and B are found here by id, so neither is taken
    // for a new item.
    old.reserve(last.size());
    for (const SeenRect& seen : last)
      old.emplace(seen.id, seen.rect);
    last.resize(count);
    for (std::size_t j = i; j < count; ++j) {
      const Item& item = items[j];
      const Rect rect = Rect::from_min_size(item.pos, item.size);
      last[j] = SeenRect{item.id, rect};
      if (!watching) continue;
      const auto found = old.find(item.id);
      if (found == old.end())
        motion.pops[item.id] = now;
      else if (found->second != rect)
        start_move(motion, item, found->second, rect, excluded, now);
    }
  }
  motion.seeded = true;
}

void expire_moves(std::unordered_map<std::uint64_t, MoveAnim>& moves, Instant now) {
  std::erase_if(moves, [&](const auto& entry) { return age(entry.second.start, now) >= MOVE_DURATION; });
}

void expire_pops(std::unordered_map<std::uint64_t, Instant>& pops, Instant now) {
  std::erase_if(pops, [&](const auto& entry) { return age(entry.second, now) >= POP_DURATION; });
}

void ease_swings(std::unordered_map<std::uint64_t, Swing>& swings,
                 const std::unordered_set<std::uint64_t>& moving, float target_angle, float k) {
  // try_emplace leaves a running swing as it is; a newly held item starts level and unlifted.
  for (std::uint64_t id : moving)
    swings.try_emplace(id);
  for (auto it = swings.begin(); it != swings.end();) {
    Swing& swing = it->second;
    const bool held = moving.count(it->first) > 0;
    // Each step covers the fraction `k` of what remains. At 16 ms, k = 14 × 0.016 = 0.224, so the
    // lift goes 0, 0.224, 0.398 and on towards 1.
    swing.angle += ((held ? target_angle : 0.0f) - swing.angle) * k;
    swing.lift += ((held ? 1.0f : 0.0f) - swing.lift) * k;
    // The rest test covers held items too: with k = 0 a new entry is erased here and made again in
    // the next step.
    const bool at_rest = std::fabs(swing.angle) <= SWING_REST_ANGLE && swing.lift <= SWING_REST_LIFT;
    it = at_rest ? swings.erase(it) : std::next(it);
  }
}

void advance_motion(App& app, Vec2 pointer_velocity) {
  MotionState& motion = app.canvas_state.motion;
  const Instant now = app.clock.now();
  // The first step and a clock that went back give 0. After a stall the cap keeps a flick from
  // leaping across the board in one frame.
  const float dt = motion.last_frame
                       ? static_cast<float>(std::clamp(now - *motion.last_frame, 0.0, MOTION_FRAME_CAP))
                       : 0.0f;
  motion.last_frame = now;
  View& view = app.board.view;

  if (motion.flick) {
    Flick& flick = *motion.flick;
    // The distance uses the speed before this step's decay, and the stop test comes after the
    // move. From 1000 points per second the speed falls to 25 in about ln(40) / 13 = 0.28 s.
    const Vec2 delta = flick.velocity * dt;
    flick.velocity = flick.velocity * std::exp(-FLICK_DECAY_RATE * dt);
    const float speed = std::hypot(flick.velocity.x, flick.velocity.y);
    if (flick.items.empty()) {
      view.offset = view.offset + delta;
    } else {
      const std::unordered_set<std::uint64_t> thrown(flick.items.begin(), flick.items.end());
      // The flick is in screen points, so items need it divided by the zoom: 10 points at zoom 2
      // are 5 board units.
      for (Item& item : app.board.items)
        if (thrown.count(item.id)) item.pos = item.pos + delta / view.zoom;
    }
    if (speed < FLICK_STOP_SPEED) motion.flick.reset();
    stamp_change(app);
  }

  if (motion.glide) {
    bool done = false;
    // The glide sets the whole view, so while it runs it overrides what a camera flick added just
    // above.
    view = glide_view(*motion.glide, now, done);
    if (done) motion.glide.reset();
  }

  const auto* move = std::get_if<DragMove>(&app.editing.drag);
  // Only a change of the board can change a rect.
  if (motion.watched_revision != app.board_revision) {
    std::unordered_set<std::uint64_t> excluded;
    if (move)
      for (const auto& [id, start] : move->starts)
        excluded.insert(id);
    if (const auto* resize = std::get_if<DragResize>(&app.editing.drag)) excluded.insert(resize->item);
    if (motion.flick) excluded.insert(motion.flick->items.begin(), motion.flick->items.end());
    watch_rects(motion, app.board.items, excluded, app.animations, now);
    motion.watched_revision = app.board_revision;
  }

  expire_moves(motion.moves, now);
  expire_pops(motion.pops, now);

  // A press that has not moved yet lifts nothing. With animations off the set stays empty and
  // running swings settle back to rest.
  std::unordered_set<std::uint64_t> moving;
  if (move && move->moved && app.animations)
    for (const auto& [id, start] : move->starts)
      moving.insert(id);
  // The tilt reaches its limit at 0.11 / 0.00014, about 786 points per second. A NaN velocity
  // passes through the clamp, so it is caught below before it can stick in a swing's angle.
  const float target = std::clamp(pointer_velocity.x * SWING_GAIN, -SWING_LIMIT, SWING_LIMIT);
  ease_swings(motion.swings, moving, std::isnan(target) ? 0.0f : target, std::min(SWING_RATE * dt, 1.0f));

  if (!motion.moves.empty() || !motion.pops.empty() || !motion.swings.empty() || motion.flick || motion.glide)
    app.repainter->request_repaint();
}

MotionLook item_motion_look(MotionState& motion, bool animations, const View& view, Vec2 canvas_origin,
                            const Item& item, Instant now) {
  MotionLook look;
  if (item.pinned || !animations) {
    look.rect = item_screen_rect(item, view, canvas_origin);
    return look;
  }
  Rect rect = Rect::from_min_size(item.pos, item.size);
  if (const auto move = motion.moves.find(item.id); move != motion.moves.end()) {
    const float t = progress(move->second.start, now, MOVE_DURATION);
    // The ease aims at the item's present rect in board units and is turned into screen points
    // afterwards, so it stays right while the camera moves.
    rect = lerp(move->second.from, rect, ease_out_cubic(t));
    // Only an easing item is drawn away from its own rect; a new ease starts from there.
    motion.shown_rects[item.id] = rect;
  }
  look.rect = {board_to_screen(view, canvas_origin, rect.min),
               board_to_screen(view, canvas_origin, rect.max)};

  if (const auto pop = motion.pops.find(item.id); pop != motion.pops.end()) {
    const float t = progress(pop->second, now, POP_DURATION);
    // At t = 0 the bracket is 1 − 2.6 + 1.6 = 0, which gives 0.82; at t = 0.5 it is 1.075, which
    // gives about 1.014, the slight overshoot. The alpha is full from t = 0.4, 0.128 s in.
    const float u = t - 1.0f;
    // Back-out: from 0.82 over 1 and back to exactly 1 at the end.
    const float scale = 0.82f + 0.18f * (1.0f + 2.6f * u * u * u + 1.6f * u * u);
    look.rect = scaled_about_centre(look.rect, scale);
    look.alpha = std::min(2.5f * t, 1.0f);
  }
  if (const auto swing = motion.swings.find(item.id); swing != motion.swings.end()) {
    look.rect = scaled_about_centre(look.rect, 1.0f + LIFT_GROWTH * swing->second.lift);
    look.angle = swing->second.angle;
    look.lift = swing->second.lift;
  }
  return look;
}

MotionLook item_motion_look(App& app, Vec2 canvas_origin, const Item& item, Instant now) {
  return item_motion_look(app.canvas_state.motion, app.animations, app.board.view, canvas_origin, item, now);
}

std::vector<ShadowLayer> lift_shadow(const Item& item, const Rect& drawn, float lift) {
  if (!item.kind.is<Kind::Image>() || !(lift > SWING_REST_LIFT)) return {};
  struct Layer {
    float grow;
    float alpha;
  };
  // Wide and faint first, narrow and dark last, so the overlap darkens towards the picture. At
  // lift 0.5 the first layer grows by 7 points with alpha 15, and all three sit 5 points lower.
  constexpr std::array<Layer, 3> layers{{{14.0f, 30.0f}, {7.0f, 45.0f}, {2.0f, 60.0f}}};
  const Vec2 down{0.0f, SHADOW_OFFSET * lift};
  std::vector<ShadowLayer> shadow;
  for (const Layer& layer : layers) {
    const float g = layer.grow * lift;
    const Vec2 grow{g, g};
    shadow.push_back(ShadowLayer{{drawn.min + down - grow, drawn.max + down + grow},
                                 g,
                                 static_cast<std::uint8_t>(std::clamp(layer.alpha * lift, 0.0f, 255.0f))});
  }
  return shadow;
}

}  // namespace qv
