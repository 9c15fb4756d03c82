/*
 * Builds composition guides as polylines inside a rect, strokes them, and changes which guide the
 * selected pictures carry. guide_polylines picks the construction for a guide and paint_guide
 * strokes what it returns. The spiral is constructed once in a φ × 1 box and kept; later calls
 * only map those points into the rect, so mirrors and portrait shapes are handled in the mapping.
 * cycle_guide and turn_spiral check the selection, push undo, write the items, stamp the change
 * and show a hint, in that order.
 */
#include "app/study/guides.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "i18n/i18n.h"
#include "ui/painter.h"

namespace qv {

namespace {

constexpr float kPhi = 1.618034f;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr PremulColor kDarkStroke{0, 0, 0, 140};
constexpr PremulColor kLightStroke{220, 220, 220, 220};

// Where a ray from `corner` along `dir` leaves the rect.
Vec2 ray_exit(const Rect& rect, Vec2 corner, Vec2 dir) {
  float t = std::numeric_limits<float>::max();
  const auto limit = [&](float from, float d, float lo, float hi) {
    // A direction with no part along this axis never reaches its sides, and dividing by zero would
    // give infinity or NaN.
    if (d == 0.0f) return;
    // The sign of d tells which side lies ahead; the smaller of the two distances is where the ray
    // leaves.
    const float along = ((d > 0.0f ? hi : lo) - from) / d;
    if (along < t) t = along;
  };
  limit(corner.x, dir.x, rect.min.x, rect.max.x);
  limit(corner.y, dir.y, rect.min.y, rect.max.y);
  return corner + dir * t;
}

std::vector<GuideLine> diagonals(const Rect& r) {
  const float w = r.width();
  const float h = r.height();
  const Vec2 tl = r.min;
  const Vec2 br = r.max;
  const Vec2 tr{r.max.x, r.min.y};
  const Vec2 bl{r.min.x, r.max.y};
  // The two diagonals come first, then four rays, each at a right angle to the diagonal that
  // misses its corner: (-h, w) · (w, h) = 0. In a 4 × 3 rect at the origin the ray from (4, 0)
  // along (-3, 4) meets the left side at t = 1.33 and the bottom at t = 0.75, so it ends at (1.75,
  // 3).
  return {{tl, br},
          {tr, bl},
          {tr, ray_exit(r, tr, {-h, w})},
          {bl, ray_exit(r, bl, {h, -w})},
          {tl, ray_exit(r, tl, {h, w})},
          {br, ray_exit(r, br, {-h, -w})}};
}

// Ten quarter turns of the square-cutting construction in the φ × 1 box.
std::vector<GuideLine> spiral_in_box() {
  std::vector<GuideLine> lines;
  // The box not yet cut up. Each turn takes a square off its left, top, right or bottom in that
  // order, so s is the full height or width in turn: 1, 0.618, 0.382, 0.236 and so on.
  float ox = 0.0f, oy = 0.0f, w = kPhi, h = 1.0f;
  for (int k = 0; k < 10; ++k) {
    Vec2 a, b, centre, from, to;
    float s = 0.0f;
    switch (k % 4) {
      case 0:
        s = h;
        a = {ox + s, oy}, b = {ox + s, oy + s}, centre = {ox + s, oy + s};
        // Each arc starts where the one before it ended: this one ends at (1, 0) in the first
        // turn, which is the next turn's `from`. The cases depend on each other for the curve to
        // stay unbroken.
        from = {ox, oy + s}, to = {ox + s, oy};
        break;
      case 1:
        s = w;
        a = {ox, oy + s}, b = {ox + s, oy + s}, centre = {ox, oy + s};
        from = {ox, oy}, to = {ox + s, oy + s};
        break;
      case 2:
        s = h;
        a = {ox + w - s, oy}, b = {ox + w - s, oy + s}, centre = {ox + w - s, oy};
        from = {ox + w, oy}, to = {ox + w - s, oy + s};
        break;
      default:
        s = w;
        a = {ox, oy + h - s}, b = {ox + s, oy + h - s}, centre = {ox + s, oy + h - s};
        from = {ox + s, oy + h}, to = {ox, oy + h - s};
        break;
    }
    lines.push_back({a, b});
    const float start = std::atan2(from.y - centre.y, from.x - centre.x);
    float sweep = std::atan2(to.y - centre.y, to.x - centre.x) - start;
    // atan2 jumps between -π and π, so the plain difference can go the long way round. In the
    // first turn the angles are π and -π/2, which gives -3π/2; adding 2π leaves the quarter turn
    // π/2.
    if (sweep < -kPi) sweep += 2.0f * kPi;
    if (sweep > kPi) sweep -= 2.0f * kPi;
    lines.push_back(spiral_arc_points(centre, s, start, sweep));
    // The square is taken off only after its line and arc are made, since both are computed from
    // the box before the cut. Left and top cuts move the origin as well; right and bottom cuts
    // only shrink the box.
    switch (k % 4) {
      case 0:
        ox += s, w -= s;
        break;
      case 1:
        oy += s, h -= s;
        break;
      case 2:
        w -= s;
        break;
      default:
        h -= s;
        break;
    }
  }
  return lines;
}

bool any_selected_picture(const App& app) {
  return !selected_images(app.board.items, app.editing.selection).empty();
}

}  // namespace

std::string_view guide_label(Guide guide) {
  switch (guide) {
    case Guide::None:
      return "No guide";
    case Guide::Thirds:
      return "Rule of thirds";
    case Guide::PhiGrid:
      return "Phi grid";
    case Guide::GoldenSpiral:
      return "Golden spiral";
    case Guide::Diagonals:
      return "Diagonals + reciprocals";
    case Guide::Center:
      return "Center cross";
  }
  // Reached only by a value outside the enumerators, as each of those returns above.
  return "No guide";
}

void push_guide_lines(std::vector<GuideLine>& lines, const Rect& rect, float f) {
  const float x = rect.min.x + f * rect.width();
  const float y = rect.min.y + f * rect.height();
  lines.push_back({{x, rect.min.y}, {x, rect.max.y}});
  lines.push_back({{rect.min.x, y}, {rect.max.x, y}});
}

GuideLine spiral_arc_points(Vec2 center, float radius, float start, float sweep) {
  GuideLine points;
  points.reserve(17);
  for (int i = 0; i <= 16; ++i) {
    // 0.0625 is 1/16, so i = 16 lands on start + sweep; a quarter turn advances by 5.625 degrees a
    // step.
    const float a = static_cast<float>(i) * sweep * 0.0625f + start;
    points.push_back(center + Vec2{std::cos(a), std::sin(a)} * radius);
  }
  return points;
}

std::vector<GuideLine> place_spiral_points(const std::vector<GuideLine>& box_lines, const Rect& rect,
                                           std::uint8_t orientation) {
  const bool portrait = rect.height() > rect.width();
  std::vector<GuideLine> placed;
  placed.reserve(box_lines.size());
  for (const GuideLine& line : box_lines) {
    GuideLine& out = placed.emplace_back();
    out.reserve(line.size());
    for (const Vec2 p : line) {
      float u = p.x / kPhi;
      float v = p.y;
      // The mirrors work on the spiral's own axes and so come before the swap. With orientation 1
      // in a portrait rect of 100 × 200 at the origin, the box point (0, 0) becomes u = 1, v = 0,
      // is swapped to (0, 1) and lands at (0, 200).
      if (orientation & 1) u = 1.0f - u;
      if (orientation & 2) v = 1.0f - v;
      if (portrait) std::swap(u, v);
      out.push_back({rect.min.x + u * rect.width(), rect.min.y + v * rect.height()});
    }
  }
  return placed;
}

std::vector<GuideLine> guide_polylines(const Rect& rect, Guide guide, std::uint8_t orientation) {
  std::vector<GuideLine> lines;
  switch (guide) {
    case Guide::None:
      break;
    case Guide::Thirds:
      push_guide_lines(lines, rect, 1.0f / 3.0f);
      push_guide_lines(lines, rect, 2.0f / 3.0f);
      break;
    case Guide::PhiGrid:
      // The fractions are 1 - 1/φ and 1/φ, so the lines lie symmetrically: at about 38.2 and 61.8
      // in a width of 100.
      push_guide_lines(lines, rect, 0.38196602f);
      push_guide_lines(lines, rect, 0.618034f);
      break;
    case Guide::GoldenSpiral: {
      static const std::vector<GuideLine> box = spiral_in_box();
      lines = place_spiral_points(box, rect, orientation);
      break;
    }
    case Guide::Diagonals:
      lines = diagonals(rect);
      break;
    case Guide::Center:
      push_guide_lines(lines, rect, 0.5f);
      break;
  }
  return lines;
}

void paint_guide(Painter& painter, const Rect& rect, Guide guide, std::uint8_t orientation) {
  const std::vector<GuideLine> lines = guide_polylines(rect, guide, orientation);
  // Two separate passes keep a dark stroke from covering a light line where guides cross.
  for (const GuideLine& line : lines)
    painter.polyline(line, kDarkStroke, 3.0f);
  for (const GuideLine& line : lines)
    painter.polyline(line, kLightStroke, 1.2f);
}

void cycle_guide(App& app) {
  const std::vector<std::size_t> pictures = selected_images(app.board.items, app.editing.selection);
  if (pictures.empty()) {
    study_hint(app, "Select images first");
    return;
  }
  // The first picture alone decides, so a mixed selection ends up with one common guide.
  const auto at = static_cast<std::uint8_t>(app.board.items[pictures.front()].guide);
  // A value past the last guide (a foreign board file) starts the cycle again.
  const Guide next = static_cast<Guide>(at >= 5 ? 0 : at + 1);
  // Undo is pushed while the items still hold their old guides.
  push_undo(app);
  for (std::size_t i : pictures)
    app.board.items[i].guide = next;
  stamp_change(app);
  study_hint(app, guide_label(next));
}

void turn_spiral(App& app) {
  if (!any_selected_picture(app)) {
    study_hint(app, "Select images first");
    return;
  }
  push_undo(app);
  for (std::size_t i : selected_images(app.board.items, app.editing.selection)) {
    Item& item = app.board.items[i];
    item.guide = Guide::GoldenSpiral;
    // The remainder keeps the value within the two mirror bits, 3 going back to 0. The turn
    // advances even for a picture that showed another guide until now.
    item.guide_orientation = static_cast<std::uint8_t>((item.guide_orientation + 1) % 4);
  }
  stamp_change(app);
  study_hint(app, "Golden spiral turned");
}

}  // namespace qv
