/*
 * Runs the measure and perspective tools from press to paint. tool_press starts a drag in the
 * state held by app.study.tool, advance_tools moves it with each frame's input and ends it once
 * the button is up, and paint_tool_overlays draws the outcome. Measurements are board points kept
 * in the tool itself, so they go when the tool is replaced. Vanishing points belong to their item
 * as points of the whole picture, so they stay on the board and are painted even with no tool
 * active.
 */
#include "app/study/tools.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "app/canvas/canvas.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "app/study/measure.h"
#include "i18n/i18n.h"
#include "storage/geometry.h"
#include "ui/painter.h"

namespace qv {

namespace {

constexpr PremulColor kMeasurement = PremulColor::opaque(255, 210, 80);

float length_of(Vec2 d) {
  return std::hypot(d.x, d.y);
}

bool finite(Vec2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

// Returns end() when no item has the id, so callers test for that before they use the result.
std::vector<Item>::iterator find_in(std::vector<Item>& items, std::uint64_t id) {
  return std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.id == id; });
}

// The screen point of a vanishing point over the card's rect.
Vec2 vanishing_on_screen(const Item& item, const Rect& r, Vec2 point) {
  const Vec2 uv = picture_to_item_uv(item, point);
  return r.min + Vec2{uv.x * r.width(), uv.y * r.height()};
}

// The whole-picture point under a screen point; none on a card without area.
std::optional<Vec2> picture_point_at(const Item& item, const Rect& r, Vec2 point) {
  // The divisions below need a rect with width and height; the finite test afterwards stops what
  // the crop mapping may still turn into infinity or NaN.
  if (!has_area(r) || !has_visible_crop(item)) return std::nullopt;
  const Vec2 q =
      item_to_picture_uv(item, {(point.x - r.min.x) / r.width(), (point.y - r.min.y) / r.height()});
  if (!finite(q)) return std::nullopt;
  return q;
}

bool perspective_press(App& app, ToolPerspective& tool, Vec2 origin, Vec2 point) {
  auto it = find_in(app.board.items, tool.item);
  if (it == app.board.items.end()) {
    // This destroys the ToolPerspective that tool refers to, so tool must not be touched after it.
    app.study.tool = ToolNone{};
    return false;  // the press goes on as an ordinary one
  }
  const Rect r = item_screen_rect(*it, app.board.view, origin);
  const std::optional<Vec2> q = picture_point_at(*it, r, point);
  // The press is used up even though it sets no point.
  if (!q) return true;
  std::optional<std::size_t> grabbed;
  // Distances are taken on screen, so the reach is the same at every zoom. The first point within
  // reach wins, even if a later one is nearer.
  for (std::size_t i = 0; i < it->vanishing.size() && !grabbed; ++i)
    if (length_of(vanishing_on_screen(*it, r, it->vanishing[i]) - point) <= VANISHING_GRAB_REACH) grabbed = i;
  // The limit holds for new points; an existing one can still be grabbed when all places are
  // taken.
  if (!grabbed && it->vanishing.size() >= MAX_VANISHING_POINTS) {
    study_hint(app, "Three points at most: drag one to move it, Backspace removes");
    return true;
  }
  // A new point gets the index that push_back will give it, 2 when there are two already, so it
  // can be dragged on in the same press.
  const std::size_t index = grabbed.value_or(it->vanishing.size());
  const std::uint64_t id = it->id;
  // One undo step covers the press and the drag that follows, as advance_perspective adds none.
  push_undo(app);
  // Looked up again by id, so that nothing depends on the iterator staying valid across push_undo,
  // which is given the whole app.
  it = find_in(app.board.items, id);
  if (grabbed)
    it->vanishing[index] = *q;
  else
    it->vanishing.push_back(*q);
  tool.dragged = index;
  stamp_change(app);
  return true;
}

void advance_perspective(App& app, ToolPerspective& tool, const FrameInput& input, Vec2 origin) {
  if (!tool.dragged) return;
  // Tested before the pointer's place, so letting go outside ends the drag as well.
  if (!input.buttons_down[0]) {
    tool.dragged.reset();
    return;
  }
  if (!input.pointer_inside) return;
  const auto it = find_in(app.board.items, tool.item);
  // The item or the point may have been removed during the drag, so both are checked before
  // indexing.
  if (it == app.board.items.end() || *tool.dragged >= it->vanishing.size()) return;
  if (const auto q = picture_point_at(*it, item_screen_rect(*it, app.board.view, origin), input.pointer)) {
    it->vanishing[*tool.dragged] = *q;
    stamp_change(app);
  }
}

void advance_measure(App& app, ToolMeasure& tool, const FrameInput& input, Vec2 origin) {
  if (!tool.measuring || !input.pointer_inside) return;
  const View& view = app.board.view;
  // Updated before the button is tested, so the position in the frame of release still counts.
  tool.end = straightened(tool.start, screen_to_board(view, origin, input.pointer), input.mods.shift);
  if (input.buttons_down[0]) return;
  tool.measuring = false;
  const MeasureSegment segment{tool.start, tool.end};
  // Board length times zoom is the length on screen: 4 board units at zoom 2.5 count as 10. The
  // negated comparison also turns away NaN, and a segment that is too short is dropped.
  if (!(length_of(tool.end - tool.start) * view.zoom >= MIN_MEASURE_LENGTH)) return;
  // The first segment kept becomes the unit, and those after it are compared with it.
  if (tool.unit) {
    tool.points.push_back(segment);
  } else {
    tool.unit = segment;
    study_hint(app, "Unit set: now drag across anything to compare");
  }
}

Rect intersect(const Rect& a, const Rect& b) {
  // Rects that do not meet give an empty rect, not a negative one: with a ending at x 10 and b
  // starting at 20, lo.x is 20 and hi.x is raised from 10 to 20.
  const Vec2 lo{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)};
  const Vec2 hi{std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)};
  return {lo, {std::max(lo.x, hi.x), std::max(lo.y, hi.y)}};
}

