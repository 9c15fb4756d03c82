/*
 * Draws an empty picture slot straight from its arguments and keeps no state between calls.
 * paint_slot lays down the card and the dashed border, sizes the icon through slot_icon_side, and
 * puts the label below it when the zoom leaves the text large enough. The colours take the
 * caller's alpha, so a slot can be faded as a whole.
 */
#include "app/canvas/slots.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/canvas/decorations.h"
#include "base/utf8.h"
#include "i18n/i18n.h"

namespace qv {

namespace {

constexpr PremulColor kGray = PremulColor::opaque(140, 140, 140);
constexpr PremulColor kLabel = PremulColor::opaque(225, 225, 225);

}  // namespace

// Takes 0.3 of the shorter side, held to 10…90: a 320 by 240 slot gets 72, and one with a shorter
// side above 300 stays at 90.
float slot_icon_side(const Rect& rect) {
  return std::clamp(0.3f * std::min(rect.width(), rect.height()), 10.0f, 90.0f);
}

void paint_slot(Painter& painter, const Rect& rect, const std::string& label, float zoom, float alpha,
                bool highlighted, bool editing) {
  const PremulColor line = (highlighted ? ACCENT : kGray).at(alpha);
  // Premultiplied white: with all four channels equal, the value is also the opacity, so 9 at
  // alpha 0.5 gives 4.5, stored as 5.
  const auto faint = [&](float v) {
    const auto c = static_cast<std::uint8_t>(std::clamp(std::lround(v * alpha), 0L, 255L));
    return PremulColor{c, c, c, c};
  };
  painter.fill_rect(rect, highlighted ? ACCENT.at(0.14f * alpha) : faint(9.0f), 6.0f);
  // The first corner is repeated at the end so the path closes.
  const std::array<Vec2, 5> border{rect.min, Vec2{rect.max.x, rect.min.y}, rect.max,
                                   Vec2{rect.min.x, rect.max.y}, rect.min};
  painter.dashed_path(border, line, highlighted ? 2.5f : 1.5f, 8.0f, 6.0f);

  const float ts = 18.0f * zoom;
  const bool has_text = ts >= 7.0f;
  const float s = slot_icon_side(rect);
  const float iw = s;
  const float ih = 0.78f * s;
  // The lift depends on has_text and not on editing, so the icon stays put when an edit starts and
  // only the label goes away.
  const Vec2 center = rect.center() - Vec2{0.0f, has_text ? 0.9f * ts : 0.0f};
  const Rect icon = Rect::from_min_size(center - Vec2{iw, ih} * 0.5f, {iw, ih});
  const float lw = std::max(s / 28.0f, 1.2f);
  painter.stroke_rect(icon, line, lw, StrokeAlign::Center, 3.0f);
  painter.fill_circle({icon.min.x + 0.72f * iw, icon.min.y + 0.3f * ih}, 0.08f * s, line);
  const std::array<Vec2, 3> left{Vec2{icon.min.x + lw, icon.max.y - lw},
                                 Vec2{icon.min.x + 0.35f * iw, icon.min.y + 0.45f * ih},
                                 Vec2{icon.min.x + 0.62f * iw, icon.max.y - lw}};
  const std::array<Vec2, 3> right{Vec2{icon.min.x + 0.45f * iw, icon.max.y - lw},
                                  Vec2{icon.min.x + 0.68f * iw, icon.min.y + 0.6f * ih},
                                  Vec2{icon.max.x - lw, icon.max.y - lw}};
  painter.fill_convex(left, line);
  painter.fill_convex(right, line);

  if (!has_text || editing) return;
  const std::string_view trimmed = trim_white_space(label);
  const std::string_view text = trimmed.empty() ? tr("Drop an image here") : trimmed;
  const PremulColor color = trimmed.empty() ? line.at(0.8f) : kLabel.at(alpha);
  const float wrap = std::max(rect.width() - 16.0f, 1.0f);
  const Vec2 extent = painter.measure_text(FontFamily::Proportional, ts, text, wrap);
  painter.push_clip(rect);
  painter.text(FontFamily::Proportional, ts, {rect.center().x - extent.x * 0.5f, icon.max.y + 0.5f * ts},
               color, text, wrap);
  painter.pop_clip();
}

}  // namespace qv
