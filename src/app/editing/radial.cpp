/*
 * Opens a ring of eight commands around a point and runs the one that is picked. Pressing Q stores
 * the ring's centre and its eight actions in app.editing, and painting, clicking and releasing Q
 * read them from there, so they agree on what each sector means. sector_at turns a position into a
 * sector number, the stored ring turns that into an action, and radial_action carries it out. The
 * centre may be cleared only afterwards, because the action is placed there. A separate flag
 * outlives the ring and keeps the held key from typing into a field that the action opened.
 */
#include "app/editing/radial.h"

#include <cmath>
#include <numbers>
#include <string>

#include "app/canvas/canvas.h"
#include "app/editing/keys.h"
#include "app/editing/paste_copy.h"
#include "app/editing/pointer.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "app/sources/sources.h"
#include "app/study/study.h"
#include "i18n/i18n.h"
#include "ui/painter.h"
#include "ui/text_field.h"

namespace qv {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kSector = kPi / 4.0f;
constexpr float kEdgeGap = 0.01f;  // radians kept clear of each sector's edges
constexpr PremulColor kAccent{77, 136, 217, 217};

// Sine goes with x and the cosine is subtracted from y because screen y grows downwards: a quarter
// turn gives a point directly right of the centre. sector_at measures the same way, so drawing and
// picking agree.
Vec2 at_angle(Vec2 centre, float theta, float radius) {
  return {centre.x + radius * std::sin(theta), centre.y - radius * std::cos(theta)};
}

}  // namespace

std::string_view radial_label(RadialAction action) {
  // Indexed by the enum's value, so the order here must follow RadialAction exactly. The modulo
  // keeps a value above 15 inside the table.
  static constexpr std::array<std::string_view, 16> kLabels{"Similar\nvalues",
                                                            "Similar\npalette",
                                                            "Search\nweb",
                                                            "Extract\npalette",
                                                            "Study\nview",
                                                            "Guide",
                                                            "Crop",
                                                            "Focus\nview",
                                                            "Note",
                                                            "Link",
                                                            "Image\nslot",
                                                            "Paste",
                                                            "Fit\nview",
                                                            "Surprise\nme",
                                                            "Boards",
                                                            "Help"};
  return kLabels[static_cast<std::size_t>(action) % kLabels.size()];
}

std::array<std::uint8_t, 8> radial_ring_of(bool picture) {
  std::array<std::uint8_t, 8> ring{};
  // The picture commands are 0 to 7 in the enum and the board commands 8 to 15, so reordering or
  // inserting there changes what the sectors hold.
  for (std::uint8_t k = 0; k < 8; ++k)
    ring[k] = static_cast<std::uint8_t>(picture ? k : k + 8);
  return ring;
}

std::optional<std::size_t> sector_at(Vec2 centre, Vec2 p) {
  const Vec2 d = p - centre;
  if (std::hypot(d.x, d.y) < RADIAL_DEAD_ZONE) return std::nullopt;
  // Giving atan2 x first and then -y puts zero straight up. The left half comes out negative and
  // gets a full turn added below: a point directly left gives -π/2, then 3π/2, which is sector 6.
  const double a = std::atan2(static_cast<double>(d.x), static_cast<double>(-d.y));
  double r = std::fmod(a, 2.0 * std::numbers::pi);
  if (r < 0.0) r += 2.0 * std::numbers::pi;
  // Adding one half before flooring centres each sector on its direction. The last half sector
  // before straight up rounds to 8 and must wrap: at 350°, 350 / 360 * 8 + 0.5 is about 8.28, so
  // sector 0.
  return static_cast<std::size_t>(std::floor(r / (2.0 * std::numbers::pi) * 8.0 + 0.5)) % 8;
}

std::vector<Vec2> radial_sector_outline(Vec2 centre, std::size_t k) {
  const float start = static_cast<float>(k) * kSector - kSector / 2.0f + kEdgeGap;
  const float step = (kSector - 2.0f * kEdgeGap) / 8.0f;
  std::vector<Vec2> points;
  points.reserve(18);
  for (int j = 0; j <= 8; ++j)
    points.push_back(at_angle(centre, start + static_cast<float>(j) * step, RADIAL_OUTER));
  for (int j = 8; j >= 0; --j)
    points.push_back(at_angle(centre, start + static_cast<float>(j) * step, RADIAL_DEAD_ZONE));
  return points;
}

