/*
 * Shows one picture, or two to compare, enlarged over a darkened canvas, and handles its keys,
 * pointer and painting. The view lives in app.study.focus; an empty optional means it is off, and
 * several calls can empty it, so callers look again after them. focus_layout builds the pictures
 * anew from the board's items, giving an empty list when a shown one is gone, and
 * zoomed_focus_rects then applies zoom and pan. focus_input changes the state, show_focus_view
 * paints it in an ImGui window. Opening and closing are both timed from `opened`, the fade after a
 * step from `stepped`.
 */
#include "app/study/focus.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "app/canvas/canvas.h"
#include "app/editing/editing.h"
#include "app/editing/keys.h"
#include "app/pictures/texture_access.h"
#include "app/shell/app.h"
#include "i18n/i18n.h"
#include "storage/geometry.h"
#include "ui/imgui_painter.h"

namespace qv {

namespace {

// The space between the two cells of a comparison, in the same units as the canvas rect.
constexpr float kGap = 24.0f;
constexpr float kClickReach = 4.0f;  // a press that moves less than this is a click
constexpr PremulColor kLoadingFill = PremulColor::opaque(50, 50, 50);
constexpr PremulColor kFailedFill = PremulColor::opaque(70, 30, 30);
constexpr PremulColor kFailedText = PremulColor::opaque(255, 128, 128);
constexpr std::string_view kBlanks = " \t\n\r\f\v";

// Multiplies side by side: a pan or nudge, kept as a fraction of a picture's size, becomes a
// distance on screen. divided goes the other way.
Vec2 times(Vec2 a, Vec2 b) {
  return {a.x * b.x, a.y * b.y};
}

Vec2 divided(Vec2 a, Vec2 b) {
  return {a.x / b.x, a.y / b.y};
}

Rect intersect(const Rect& a, const Rect& b) {
  const Vec2 lo{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)};
  const Vec2 hi{std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)};
  return {lo, {std::max(lo.x, hi.x), std::max(lo.y, hi.y)}};
}

Rect grown(const Rect& rect, float by) {
  return {rect.min - Vec2{by, by}, rect.max + Vec2{by, by}};
}

// A weighted sum, so that t = 0 gives `from` and t = 1 gives `to` without a rounding rest.
Rect lerp(const Rect& from, const Rect& to, float t) {
  const auto mix = [t](Vec2 a, Vec2 b) { return a * (1.0f - t) + b * t; };
  return {mix(from.min, to.min), mix(from.max, to.max)};
}

// The result points into `text` and lives no longer than it does; a text of blanks gives an empty
// view.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A whole alpha 0..255 from a value that may lie outside it.
std::uint8_t alpha_byte(float value) {
  // The test is negated so that NaN also ends as 0. The cast below cuts the fraction off, so a
  // caller that wants rounding adds 0.5 first.
  if (!(value > 0.0f)) return 0;
  return static_cast<std::uint8_t>(std::min(value, 255.0f));
}

// Grey g at the text alpha a, premultiplied.
PremulColor faded_grey(float g, float a) {
  // Premultiplied colour carries the alpha in its grey too: grey 150 at alpha 0.5 is level 75 with
  // alpha 128.
  const auto level = static_cast<std::uint8_t>(std::lround(std::clamp(g * a, 0.0f, 255.0f)));
  return {level, level, level, static_cast<std::uint8_t>(std::lround(std::clamp(255.0f * a, 0.0f, 255.0f)))};
}

Instant back_by(Instant now, double seconds) {
  // An instant before the clock's start does not exist.
  return now >= seconds ? now - seconds : now;
}

// Keeps the board's selection equal to the pictures in view, because the edit keys of the view,
// such as turning, work on the selection.
void select_shown(App& app, const FocusState& state) {
  app.editing.selection = {state.shown};
  if (const auto second = state.mode.second()) app.editing.selection.insert(*second);
}

void reset_zoom(FocusState& state) {
  state.zoom = 1.0f;
  state.pan = {};
}

// Tells a comparison laid out one above the other from one side by side, where both cells start at
// the same height. An overlay shares one area and does not count.
bool stacked(const std::vector<FocusPicture>& layout, const FocusState& state) {
  return layout.size() == 2 && !state.overlay && layout[1].cell.min.y > layout[0].cell.min.y;
}

