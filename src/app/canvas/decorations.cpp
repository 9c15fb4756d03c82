/*
 * Paints the marks that show an item's state, working in screen points from rects the caller
 * supplies. Fills go down before the text or icons they carry, since later shapes cover earlier
 * ones. Margins and text sizes are fixed numbers, so they do not grow with the item. Only
 * GroupRects keeps anything between calls: it is fed one member at a time, and its finished unions
 * are what paint_group_outline expects.
 */
#include "app/canvas/decorations.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "i18n/i18n.h"
#include "ui/text_line.h"

namespace qv {

namespace {

constexpr PremulColor kChip = PremulColor::opaque(58, 62, 72);
constexpr PremulColor kChipText = PremulColor::opaque(225, 225, 225);

Rect grown(const Rect& rect, float by) {
  return {rect.min - Vec2{by, by}, rect.max + Vec2{by, by}};
}

}  // namespace

// The accent ring covers 0 to 2 points outside the rect and the black one 2 to 4, so neither hides
// the other or the item. The extra square is 12 × 12, centred on the bottom-right corner.
void paint_selection_outline(Painter& painter, const Rect& rect, bool unlocked) {
  painter.stroke_rect(grown(rect, 2.0f), BLACK, 2.0f, StrokeAlign::Outside);
  painter.stroke_rect(rect, ACCENT, 2.0f, StrokeAlign::Outside);
  if (unlocked)
    painter.fill_rect(Rect{rect.max - Vec2{6.0f, 6.0f}, rect.max + Vec2{6.0f, 6.0f}}, ACCENT, 2.0f);
}

std::vector<BadgeKind> collect_badges(std::initializer_list<BadgeFlag> flags) {
  std::vector<BadgeKind> kinds;
  for (const BadgeFlag& flag : flags)
    if (flag.present) kinds.push_back(flag.kind);
  return kinds;
}

void paint_badges(Painter& painter, const Rect& rect, bool locked, bool pinned) {
  if (std::min(rect.width(), rect.height()) < BADGE_MIN_SIDE) return;
  const std::vector<BadgeKind> kinds = collect_badges({{locked, BadgeKind::Lock}, {pinned, BadgeKind::Pin}});
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    // The index counts only badges that are present, so a lone pin takes the corner place. A
    // second badge sits 24 points further left, which leaves 4 between discs of radius 10.
    const Vec2 center{rect.max.x - 13.0f - 24.0f * static_cast<float>(i), rect.min.y + 13.0f};
    painter.fill_circle(center, 10.0f, PremulColor{0, 0, 0, 170});
    paint_badge_icon(painter, kinds[i], center, 10.0f, WHITE);
  }
}

std::vector<std::uint64_t> sorted_selection(const std::unordered_set<std::uint64_t>& selection) {
  std::vector<std::uint64_t> selected(selection.begin(), selection.end());
  std::sort(selected.begin(), selected.end());
  return selected;
}

// `groups` and `rects` are parallel, so both grow together. The first member's rect starts the
// union unchanged; starting from a zero rect would stretch it to the origin.
void GroupRects::add(std::uint64_t group, const Rect& r) {
  std::size_t g = 0;
  while (g < groups.size() && groups[g] != group)
    ++g;
  if (g == groups.size()) {
    groups.push_back(group);
    rects.push_back(r);
    return;
  }
  rects[g] = {{std::min(rects[g].min.x, r.min.x), std::min(rects[g].min.y, r.min.y)},
              {std::max(rects[g].max.x, r.max.x), std::max(rects[g].max.y, r.max.y)}};
}

void paint_group_outline(Painter& painter, const Rect& group) {
  const Rect r = grown(group, 8.0f);
  // The first corner is repeated at the end to close the outline.
  const std::array<Vec2, 5> path{r.min, Vec2{r.max.x, r.min.y}, r.max, Vec2{r.min.x, r.max.y}, r.min};
  painter.dashed_path(path, ACCENT, 1.5f, 7.0f, 5.0f);
}

void paint_tag_chips(Painter& painter, const Rect& rect, const std::vector<std::string>& tags) {
  float x = rect.min.x;
  const float y = rect.max.y + 6.0f;
  const float limit = std::max(rect.max.x, rect.min.x + 160.0f);
  for (const std::string& tag : tags) {
    const std::string text = one_line(tag);
    const Vec2 extent = painter.measure_text(FontFamily::Proportional, 11.5f, text);
    const float width = extent.x + 12.0f;
    // With a rect from 0 to 100 the limit is 160: chips 72 wide end at 72 and 148, and a third,
    // starting at 152, would end at 224, so the row stops.
    if (x + width > limit) break;
    painter.fill_rect({{x, y}, {x + width, y + extent.y + 4.0f}}, kChip, 8.0f);
    painter.text(FontFamily::Proportional, 11.5f, {x + 6.0f, y + 2.0f}, kChipText, text);
    x += width + 4.0f;
  }
}

void paint_drop_hint(Painter& painter, const Rect& slot, const std::string& label) {
  painter.stroke_rect(grown(slot, 3.0f), ACCENT, 3.0f, StrokeAlign::Outside, 6.0f);
  const std::string_view trimmed = trim_white_space(label);
  const std::string text = trimmed.empty() ? std::string(tr("Drop to fill this slot"))
                                           : trf("Drop to fill “{}”", one_line(trimmed));
  const Vec2 extent = painter.measure_text(FontFamily::Proportional, 13.0f, text);
  // The pill reaches 5 points beyond the text and so ends 7 above the slot, just clear of the
  // ring, which ends 6 outside it.
  const Vec2 top_left{slot.center().x - extent.x * 0.5f, slot.min.y - 12.0f - extent.y};
  painter.fill_rect(grown(Rect::from_min_size(top_left, extent), 5.0f), ACCENT, 5.0f);
  painter.text(FontFamily::Proportional, 13.0f, top_left, WHITE, text);
}

void paint_drag_box(Painter& painter, Vec2 a, Vec2 b) {
  const Rect box{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
  // Premultiplied: ACCENT's channels scaled by 31/255, so 90, 160, 255 become 11, 19, 31.
  painter.fill_rect(box, PremulColor{11, 19, 31, 31});
  painter.stroke_rect(box, ACCENT, 1.0f, StrokeAlign::Inside);
}

void paint_drop_frame(Painter& painter, const Rect& canvas) {
  const Rect inset{canvas.min + Vec2{6.0f, 6.0f}, canvas.max - Vec2{6.0f, 6.0f}};
  painter.stroke_rect(inset, ACCENT, 3.0f, StrokeAlign::Inside, 8.0f);
}

}  // namespace qv