void radial_key(App& app, const KeyEvent& key, const Rect& canvas, Vec2 command_point,
                std::optional<Vec2> pointer) {
  Editing& editing = app.editing;
  if (key.down) {
    // Key repeats, and a press while the ring is already open, must not move the centre or swap
    // the actions.
    if (key.repeat || editing.radial_center) return;
    const auto hit = item_at(app, canvas.min, command_point);
    bool picture_ring = false;
    if (hit) {
      const auto item = find_item(app.board.items, *hit);
      picture_ring = item && item->kind.is<Kind::Image>();
      // The ring's commands are not told which item was hit, so a picture outside the selection
      // becomes the whole selection first; one already in it leaves a multiple selection intact.
      if (picture_ring && !editing.selection.contains(*hit)) editing.selection = IdSet{*hit};
    } else {
      picture_ring = !selected_image_ids(app.board.items, editing.selection).empty();
    }
    editing.radial_ring = radial_ring_of(picture_ring);
    editing.radial_center = command_point;
    editing.radial_key_held = true;
    return;
  }
  if (!editing.radial_center) return;
  if (pointer) {
    if (const auto k = sector_at(*editing.radial_center, *pointer))
      radial_action(app, canvas, static_cast<RadialAction>(editing.radial_ring[*k]));
  }
  editing.radial_center.reset();
}

const FrameInput& without_ring_key_typing(App& app, const FrameInput& input, FrameInput& trimmed) {
  // This flag is tested instead of radial_center because a click closes the ring while Q may still
  // be down and repeating.
  bool& held = app.editing.radial_key_held;
  if (!held) return input;
  constexpr std::int32_t q = keys::letter('q');
  // A key's text runs from its own place in the frame's text to the next key's.
  std::vector<std::pair<std::size_t, std::size_t>> typed_by_q;
  const std::size_t size = input.text.size();
  for (std::size_t i = 0; i < input.keys.size(); ++i) {
    const KeyEvent& key = input.keys[i];
    if (key.key != q || !key.down) continue;
    const std::size_t from = std::min<std::size_t>(key.text_at, size);
    const std::size_t to =
        i + 1 < input.keys.size() ? std::min<std::size_t>(input.keys[i + 1].text_at, size) : size;
    if (to > from) typed_by_q.emplace_back(from, to);
  }
  // Cleared on the frame of the release, but text that Q typed in that same frame is still removed
  // below.
  if (!input.key_held(q)) held = false;
  if (typed_by_q.empty()) return input;
  trimmed = input;
  trimmed.text.clear();
  std::size_t kept = 0;
  // Copies the stretches between Q's ranges: from "aqb", with Q's text at 1 to 2, "a" is kept here
  // and "b" is appended after the loop.
  for (const auto& [from, to] : typed_by_q) {
    trimmed.text.append(input.text, kept, from - kept);
    kept = to;
  }
  trimmed.text.append(input.text, kept);
  // Each key's text offset moves back by the characters removed before it; in that example the
  // offset of b goes from 2 to 1, matching "ab".
  for (KeyEvent& key : trimmed.keys) {
    std::size_t dropped = 0;
    for (const auto& [from, to] : typed_by_q)
      if (from < key.text_at) dropped += std::min<std::size_t>(to, key.text_at) - from;
    key.text_at -= static_cast<std::uint32_t>(dropped);
  }
  // Works from the last range to the first, so removing one leaves the offsets of those still to
  // be removed unchanged.
  for (auto range = typed_by_q.rbegin(); range != typed_by_q.rend(); ++range)
    drop_typed_range(input.text, range->first, range->second);
  return trimmed;
}

void radial_press(App& app, const Rect& canvas, Vec2 point) {
  if (!app.editing.radial_center) return;
  if (const auto k = sector_at(*app.editing.radial_center, point))
    radial_action(app, canvas, static_cast<RadialAction>(app.editing.radial_ring[*k]));
  app.editing.radial_center.reset();
}