// A text centred on a rounded pill of its size plus `pad`.
void pill(Painter& painter, Vec2 center, std::string_view text, float size, PremulColor fill, PremulColor ink,
          Vec2 pad, float radius) {
  const Vec2 extent = painter.measure_text(FontFamily::Proportional, size, text);
  // pad is the total for both sides, so {10, 4} leaves 5 left and right and 2 above and below.
  const Vec2 half = (extent + pad) * 0.5f;
  painter.fill_rect({center - half, center + half}, fill, radius);
  painter.text(FontFamily::Proportional, size, center - extent * 0.5f, ink, text);
}

void paint_perspective(App& app, Painter& painter, const Rect& canvas) {
  const auto* tool = std::get_if<ToolPerspective>(&app.study.tool);
  const View& view = app.board.view;
  for (const Item& item : app.board.items) {
    if (item.vanishing.empty()) continue;
    const Rect r = item_screen_rect(item, view, canvas.min);
    const bool active = tool && tool->item == item.id;
    // The active item is painted without testing whether its card is on the canvas, since its
    // vanishing points can lie far outside the card.
    if (active) {
      paint_perspective_lines(painter, r, canvas, item, canvas);
      for (std::size_t i = 0; i < item.vanishing.size(); ++i) {
        const Vec2 p = vanishing_on_screen(item, r, item.vanishing[i]);
        painter.fill_circle(p, 9.0f, PremulColor{0, 0, 0, 200});
        painter.stroke_circle(p, 9.0f, vanishing_color(i), 2.0f);
        const std::string number = std::to_string(i + 1);
        const Vec2 extent = painter.measure_text(FontFamily::Proportional, 11.0f, number);
        painter.text(FontFamily::Proportional, 11.0f, p - extent * 0.5f, WHITE, number);
      }
    } else if (r.intersects(canvas)) {
      paint_perspective_lines(painter, r, intersect(r, canvas), item, r);
    }
  }
}

void paint_segment(Painter& painter, Vec2 a, Vec2 b, bool unit, const std::string& label) {
  const PremulColor color = unit ? ACCENT : kMeasurement;
  // The darker line is twice as wide and goes first, which leaves a rim of 1 on each side of the
  // coloured one.
  painter.line(a, b, PremulColor{0, 0, 0, 140}, 4.0f);
  painter.line(a, b, color, 2.0f);
  const Vec2 d = b - a;
  const float length = length_of(d);
  // A drag that has just begun has equal ends; dividing by its length of 0 would give NaN, so the
  // direction stays zero.
  const Vec2 n = length > 0.0f ? d / length : d;
  // The direction turned by a quarter: (1, 0) gives (0, 1), so the label sits below a segment
  // drawn left to right and above one drawn right to left.
  const Vec2 across{-n.y, n.x};
  for (const Vec2 end : {a, b})
    painter.line(end + across * 6.0f, end - across * 6.0f, color, 2.0f);
  pill(painter, (a + b) * 0.5f + across * 14.4f, label, 14.0f, color, BLACK, {10.0f, 4.0f}, 6.0f);
}