// The keys of the view.
void focus_key(App& app, const KeyEvent& key, bool& copy) {
  // close_focus may empty the optional that this refers to, so the cases that call it return at
  // once. The view must be open on entry.
  FocusState& state = *app.study.focus;
  const KeyMods& m = key.mods;
  const bool gesture = state.gesture.has_value();
  // These keys work whatever modifiers are held; the letters in the second switch check theirs.
  switch (key.key) {
    case keys::Right:
    case keys::Down:
    case keys::PageDown:
      if (gesture)
        gesture_next(app);
      else
        focus_step(app, true);
      return;
    case keys::Left:
    case keys::Up:
    case keys::PageUp:
      // Going back is a plain step even during gesture practice, while going forward then runs
      // through gesture_next.
      focus_step(app, false);
      return;
    case keys::Home:
    case keys::digit(0):
    case keys::letter('f'):
      reset_zoom(state);
      return;
    case keys::Escape:
    case keys::Return:
      close_focus(app);
      return;
    case keys::Space:
      if (gesture)
        toggle_gesture_pause(app);
      else
        close_focus(app);
      return;
    case keys::LeftBracket:
    case keys::RightBracket:
      // Moves the top picture's opacity by 0.1 within 0..1. Without an overlay the key does
      // nothing.
      if (state.overlay)
        state.opacity = std::clamp(state.opacity + (key.key == keys::LeftBracket ? -0.1f : 0.1f), 0.0f, 1.0f);
      return;
    default:
      break;
  }
  switch (key.key) {
    case keys::letter('g'):
      if (!m.ctrl && !m.shift) cycle_gesture_time(app);
      break;
    case keys::letter('s'):
      if (!m.ctrl && !m.shift) surprise_me(app);
      break;
    case keys::letter('o'):
      // An overlay needs a second picture, so the key is dead in the single view.
      if (!m.ctrl && state.mode.second()) toggle_focus_overlay(app);
      break;
    case keys::letter('c'):
      // Just noted here. focus_input makes the copy after the frame's keys, so it shows what those
      // keys left, and two requests in one frame make one copy.
      if (m.ctrl)
        copy = true;
      else if (m.shift)
        turn_spiral(app);
      else
        cycle_guide(app);
      break;
    case keys::letter('v'):
      if (!m.ctrl) cycle_study_view(app, !m.shift);
      break;
    case keys::letter('b'):
      if (m.ctrl) break;
      if (m.alt)
        cycle_color_blind(app);
      else if (m.shift)
        cycle_board_values(app);
      else
        toggle_image_flag(app, item_grayscale_mut);
      break;
    case keys::letter('m'):
      if (!m.ctrl && !app.editing.selection.empty()) toggle_image_flag(app, item_flip_x_mut);
      break;
    case keys::letter('r'):
      if (!m.ctrl) rotate_selection(app, m.shift ? -1 : 1);
      break;
    case keys::letter('i'):
      if (!m.ctrl) toggle_color_picker(app);
      break;
    case keys::letter('d'):
      if (m.shift && !m.ctrl) toggle_drawings_shown(app);
      break;
    case keys::letter('z'):
      if (m.ctrl) {
        if (m.shift)
          redo_edit(app);
        else
          undo_edit(app);
      }
      break;
    case keys::letter('y'):
      if (m.ctrl) redo_edit(app);
      break;
    default:
      break;
  }
}

// A zoomed picture can reach past its cell, and the part beyond the cell does not count as
// picture. `rects` must run parallel to `layout`.
bool outside_every_picture(const std::vector<FocusPicture>& layout, const std::vector<Rect>& rects,
                           Vec2 point) {
  for (std::size_t i = 0; i < layout.size(); ++i)
    if (intersect(layout[i].cell, rects[i]).contains(point)) return false;
  return true;
}

void focus_pointer(App& app, const FrameInput& input, const Rect& canvas, const InputContext& context) {
  FocusPointer& pointer = app.study.focus_pointer;
  const bool in_canvas = input.pointer_inside && canvas.contains(input.pointer);
  // Without a hover position the picture's own centre stands in for it.
  const bool hovering = in_canvas;
  const bool on_panel = context.pointer_over_panel && in_canvas;

  // The first left press of this frame inside the canvas; presses that began outside it are left
  // alone.
  std::optional<Vec2> press;
  for (const ButtonEvent& b : input.buttons)
    if (b.button == 0 && b.down && canvas.contains(b.pos)) {
      press = b.pos;
      break;
    }
  if (press && !on_panel) {
    pointer.press = press;
    pointer.dragged = false;
    // A press that copied a colour is used up: it starts no drag, and its release cannot close the
    // view.
    if (app.study.color_picker && copy_picked_color(app, canvas, *press)) {
      pointer.press.reset();
      return;
    }
  }
  if (!app.study.focus) return;
  FocusState& state = *app.study.focus;
  const std::vector<FocusPicture> layout = focus_layout(app, canvas);
  if (layout.empty()) return;
  const std::vector<Rect> rects = zoomed_focus_rects(layout, state);

  // The press frame's movement belongs to no drag.
  const bool dragging = pointer.press && input.buttons_down[0] && !press;
  const Vec2 drag = dragging ? input.pointer_delta : Vec2{};
  // Once set, the flag stays until the next press, so a drag that returns to its start does not
  // end as a click.
  if (dragging && (std::fabs(input.pointer.x - pointer.press->x) > kClickReach ||
                   std::fabs(input.pointer.y - pointer.press->y) > kClickReach))
    pointer.dragged = true;

  // The picture that zoom and drag are measured on: the one whose cell is under the pointer, else
  // the first.
  std::size_t h = 0;
  if (hovering)
    for (std::size_t i = 0; i < layout.size(); ++i)
      if (layout[i].cell.contains(input.pointer)) {
        h = i;
        break;
      }
  // Scrolling over a panel belongs to the panel, so the view sees none.
  const float scroll_y = on_panel ? 0.0f : input.scroll.y;
  const float scroll_x = on_panel ? 0.0f : input.scroll.x;

  if (input.mods.shift && state.overlay) {
    // Lining the top picture up with the bottom one.
    state.nudge = state.nudge + divided(drag, rects[0].size());
    // Both scroll axes are added up because some platforms turn the wheel sideways while Shift is
    // held.
    const float f = std::exp((scroll_x + scroll_y) * 0.0006f) * input.zoom_factor;
    if (std::fabs(f - 1.0f) > std::numeric_limits<float>::epsilon())
      state.overlay_zoom = std::clamp(state.overlay_zoom * f, 0.2f, 5.0f);
    app.cursor = Cursor::Move;
  } else {
    // The exponent makes equal scrolling multiply by equal factors: 100 up gives about 1.28, and
    // 100 down takes that back, as long as no limit is met.
    const float f = std::exp(scroll_y * 0.0025f) * input.zoom_factor;
    if (std::fabs(f - 1.0f) > std::numeric_limits<float>::epsilon()) {
      const float zoom = std::clamp(state.zoom * f, 1.0f, 16.0f);
      const Vec2 c = rects[h].center();
      const Vec2 p = hovering ? input.pointer : c;
      // Keeps the point under the pointer still. With centre 500, pointer 600 and zoom going from
      // 1 to 2, the sum is -100 * 2 + 600 - 500 = -100: the centre moves to 400, and what was 100
      // right of it is now 200 right, at 600 again. The shift is stored as a fraction of the
      // unzoomed rect.
      state.pan = state.pan + divided((c - p) * (zoom / state.zoom) + p - c, layout[h].rect.size());
      // Set after the pan, which needs the old zoom for its ratio.
      state.zoom = zoom;
      // Zooming fully out brings the picture back to its fitted place.
      if (zoom <= 1.0f) state.pan = {};
    }
    state.pan = state.pan + divided(drag, layout[h].rect.size());
    for (const ButtonEvent& b : input.buttons) {
      if (b.button != 0 || b.down) continue;
      // The second release of a double click resets the zoom and is not tested as a click outside.
      if (b.clicks == 2) {
        reset_zoom(state);
      } else if (b.clicks == 1 && pointer.press && !pointer.dragged &&
                 outside_every_picture(layout, rects, b.pos)) {
        // Close on a plain click beside the pictures. Without animations close_focus empties the
        // state at once, hence the check after it.
        pointer.press.reset();
        close_focus(app);
        if (!app.study.focus) return;
      }
    }
    FocusState& view = *app.study.focus;  // a click outside may have started the closing
    // A zoomed picture is `zoom` fitted widths wide, so its centre may move half of that either
    // way. At zoom 4 the limit is 2 widths, and the fitted centre still lies on the picture or its
    // edge.
    const float half = view.zoom * 0.5f;
    view.pan = {std::clamp(view.pan.x, -half, half), std::clamp(view.pan.y, -half, half)};
    if (view.zoom > 1.0f) app.cursor = Cursor::Grab;
  }
  // Dropped last, because the release handled above still needs the press to tell a click from a
  // drag. A press and release within one frame works for the same reason.
  if (!input.buttons_down[0]) pointer.press.reset();
}