void radial_action(App& app, const Rect& canvas, RadialAction action) {
  // This is where Q was pressed, not where the pointer is now, so a note or paste lands at that
  // first spot.
  const Vec2 p = app.editing.radial_center.value_or(canvas.center());
  switch (action) {
    case RadialAction::SimilarValues:
      start_find_similar(app, FindMode::SimilarValues);
      break;
    case RadialAction::SimilarPalette:
      start_find_similar(app, FindMode::SimilarPalette);
      break;
    case RadialAction::SearchWeb:
      start_find_similar(app, FindMode::SearchWeb);
      break;
    case RadialAction::ExtractPalette:
      start_palette_extraction(app, 6);
      break;
    case RadialAction::StudyView:
      cycle_study_view(app, true);
      break;
    case RadialAction::CycleGuide:
      cycle_guide(app);
      break;
    case RadialAction::Crop:
      toggle_crop_mode(app);
      break;
    case RadialAction::FocusView:
      enter_focus(app, canvas.min, p);
      break;
    case RadialAction::AddNote:
      app.add_note(canvas.min, p);
      break;
    case RadialAction::AddLink:
      open_link_prompt(app, canvas.min, p);
      break;
    case RadialAction::ImageSlot:
      app.add_image_slot(canvas, p);
      break;
    case RadialAction::Paste:
      paste(app, canvas, p, std::nullopt);
      break;
    case RadialAction::FitView:
      fit_view(app, canvas);
      break;
    case RadialAction::Surprise:
      surprise_me(app);
      break;
    case RadialAction::Boards:
      app.open_boards_window();
      break;
    case RadialAction::Help:
      app.canvas_state.help_open = true;
      break;
  }
}

void paint_radial_menu(const App& app, Painter& painter, std::optional<Vec2> pointer) {
  if (!app.editing.radial_center) return;
  const Vec2 centre = *app.editing.radial_center;
  const std::optional<std::size_t> hovered = pointer ? sector_at(centre, *pointer) : std::nullopt;
  painter.fill_circle(centre, RADIAL_BACKDROP, PremulColor{0, 0, 0, 150});
  for (std::size_t k = 0; k < 8; ++k) {
    const std::vector<Vec2> outline = radial_sector_outline(centre, k);
    // Two sectors never hold one action, so the lit sector is the hovered one.
    painter.fill_concave(outline, hovered == k ? kAccent : PremulColor::opaque(44, 46, 52));
    painter.polyline(outline, PremulColor::opaque(25, 25, 25), 1.0f, true);
    // The string owns the translated text that the views in lines point into, so it must live
    // until they are painted.
    const std::string label(tr(radial_label(static_cast<RadialAction>(app.editing.radial_ring[k]))));
    const Vec2 middle = at_angle(centre, static_cast<float>(k) * kSector, RADIAL_LABELS);
    // Each line centred on its own.
    std::vector<std::string_view> lines;
    for (std::string_view rest = label;;) {
      const std::size_t end = rest.find('\n');
      lines.push_back(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    // Measured from a fixed sample, so the spacing does not depend on a label's letters; two lines
    // of height 15 start 15 above the middle.
    const float line_height = painter.measure_text(FontFamily::Proportional, 12.5f, "Ag").y;
    float y = middle.y - line_height * static_cast<float>(lines.size()) / 2.0f;
    for (std::string_view line : lines) {
      const Vec2 size = painter.measure_text(FontFamily::Proportional, 12.5f, line);
      painter.text(FontFamily::Proportional, 12.5f, {middle.x - size.x / 2.0f, y}, WHITE, line);
      y += line_height;
    }
  }
  painter.fill_circle(centre, RADIAL_HUB, PremulColor::opaque(30, 31, 34));
  const Vec2 q = painter.measure_text(FontFamily::Proportional, 13.0f, "Q");
  painter.text(FontFamily::Proportional, 13.0f, centre - q * 0.5f, PremulColor::opaque(150, 150, 150), "Q");
}

}  // namespace qv
