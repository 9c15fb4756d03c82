/*
 * Works out where the camera should go and puts it there. The View functions only compute, and
 * their results pass through sane_view; the functions taking the App store the View or start a
 * glide, then stamp the change. Flicks and glides are only recorded or cleared here, in the App's
 * motion state.
 */
#include "app/canvas/camera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "app/editing/editing.h"
#include "app/shell/app.h"

namespace qv {

namespace {

float finite_or_zero(float v) {
  return std::isfinite(v) ? v : 0.0f;
}

// 0.9 × side / extent; a zero extent leaves the decision to the other side.
float fit_ratio(float side, float extent) {
  return extent > 0.0f ? 0.9f * side / extent : std::numeric_limits<float>::infinity();
}

}  // namespace

View sane_view(View view) {
  // Finiteness is tested first because clamp would let a NaN through. An infinite zoom therefore
  // becomes 1, not MAX_ZOOM.
  view.zoom = std::isfinite(view.zoom) ? std::clamp(view.zoom, MIN_ZOOM, MAX_ZOOM) : 1.0f;
  view.offset = {finite_or_zero(view.offset.x), finite_or_zero(view.offset.y)};
  return view;
}

// Indices come in the order of `items`; ids that match no item are passed over.
std::vector<std::size_t> items_in_set(const std::vector<Item>& items,
                                      const std::unordered_set<std::uint64_t>& ids) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (ids.count(items[i].id)) found.push_back(i);
  return found;
}

// Centres the box around the selected items, or around all of them when nothing is selected. A
// 200×100 box at the origin on a 1000×800 canvas gives ratios 4.5 and 7.2; the smaller wins, so
// the box is 900 wide with 50 left on either side.
View fit_target(const std::vector<Item>& items, const std::unordered_set<std::uint64_t>& selection,
                Vec2 canvas_size) {
  const auto finite = [](Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  bool any = false;
  Rect box;
  const auto take = [&](const Item& item) {
    const Rect r = Rect::from_min_size(item.pos, item.size);
    // One item with a NaN or infinite corner would spoil the whole box, so it is left out.
    if (!finite(r.min) || !finite(r.max)) return;
    if (!any) {
      box = r;
      any = true;
      return;
    }
    box.min = {std::min(box.min.x, r.min.x), std::min(box.min.y, r.min.y)};
    box.max = {std::max(box.max.x, r.max.x), std::max(box.max.y, r.max.y)};
  };
  if (selection.empty()) {
    for (const Item& item : items)
      take(item);
  } else {
    for (std::size_t i : items_in_set(items, selection))
      take(items[i]);
  }
  if (!any) return View{};

  // A negative size (a hand-edited file) can put max below min; the extent counts as positive.
  const Vec2 extent{std::abs(box.max.x - box.min.x), std::abs(box.max.y - box.min.y)};
  float zoom = std::min(fit_ratio(canvas_size.x, extent.x), fit_ratio(canvas_size.y, extent.y));
  // When both extents are zero the ratio is infinite and clamps to MAX_ZOOM.
  zoom = std::isnan(zoom) ? 1.0f : std::clamp(zoom, MIN_ZOOM, MAX_ZOOM);
  // Halves before the sum, so that boxes near the float limit do not overflow.
  const Vec2 centre = box.min * 0.5f + box.max * 0.5f;
  return sane_view(View{canvas_size * 0.5f - centre * zoom, zoom});
}

View zoom_100_view(const View& view, Vec2 canvas_origin, Vec2 s) {
  return sane_view(zoom_about_point(sane_view(view), canvas_origin, s, 1.0f));
}

void fit_view(App& app, const Rect& canvas) {
  glide_to_view(app, fit_target(app.board.items, app.editing.selection, canvas.size()));
}

void zoom_100_at(App& app, Vec2 canvas_origin, Vec2 s) {
  app.board.view = zoom_100_view(app.board.view, canvas_origin, s);
  stamp_change(app);
}

// With animations on, board.view is not touched here: the glide holds both ends and its start
// time. Otherwise the view jumps, and any older glide is dropped so that it cannot pull the view
// away again.
void glide_to_view(App& app, const View& target) {
  const View to = sane_view(target);
  if (app.animations) {
    app.canvas_state.motion.glide = Glide{sane_view(app.board.view), to, app.clock.now()};
  } else {
    app.canvas_state.motion.glide.reset();
    app.board.view = to;
  }
  stamp_change(app);
}

// Returns false when no flick was started; a flick already under way is then left as it was.
bool start_flick(App& app, Vec2 velocity, std::vector<std::uint64_t> ids) {
  const float speed = std::hypot(velocity.x, velocity.y);
  // A velocity that is not finite would carry the View or the items off to infinity.
  if (!app.animations || !std::isfinite(speed) || !(speed > FLICK_MIN_SPEED)) return false;
  app.canvas_state.motion.flick = Flick{std::move(ids), velocity};
  return true;
}

void stop_camera_motion(App& app) {
  app.canvas_state.motion.glide.reset();
  app.canvas_state.motion.flick.reset();
}

}  // namespace qv