void paint_texts(App& app, Painter& painter, const Rect& canvas, const std::vector<FocusPicture>& layout,
                 float ease) {
  // The one reading order of the frame.
  const std::vector<std::uint64_t> order = reading_order(app.board.items);
  const FocusState& state = *app.study.focus;
  // Texts come in over the second half of the flight: ease 0.75 gives alpha 0.5. The caller paints
  // them for ease above 0.5, so this stays positive.
  const float a = std::min((ease - 0.5f) * 2.0f, 1.0f);
  const PremulColor caption_colour = faded_grey(225.0f, a);
  const float caption_top = canvas.max.y - 50.0f;
  const bool side_by_side = layout.size() == 2 && !state.overlay && !stacked(layout, state);
  float status_top = caption_top;
  // Side by side, a caption sits centred under its own picture and wraps at the cell's width. In
  // the other layouts the captions are joined into one centred line.
  if (side_by_side) {
    for (const FocusPicture& picture : layout) {
      const std::string& caption = picture.item.caption;
      if (trimmed(caption).empty()) continue;
      const float wrap = std::max(picture.cell.width(), 1.0f);
      const Vec2 size = painter.measure_text(FontFamily::Proportional, 15.0f, caption, wrap);
      painter.text(FontFamily::Proportional, 15.0f, {picture.cell.center().x - size.x * 0.5f, caption_top},
                   caption_colour, caption, wrap);
    }
    // A fixed step here, whereas the joined line below moves the status by its measured height.
    status_top = caption_top + 22.0f;
  } else {
    std::string line;
    for (const std::string& caption : focus_captions(layout)) {
      if (!line.empty()) line += "   |   ";
      line += caption;
    }
    if (!line.empty()) {
      const float wrap = std::max(canvas.width() - 80.0f, 1.0f);
      const Vec2 size = painter.measure_text(FontFamily::Proportional, 17.0f, line, wrap);
      painter.text(FontFamily::Proportional, 17.0f, {canvas.center().x - size.x * 0.5f, caption_top},
                   caption_colour, line, wrap);
      status_top = caption_top + size.y + 4.0f;
    }
  }
  const std::string status = focus_status_text(app, layout, order);
  const Vec2 status_size = painter.measure_text(FontFamily::Proportional, 13.0f, status);
  painter.text(FontFamily::Proportional, 13.0f, {canvas.center().x - status_size.x * 0.5f, status_top},
               faded_grey(150.0f, a), status);

  // The cases are tested in the same order as in focus_status_text, so the help and the status
  // speak of the same state.
  std::string_view help;
  if (state.overlay)
    help = tr("O side by side   [ ] see-through   Shift+drag move   Shift+scroll size   Esc back");
  else if (layout.size() == 2)
    help = tr("← → change the second   O overlay   scroll zoom both   drag pan both   Esc back");
  else if (state.gesture)
    help = tr("Space pause   → skip   G change time   Esc stop");
  else
    help = tr("← → step   S surprise   scroll zoom   drag pan   V C B M R study   Esc back");
  const Vec2 help_size = painter.measure_text(FontFamily::Proportional, 12.0f, help);
  painter.text(FontFamily::Proportional, 12.0f, Vec2{canvas.max.x - 16.0f, canvas.max.y - 12.0f} - help_size,
               faded_grey(110.0f, a), help);

  // Arrows appear when there is a picture to step to. Comparing two out of two shows none, which
  // agrees with focus_step doing nothing then.
  if (order.size() > layout.size()) {
    const PremulColor arrow = faded_grey(90.0f, a);
    const float middle = canvas.center().y;
    for (const auto& [text, x] : {std::pair<std::string_view, float>{"\u2039", canvas.min.x + 18.0f},
                                  std::pair<std::string_view, float>{"\u203a", canvas.max.x - 18.0f}}) {
      const Vec2 size = painter.measure_text(FontFamily::Proportional, 40.0f, text);
      painter.text(FontFamily::Proportional, 40.0f, Vec2{x, middle} - size * 0.5f, arrow, text);
    }
  }
}

