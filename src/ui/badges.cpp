#include "ui/badges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace qv {

namespace {

void paint_lock(Painter& painter, Vec2 c, float s, PremulColor color) {
  // The body, and the shackle as an arch over it.
  painter.fill_rect({c + Vec2{-4.5f, -0.5f} * s, c + Vec2{4.5f, 5.5f} * s}, color, 1.2f * s);
  std::array<Vec2, 11> arch;
  for (std::size_t i = 0; i < arch.size(); ++i) {
    const float t = std::numbers::pi_v<float> * (1.0f + static_cast<float>(i) / 10.0f);
    arch[i] = c + Vec2{2.8f * std::cos(t), -1.0f + 3.2f * std::sin(t)} * s;
  }
  std::array<Vec2, 13> shackle;
  shackle[0] = c + Vec2{-2.8f, 0.0f} * s;
  std::copy(arch.begin(), arch.end(), shackle.begin() + 1);
  shackle[12] = c + Vec2{2.8f, 0.0f} * s;
  painter.polyline(shackle, color, 1.6f * s);
}

void paint_pin(Painter& painter, Vec2 c, float s, PremulColor color) {
  // A push pin leaning left: round head, collar, needle.
  const Vec2 head = c + Vec2{1.6f, -2.2f} * s;
  painter.fill_circle(head, 3.3f * s, color);
  painter.line(c + Vec2{-2.6f, -2.0f} * s, c + Vec2{2.0f, 2.6f} * s, color, 1.8f * s);
  painter.line(c + Vec2{-0.3f, 0.3f} * s, c + Vec2{-4.8f, 4.8f} * s, color, 1.3f * s);
}

}  // namespace

void paint_badge_icon(Painter& painter, BadgeKind kind, Vec2 center, float radius, PremulColor color) {
  const float s = radius / 10.0f;
  if (kind == BadgeKind::Lock)
    paint_lock(painter, center, s, color);
  else
    paint_pin(painter, center, s, color);
}

Rect cover_uvs(Vec2 picture, Vec2 box) {
  const float pw = std::max(picture.x, 1.0f);
  const float ph = std::max(picture.y, 1.0f);
  const float bw = std::max(box.x, 1.0f);
  const float bh = std::max(box.y, 1.0f);
  // The scale that makes the picture cover the box; the axis that overflows is cropped.
  const float scale = std::max(bw / pw, bh / ph);
  const float u = std::min(bw / (pw * scale), 1.0f);
  const float v = std::min(bh / (ph * scale), 1.0f);
  return {{(1.0f - u) * 0.5f, (1.0f - v) * 0.5f}, {(1.0f + u) * 0.5f, (1.0f + v) * 0.5f}};
}

}  // namespace qv