void paint_measure(const App& app, const ToolMeasure& tool, Painter& painter, const Rect& canvas,
                   std::optional<Vec2> pointer) {
  const View& view = app.board.view;
  const auto on_screen = [&](Vec2 p) { return board_to_screen(view, canvas.min, p); };
  // Lengths are compared in board units, so zooming does not change the labels.
  const std::optional<float> unit =
      tool.unit ? std::optional<float>(length_of((*tool.unit)[1] - (*tool.unit)[0])) : std::nullopt;
  const auto label = [&](const MeasureSegment& s) { return measure_label(length_of(s[1] - s[0]), unit); };
  const std::string unit_word(tr("unit"));
  if (tool.unit)
    paint_segment(painter, on_screen((*tool.unit)[0]), on_screen((*tool.unit)[1]), true, unit_word);
  for (const MeasureSegment& s : tool.points)
    paint_segment(painter, on_screen(s[0]), on_screen(s[1]), false, label(s));
  // Until there is a unit, the live segment is painted as the unit it may become.
  if (tool.measuring && pointer) {
    const MeasureSegment live{tool.start, tool.end};
    paint_segment(painter, on_screen(live[0]), on_screen(live[1]), !tool.unit,
                  tool.unit ? label(live) : unit_word);
  }
}

}  // namespace

Vec2 straightened(Vec2 start, Vec2 end, bool straighten) {
  if (!straighten) return end;
  // From (10, 10) to (50, 22) the horizontal distance 40 beats 12, so the end becomes (50, 10).
  // Equal distances count as horizontal.
  if (std::fabs(end.x - start.x) >= std::fabs(end.y - start.y)) return {end.x, start.y};
  return {start.x, end.y};
}

// True means the press is used up; false leaves it to the caller.
bool tool_press(App& app, Vec2 canvas_origin, Vec2 point) {
  if (auto* measure = std::get_if<ToolMeasure>(&app.study.tool)) {
    const Vec2 start = screen_to_board(app.board.view, canvas_origin, point);
    if (!finite(start)) return true;
    measure->measuring = true;
    measure->start = start;
    // Starting with both ends equal gives the painting a valid segment before the first advance.
    measure->end = start;
    return true;
  }
  if (auto* perspective = std::get_if<ToolPerspective>(&app.study.tool))
    return perspective_press(app, *perspective, canvas_origin, point);
  return false;
}

void advance_tools(App& app, const FrameInput& input, Vec2 canvas_origin) {
  if (auto* measure = std::get_if<ToolMeasure>(&app.study.tool))
    advance_measure(app, *measure, input, canvas_origin);
  if (auto* perspective = std::get_if<ToolPerspective>(&app.study.tool))
    advance_perspective(app, *perspective, input, canvas_origin);
}

std::string_view tool_pill_text(const App& app) {
  if (std::holds_alternative<ToolPerspective>(app.study.tool))
    return tr(
        "Perspective \u00b7 click to add a vanishing point \u00b7 drag to move \u00b7 Backspace remove "
        "\u00b7 Esc done");
  if (const auto* measure = std::get_if<ToolMeasure>(&app.study.tool))
    return measure->unit ? tr("Measuring \u00b7 drag to compare \u00b7 Backspace undo \u00b7 Shift keeps it "
                              "straight \u00b7 Esc done")
                         : tr("Measuring \u00b7 drag across the unit (a head, say) \u00b7 Shift keeps it "
                              "straight \u00b7 Esc done");
  return {};
}

void paint_tool_overlays(App& app, Painter& painter, const Rect& canvas, std::optional<Vec2> pointer) {
  paint_perspective(app, painter, canvas);
  if (const auto* measure = std::get_if<ToolMeasure>(&app.study.tool))
    paint_measure(app, *measure, painter, canvas, pointer);
  // The text is empty when neither tool is active, and then no pill is drawn. It is painted last,
  // over the lines.
  const std::string_view text = tool_pill_text(app);
  if (!text.empty())
    pill(painter, {canvas.center().x, canvas.min.y + 22.0f}, text, 13.0f, PremulColor{0, 0, 0, 200}, WHITE,
         {20.0f, 10.0f}, 12.0f);
}

}  // namespace qv