void paint_focus_hint(App& app, Painter& painter, const Rect& canvas, Instant now) {
  if (!app.canvas_state.hint) return;
  // Painting is also what removes an old hint, so no separate timer is needed while the view is
  // open.
  if (now - app.canvas_state.hint->at >= HINT_SECONDS) {
    app.canvas_state.hint.reset();
    return;
  }
  const std::string& text = app.canvas_state.hint->text;
  const Vec2 size = painter.measure_text(FontFamily::Proportional, 15.0f, text);
  painter.text(FontFamily::Proportional, 15.0f, {canvas.center().x - size.x * 0.5f, canvas.min.y + 18.0f},
               WHITE, text);
  app.repainter->request_repaint_after(0.25);  // the hint goes without input too
}

// One picture of the view at its animated rect `r`, alpha `alpha` 0..255.
void paint_focus_picture(App& app, Painter& painter, TextureSource& textures, const Item& item, const Rect& r,
                         const Rect& clip, std::uint8_t alpha, float ease, bool overlay_top) {
  painter.push_clip(clip);
  // The filter and the size on screen both go into the texture request, so it is made anew in each
  // frame of the flight.
  const Filter filter = card_filter(app, item);
  const TextureLookup state = textures.texture_for(item.file, filter, r.size());
  if (const auto* ready = std::get_if<TextureView>(&state)) {
    TextureView shown = *ready;
    // A moving picture replaces its still texture only without a filter; otherwise the filtered
    // texture stays.
    if (filter.is<Filter::Plain>())
      if (const auto frame = textures.animated_frame(item.file)) shown = *frame;
    // The top picture of an overlay gets no shadow, which would darken the picture below that it
    // is being compared with.
    if (!overlay_top) {
      // Two layers make the soft edge, and both grow with the flight: at ease 0.5 the first
      // spreads 9 with alpha 20, the second 4 with alpha 30.
      for (const auto& [spread, shadow] : {std::pair{18.0f, 40.0f}, std::pair{8.0f, 60.0f}}) {
        const float by = spread * ease;
        const Rect moved{r.min + Vec2{0.0f, 8.0f}, r.max + Vec2{0.0f, 8.0f}};
        painter.fill_rect(grown(moved, by), PremulColor{0, 0, 0, alpha_byte(shadow * ease)},
                          static_cast<float>(alpha_byte(by)));
      }
    }
    // White at this alpha, premultiplied, so colour and coverage of the picture fade together.
    painter.quad(image_quad(shown.id, r, item, PremulColor{alpha, alpha, alpha, alpha}, 0.0f));
  } else if (std::holds_alternative<TextureLoading>(state)) {
    painter.fill_rect(r, kLoadingFill);
    // Asks for another frame soon, so the picture appears when it has loaded even if no input
    // comes.
    app.repainter->request_repaint_after(0.05);
  } else {
    painter.fill_rect(r, kFailedFill);
    const std::string& error = std::get<std::string>(state);
    const Vec2 size = painter.measure_text(FontFamily::Proportional, 14.0f, error);
    painter.text(FontFamily::Proportional, 14.0f, r.center() - size * 0.5f, kFailedText, error);
  }
  if (item.guide != Guide::None) paint_guide(painter, r, item.guide, item.guide_orientation);
  if (app.canvas_state.show_drawings && !item.marks.empty()) {
    painter.push_clip(r);
    // Drawings grow with the picture: a card 200 wide shown at 800 draws its marks 4 times as
    // large. The lower bound of 1 keeps an empty width from dividing by zero.
    const float scale = r.width() / std::max(item.size.x, 1.0f);
    for (const Mark& mark : item.marks)
      mark_shapes(painter, r, mark_to_item_space(item, mark), scale, static_cast<float>(alpha) / 255.0f);
    painter.pop_clip();
  }
  painter.pop_clip();
  // Painted after the clip is popped; the clip rect is handed over as an argument instead.
  if (ease > 0.0f && !item.vanishing.empty()) paint_perspective_lines(painter, r, clip, item, r);
}

}  // namespace

// ---------------------------------------------------------------------------------------

float seconds_since(Instant from, Instant to) {
  // The subtraction comes before the narrowing to float, so a long-running clock does not cost
  // precision. A time before `from`, or NaN, counts as 0.
  const float d = static_cast<float>(to - from);
  return d > 0.0f ? d : 0.0f;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> selected_pair(
    const std::vector<Item>& items, const std::unordered_set<std::uint64_t>& selection) {
  std::vector<std::uint64_t> chosen;
  // Walking the reading order makes the earlier picture the first of the pair, whatever order they
  // were selected in. Selected ids that are not in that order are not counted.
  for (std::uint64_t id : reading_order(items))
    if (selection.contains(id)) chosen.push_back(id);
  if (chosen.size() != 2) return std::nullopt;
  return std::pair{chosen[0], chosen[1]};
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> selected_pair(const App& app) {
  return selected_pair(app.board.items, app.editing.selection);
}

namespace {

// The largest scale at which the size fits, enlarging too: 400 by 200 in an 800 by 600 cell gives
// min(2, 3) = 2. The floor of 0.01 keeps the result positive when a tiny canvas leaves a cell of
// no or negative width.
float fit_scale(Vec2 size, const Rect& cell) {
  const float w = std::max(size.x, 1.0f);
  const float h = std::max(size.y, 1.0f);
  // fmin takes the width ratio when the height ratio is not a number.
  return std::fmax(std::fmin(cell.width() / w, cell.height() / h), 0.01f);
}

float fitted_area(Vec2 size, const Rect& cell) {
  const float s = fit_scale(size, cell);
  return std::max(size.x, 1.0f) * s * std::max(size.y, 1.0f) * s;
}

}  // namespace

Rect fit_into_cell(Vec2 size, const Rect& cell) {
  const float s = fit_scale(size, cell);
  const Vec2 half = Vec2{std::max(size.x, 1.0f) * s, std::max(size.y, 1.0f) * s} * 0.5f;
  const Vec2 c = cell.center();
  return {c - half, c + half};
}

// Chooses how two pictures share the area. In 1024 by 824, two pictures of 1000 by 500 would be
// 500 by 250 side by side but 800 by 400 one above the other, so they are stacked. Any other
// number of pictures gets the full area per picture.
std::vector<Rect> compare_cells(const Rect& area, const std::vector<Vec2>& sizes) {
  if (sizes.size() != 2) return std::vector<Rect>(sizes.size(), area);
  const float x0 = area.min.x, y0 = area.min.y, x1 = area.max.x, y1 = area.max.y;
  const float half_w = (area.width() - kGap) / 2.0f;
  const float half_h = (area.height() - kGap) / 2.0f;
  const std::vector<Rect> across{{{x0, y0}, {x0 + half_w, y1}}, {{x0 + half_w + kGap, y0}, {x1, y1}}};
  const std::vector<Rect> down{{{x0, y0}, {x1, y0 + half_h}}, {{x0, y0 + half_h + kGap}, {x1, y1}}};
  // A layout is judged by its smaller picture, so that one large picture cannot make up for a tiny
  // one.
  const auto smaller = [&](const std::vector<Rect>& cells) {
    return std::min(fitted_area(sizes[0], cells[0]), fitted_area(sizes[1], cells[1]));
  };
  // Stacking must win by more than 15 percent; near a tie the pictures stay side by side.
  return smaller(down) > 1.15f * smaller(across) ? down : across;
}

std::vector<FocusPicture> focus_layout(const std::vector<Item>& items, const FocusState& state,
                                       const Rect& canvas) {
  std::vector<Item> found;
  if (auto shown = find_item(items, state.shown)) found.push_back(std::move(*shown));
  const auto second = state.mode.second();
  if (second)
    if (auto item = find_item(items, *second)) found.push_back(std::move(*item));
  // One missing picture empties the whole layout, even if the other is still there. Callers take
  // the empty list as the sign to close the view.
  if (found.size() != (second ? 2u : 1u)) return {};
  // The bottom margin is wider because paint_texts starts its captions 50 above the canvas edge.
  const Rect area{canvas.min + Vec2{40.0f, 40.0f}, canvas.max - Vec2{40.0f, 64.0f}};
  std::vector<FocusPicture> layout;
  if (found.size() == 2 && state.overlay) {
    const Rect bottom = fit_into_cell(found[0].size, area);
    // The top picture is fitted into the bottom one's rect, not the area, so both start at a like
    // size. Nudge is a fraction of the bottom picture and overlay_zoom scales about the top one's
    // own centre.
    const Rect fitted = fit_into_cell(found[1].size, bottom);
    const Vec2 centre = bottom.center() + times(state.nudge, bottom.size());
    const Vec2 half = fitted.size() * (state.overlay_zoom * 0.5f);
    layout.push_back({std::move(found[0]), bottom, area});
    layout.push_back({std::move(found[1]), Rect{centre - half, centre + half}, area});
    return layout;
  }
  std::vector<Vec2> sizes;
  for (const Item& item : found)
    sizes.push_back(item.size);
  const std::vector<Rect> cells = compare_cells(area, sizes);
  for (std::size_t i = 0; i < found.size(); ++i) {
    // Worked out before the item is moved into the layout, since it still reads the item's size.
    const Rect rect = fit_into_cell(found[i].size, cells[i]);
    layout.push_back({std::move(found[i]), rect, cells[i]});
  }
  return layout;
}

std::vector<FocusPicture> focus_layout(const App& app, const Rect& canvas) {
  if (!app.study.focus) return {};
  return focus_layout(app.board.items, *app.study.focus, canvas);
}

std::vector<Rect> zoomed_focus_rects(const std::vector<FocusPicture>& layout, const FocusState& state) {
  std::vector<Rect> rects;
  for (const FocusPicture& p : layout) {
    const Rect& r = state.overlay ? layout.front().rect : p.rect;
    // In an overlay both pictures zoom about the bottom one's centre, so the line-up holds: a top
    // picture 50 off centre is 100 off at zoom 2. Side by side the middle term is zero, and the
    // same pan moves each picture by the same fraction of its own size.
    const Vec2 centre = times(state.pan, r.size()) + (p.rect.center() - r.center()) * state.zoom + r.center();
    const Vec2 half = p.rect.size() * (state.zoom * 0.5f);
    rects.push_back({centre - half, centre + half});
  }
  return rects;
}

std::vector<std::string> focus_captions(const std::vector<FocusPicture>& layout) {
  std::vector<std::string> captions;
  for (const FocusPicture& p : layout)
    if (const std::string_view caption = trimmed(p.item.caption); !caption.empty())
      captions.emplace_back(caption);
  return captions;
}

// Runs evenly from 0 to 1 for opening and closing alike; focus_ease gives it its direction.
float focus_progress(const FocusState& state, Instant now) {
  return std::min(seconds_since(state.opened, now) / static_cast<float>(FOCUS_FLIGHT_SECONDS), 1.0f);
}

float focus_ease(const FocusState& state, Instant now) {
  const float p = focus_progress(state, now);
  // A cubic that starts fast and settles slowly: halfway through, `rest` is 0.125, so opening
  // stands at 0.875 and closing at 0.125.
  const float rest = (1.0f - p) * (1.0f - p) * (1.0f - p);
  return state.closing ? rest : 1.0f - rest;
}

std::string focus_status_text(const App& app, const std::vector<FocusPicture>& layout,
                              const std::vector<std::uint64_t>& order) {
  const FocusState& state = *app.study.focus;
  std::string text;
  if (state.overlay) {
    // Shown as the opposite of opacity: 0.3 reads as 70% see-through.
    text = trf("overlay · top picture {}% see-through", std::lround((1.0f - state.opacity) * 100.0f));
  } else if (layout.size() == 2) {
    text = tr("comparing 2 images");
  } else if (state.gesture) {
    text = trf("gesture practice · picture {} · {} each", state.gesture->count,
               duration_label(state.gesture->seconds));
  } else {
    // Counted from 1, and also 1 when the shown picture is not in the reading order.
    std::size_t position = 1;
    if (!layout.empty())
      if (const auto it = std::find(order.begin(), order.end(), layout.back().item.id); it != order.end())
        position = static_cast<std::size_t>(it - order.begin()) + 1;
    text = trf("image {} of {}", position, order.size());
  }
  // The small margin keeps a zoom that would read as 100% out of the line.
  if (state.zoom > 1.01f) text += "  \u00b7  " + std::to_string(std::lround(state.zoom * 100.0f)) + "%";
  return text;
}

// ---------------------------------------------------------------------------------------

void enter_focus(App& app, Vec2 canvas_origin, std::optional<Vec2> point) {
  // A selected pair is compared before the pointer is considered. After that the picture under the
  // pointer wins, then the first selected one in list order, then the first in reading order.
  if (const auto pair = selected_pair(app)) {
    open_focus(app, pair->first);
    // Must follow open_focus, which sets the single mode and selects just one picture.
    app.study.focus->mode.value = FocusMode::Compare{pair->second};
    app.editing.selection = {pair->first, pair->second};
    return;
  }
  std::optional<std::uint64_t> hovered;
  if (point)
    if (const auto id = item_at(app, canvas_origin, *point))
      if (const auto item = find_item(app.board.items, *id); item && item->kind.is<Kind::Image>())
        hovered = id;
  for (const Item& item : app.board.items)
    if (app.editing.selection.contains(item.id) && item.kind.is<Kind::Image>()) {
      // The hovered picture is preferred even when it is not part of the selection.
      open_focus(app, hovered.value_or(item.id));
      return;
    }
  if (hovered) {
    open_focus(app, *hovered);
    return;
  }
  const std::vector<std::uint64_t> order = reading_order(app.board.items);
  if (order.empty()) {
    app.show_hint(std::string(tr("No images to focus on")));
    return;
  }
  open_focus(app, order.front());
}

void open_focus(App& app, std::uint64_t id) {
  app.editing.radial_center.reset();
  app.editing.search.reset();
  app.editing.selection = {id};
  const Instant now = app.clock.now();
  // Starts from the running state if there is one, so what is not set below, such as the overlay's
  // opacity, carries over.
  FocusState state = app.study.focus.value_or(FocusState{});
  // Without animations the start is put one flight back, so the view counts as fully open in its
  // first frame.
  state.opened = app.animations ? now : back_by(now, FOCUS_FLIGHT_SECONDS);
  state.mode.value = FocusMode::Single{};
  // The fade begins together with the flight.
  state.stepped = state.opened;
  state.gesture.reset();
  state.shown = id;
  state.pan = {};
  state.overlay = false;
  state.zoom = 1.0f;
  state.closing = false;
  app.study.focus = state;
  app.study.focus_pointer = {};
}

void focus_step(App& app, bool forward) {
  if (!app.study.focus) return;
  FocusState& state = *app.study.focus;
  std::vector<std::uint64_t> candidates = reading_order(app.board.items);
  const auto second = state.mode.second();
  // In a comparison the first picture stays put and the second steps, so the first is taken out to
  // keep a picture from being compared with itself.
  if (second) std::erase(candidates, state.shown);
  const std::size_t n = candidates.size();
  if (n < 2) return;
  const std::uint64_t current = second.value_or(state.shown);
  const auto it = std::find(candidates.begin(), candidates.end(), current);
  // A current picture that is not among the candidates counts as the first.
  const std::size_t i = it == candidates.end() ? 0 : static_cast<std::size_t>(it - candidates.begin());
  // Wraps at both ends. Adding n before taking 1 keeps the unsigned index from going below zero:
  // from 0 of 5, back gives 4.
  const std::uint64_t next = candidates[forward ? (i + 1) % n : (i + n - 1) % n];
  if (second)
    state.mode.value = FocusMode::Compare{next};
  else
    state.shown = next;
  reset_zoom(state);
  // Restarts the fade-in for the new picture.
  state.stepped = app.clock.now();
  select_shown(app, state);
}

void close_focus(App& app) {
  if (!app.study.focus) return;
  if (!app.animations) {
    app.study.focus.reset();
    return;
  }
  FocusState& state = *app.study.focus;
  // A second request leaves the running flight alone instead of starting it over.
  if (state.closing) return;
  const Instant now = app.clock.now();
  const float p = focus_progress(state, now);
  state.closing = true;
  // Closing lasts as long as opening had run: at progress 0.25 the start is put 0.75 of a flight
  // back, which leaves a quarter. The progress is read above, before `opened` changes.
  state.opened = back_by(now, (1.0 - static_cast<double>(p)) * FOCUS_FLIGHT_SECONDS);
  // The flight back starts from the fitted rect, not from a zoomed one.
  reset_zoom(state);
}

// Needs an open view. Switching either way clears nudge, overlay zoom, zoom and pan and sets the
// opacity to one half, so an overlay starts centred.
void toggle_focus_overlay(App& app) {
  FocusState& state = *app.study.focus;
  state.overlay = !state.overlay;
  state.nudge = {};
  state.opacity = 0.5f;
  state.overlay_zoom = 1.0f;
  reset_zoom(state);
  app.show_hint(std::string(state.overlay
                                ? tr("Overlay: [ ] see-through, Shift+drag and Shift+scroll to line them up")
                                : tr("Side by side")));
}

void focus_input(App& app, const FrameInput& input, const Rect& canvas, const InputContext& context) {
  if (!app.study.focus) return;
  if (focus_layout(app, canvas).empty()) {
    app.study.focus.reset();  // a shown picture went
    return;
  }
  bool copy = input.copy;
  // While a text field has the focus the keys are left to it; the pointer is still handled.
  if (!context.text_focus)
    for (const KeyEvent& key : input.keys) {
      if (!key.down) continue;
      focus_key(app, key, copy);
      // Once the view is closing, the rest of the frame's keys, a noted copy and the pointer are
      // dropped.
      if (!app.study.focus || app.study.focus->closing) return;
    }
  if (copy) copy_selection_as_picture(app);
  // A key such as undo may have taken a shown picture off the board, so the layout is checked
  // again before the pointer uses it.
  if (focus_layout(app, canvas).empty()) {
    app.study.focus.reset();
    return;
  }
  focus_pointer(app, input, canvas, context);
}

void paint_focus_view(App& app, Painter& painter, const Rect& canvas, TextureSource& textures,
                      std::optional<Vec2> hover) {
  if (!app.study.focus) return;
  // Runs before the layout is built, so a picture changed by the gesture timer is painted in this
  // same frame.
  gesture_tick(app);
  const std::vector<FocusPicture> layout = focus_layout(app, canvas);
  if (layout.empty()) {
    app.study.focus.reset();
    return;
  }
  const Instant now = app.clock.now();
  const FocusState& state = *app.study.focus;
  const float p = focus_progress(state, now);
  // A closing view is removed here, in the first frame after its flight has ended.
  if (state.closing && p >= 1.0f) {
    app.study.focus.reset();
    return;
  }
  const float ease = focus_ease(state, now);
  const float s = std::min(seconds_since(state.stepped, now) / static_cast<float>(FOCUS_FADE_SECONDS), 1.0f);
  const std::vector<Rect> rects = zoomed_focus_rects(layout, state);

  painter.push_clip(canvas);
  painter.fill_rect(canvas, PremulColor{0, 0, 0, alpha_byte(ease * 238.0f)});
  // A new picture starts at a quarter of full alpha, 64, and reaches 255 as the fade ends.
  const float fade = std::clamp((s * 0.75f + 0.25f) * 255.0f + 0.5f, 0.0f, 255.0f);
  const View view = app.board.view;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const Item& item = layout[i].item;
    // The flight starts at the card's place on the board, worked out in each frame, so it follows
    // the board's view.
    const Rect from = item_screen_rect(item, view, canvas.min);
    const Rect r = lerp(from, rects[i], ease);
    Rect clip = canvas;
    // Clipped to the cell, with a margin of 10, once the flight has ended; before that a picture
    // still crosses the canvas on its way there.
    if (!state.overlay && ease >= 1.0f && layout.size() == 2)
      clip = intersect(grown(layout[i].cell, 10.0f), canvas);
    // The first picture of a comparison does not fade, because stepping replaces just the second.
    const float base = layout.size() == 2 && i == 0 ? 255.0f : std::trunc(fade);
    const float factor = state.overlay && i == 1 ? state.opacity : 1.0f;
    // The 0.5 turns alpha_byte's cut into rounding: 255 at opacity 0.5 gives 128.
    const std::uint8_t alpha = alpha_byte(std::clamp(base * factor + 0.5f, 0.0f, 255.0f));
    paint_focus_picture(app, painter, textures, item, r, clip, alpha, ease, state.overlay && i == 1);
  }
  if (ease > 0.5f && !state.closing) paint_texts(app, painter, canvas, layout, ease);
  if (state.gesture && !state.closing) paint_countdown_ring(app, painter, canvas);
  paint_focus_hint(app, painter, canvas, now);
  if (app.study.color_picker && hover) show_color_readout(app, painter, canvas, *hover);
  painter.pop_clip();
  // Keeps frames coming until both flight and fade are over; after that the view rests.
  if (p < 1.0f || s < 1.0f) app.repainter->request_repaint();
}

void show_focus_view(App& app, const FrameInput& input, const Rect& canvas) {
  if (!app.study.focus) return;
  // The window takes no input of its own; keys and pointer reach the view through focus_input.
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoMove;
  ImGui::SetNextWindowPos(ImVec2(canvas.min.x, canvas.min.y), ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(canvas.width(), canvas.height()), ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin("quiverlen-focus", nullptr, flags);
  ImGui::PopStyleVar(2);
  {
    // The painter and textures live in this inner block, so they are gone before End closes the
    // window they draw in.
    ImGuiPainter painter(*ImGui::GetWindowDrawList());
    AppTextures textures(app);
    const bool in_canvas = input.pointer_inside && canvas.contains(input.pointer);
    paint_focus_view(app, painter, canvas, textures,
                     in_canvas ? std::optional<Vec2>(input.pointer) : std::nullopt);
  }
  ImGui::End();

  // Painting may have closed the view, so the state is looked at afresh.
  if (!app.study.focus) return;
  FocusState& state = *app.study.focus;
  if (!state.overlay || focus_ease(state, app.clock.now()) < 1.0f) return;
  // The slider edits a copy, and the state is written back only when something changed.
  OverlayLineUp values{state.nudge, state.opacity, state.overlay_zoom};
  const OverlayLineUp before = values;
  show_overlay_slider_area("quiverlen-overlay-slider", {canvas.center().x - 190.0f, canvas.max.y - 108.0f},
                           values);
  if (values == before) return;
  state.nudge = values.nudge;
  state.opacity = values.opacity;
  state.overlay_zoom = values.overlay_zoom;
  state.overlay = true;
}

void overlay_slider_ui(OverlayLineUp& values) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(std::string(tr("Bottom")).c_str());
  ImGui::SameLine();
  ImGui::SetNextItemWidth(160.0f);
  // The ## hides the label and leaves it as the control's id.
  ImGui::SliderFloat("##see-through", &values.opacity, 0.0f, 1.0f, "%.2f");
  ImGui::SameLine();
  ImGui::TextUnformatted(std::string(tr("Top")).c_str());
  ImGui::SameLine();
  // Puts the pictures back over each other but keeps the chosen opacity.
  if (ImGui::Button(std::string(tr("Line up again")).c_str())) {
    values.nudge = {};
    values.overlay_zoom = 1.0f;
  }
}

void overlay_slider_frame(OverlayLineUp& values) {
  const ImGuiStyle& style = ImGui::GetStyle();
  ImDrawList& list = *ImGui::GetWindowDrawList();
  // The background's size is known only once the controls are laid out. So they are drawn first
  // into channel 1, the background then goes into channel 0, and merging puts it behind them.
  list.ChannelsSplit(2);
  list.ChannelsSetCurrent(1);
  ImGui::BeginGroup();
  overlay_slider_ui(values);
  ImGui::EndGroup();
  // EndGroup makes the whole group the last item, so these corners enclose all the controls.
  const ImVec2 lo = ImGui::GetItemRectMin();
  const ImVec2 hi = ImGui::GetItemRectMax();
  list.ChannelsSetCurrent(0);
  const ImVec2 pad = style.WindowPadding;
  list.AddRectFilled(ImVec2(lo.x - pad.x, lo.y - pad.y), ImVec2(hi.x + pad.x, hi.y + pad.y),
                     ImGui::GetColorU32(ImGuiCol_PopupBg), style.PopupRounding);
  list.AddRect(ImVec2(lo.x - pad.x, lo.y - pad.y), ImVec2(hi.x + pad.x, hi.y + pad.y),
               ImGui::GetColorU32(ImGuiCol_Border), style.PopupRounding);
  list.ChannelsMerge();
}

void show_overlay_slider_area(const char* id, Vec2 top_left, OverlayLineUp& values) {
  // NoBackground, because overlay_slider_frame paints the fill and border itself.
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                     ImGuiWindowFlags_NoBackground;
  ImGui::SetNextWindowPos(ImVec2(top_left.x, top_left.y), ImGuiCond_Always);
  ImGui::Begin(id, nullptr, flags);
  overlay_slider_frame(values);
  ImGui::End();
}

}  // namespace qv
