/*
 * Breaks note text into lines and paints notes, frame cards and palette swatches. note_layout
 * keeps one measure_note result for each place in the item list, and paint_note scales those lines
 * by the zoom instead of wrapping again. Palette colours go through shown_swatch_color before
 * anything else, so the fill, the label and the choice of ink agree on the colour shown, not the
 * stored one.
 */
#include "app/canvas/note_cards.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/utf8.h"
#include "i18n/i18n.h"
#include "looks/cards.h"
#include "ui/text_line.h"

namespace qv {

namespace {

constexpr PremulColor kFrameOutline = PremulColor::opaque(95, 95, 95);
constexpr PremulColor kFrameTitle = PremulColor::opaque(235, 235, 235);
constexpr float kMinNoteText = 23.4f;  // one line at 1.3 × 18

PremulColor of(Color c) {
  return PremulColor::opaque(c[0], c[1], c[2]);
}

float whole(float radius) {
  return std::trunc(radius);
}

}  // namespace

NoteLayout measure_note(Painter& painter, const std::string& text, float width) {
  // The text is copied into the layout first and wrapped from there, so the returned lines point
  // into `layout.text`. They are kept as offsets because pointers into a string need not survive
  // moving or copying the layout.
  NoteLayout layout{0, text, width, {}, 0.0f};
  // A note narrower than its two insets would give a negative width: 20 − 24 = −4 becomes 1.
  const float wrap = std::max(width - 2.0f * NOTE_INSET, 1.0f);
  for (const std::string_view line :
       wrap_lines(painter, FontFamily::Proportional, NOTE_FONT_SIZE, layout.text, wrap))
    layout.lines.emplace_back(static_cast<std::uint32_t>(line.data() - layout.text.data()),
                              static_cast<std::uint32_t>(line.size()));
  // Three lines want 3 × 18 + 24 = 78; a single line takes the minimum and wants 23.4 + 24 = 47.4.
  const float text_height = static_cast<float>(layout.lines.size()) * NOTE_FONT_SIZE;
  layout.height = std::max(text_height, kMinNoteText) + 2.0f * NOTE_INSET;
  return layout;
}

const NoteLayout& note_layout(NoteLayouts& layouts, Painter& painter, std::size_t index, std::uint64_t id,
                              const std::string& text, float width) {
  // Growing the list can move every slot, so a reference from an earlier call must not be held
  // across a call with a larger index.
  if (index >= layouts.size()) layouts.resize(index + 1);
  NoteLayout& slot = layouts[index];
  if (slot.id == id && slot.width == width && slot.text.size() == text.size() && slot.text == text)
    return slot;
  slot = measure_note(painter, text, width);
  // measure_note leaves the id at 0. Without this line a note with any other id would be measured
  // again each frame.
  slot.id = id;
  return slot;
}

void paint_note(Painter& painter, const ItemPaint& p, const NoteLayout& layout) {
  const float z = p.zoom;
  const auto note = p.item.kind.get<Kind::Note>();
  const NoteColors& colors = note_colors(note ? note->color : 0);
  // Limited at both ends: zoom 0.1 still gives a radius of 1, and from zoom 2 on it stays 8. The
  // shadow's drop likewise stops growing at 4 points.
  const float radius = whole(std::clamp(4.0f * z, 1.0f, 8.0f));
  const float shadow = 2.0f * std::min(z, 2.0f);
  painter.fill_rect({p.rect.min + Vec2{0, shadow}, p.rect.max + Vec2{0, shadow}},
                    PremulColor{0, 0, 0, 70}.at(p.alpha), radius);
  painter.fill_rect(p.rect, of(colors.body).at(p.alpha), radius);

  const float size = NOTE_FONT_SIZE * z;
  // Below a zoom of 1/6 the text would be under 3 points high, so the card alone is drawn. This
  // return stands before push_clip, so the clip stack stays balanced.
  if (p.editing || size < 3.0f || !note) return;
  const Vec2 origin = p.rect.min + Vec2{NOTE_INSET * z, NOTE_INSET * z};
  painter.push_clip(p.rect);
  if (trim_white_space(note->text).empty()) {
    const Color t = colors.text;
    // The colour is premultiplied, so its channels are scaled by the same 0.45 that alpha 115 of
    // 255 stands for; a full 255 becomes 115.
    const auto dim = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * 0.45f)); };
    painter.text(FontFamily::Proportional, size, origin,
                 PremulColor{dim(t[0]), dim(t[1]), dim(t[2]), 115}.at(p.alpha), tr("Empty note"));
  } else {
    const PremulColor color = of(colors.text).at(p.alpha);
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
      const auto [offset, length] = layout.lines[i];
      const Vec2 at = origin + Vec2{0.0f, static_cast<float>(i) * size};
      // Lines run downwards, so once one starts below the card the rest do too. One that starts
      // inside and runs over is cut by the clip.
      if (at.y > p.rect.max.y) break;
      painter.text(FontFamily::Proportional, size, at, color,
                   std::string_view(layout.text).substr(offset, length));
    }
  }
  painter.pop_clip();
}

void paint_frame_card(Painter& painter, const ItemPaint& p) {
  const float z = p.zoom;
  const float radius = whole(std::clamp(6.0f * z, 1.0f, 10.0f));
  // Equal channels and alpha make premultiplied white: 10 is white at about 4 percent. The clamp
  // comes before the cast, which would otherwise wrap values over 255.
  const auto white_at = [&](float v) {
    const auto c = static_cast<std::uint8_t>(std::clamp(std::lround(v * p.alpha), 0L, 255L));
    return PremulColor{c, c, c, c};
  };
  painter.fill_rect(p.rect, white_at(10.0f), radius);
  const Rect strip{p.unmoved.min,
                   {p.unmoved.max.x, p.unmoved.min.y + std::min(34.0f * z, p.unmoved.height())}};
  painter.fill_rect(strip, white_at(22.0f), radius, static_cast<Corners>(CornerTopLeft | CornerTopRight));
  painter.stroke_rect(p.rect, kFrameOutline.at(p.alpha), 1.5f, StrokeAlign::Inside, radius);

  const auto frame = p.item.kind.get<Kind::Frame>();
  const float size = 19.0f * z;
  // The title goes below a zoom of about 0.21, where 19 × zoom falls under 4 points; the card and
  // its strip are still drawn.
  if (p.editing || size < 4.0f || !frame || frame->title.empty()) return;
  const std::string title = one_line(frame->title);
  const Vec2 extent = painter.measure_text(FontFamily::Proportional, size, title);
  painter.push_clip(strip);
  painter.text(FontFamily::Proportional, size, {strip.min.x + 10.0f * z, strip.center().y - extent.y * 0.5f},
               kFrameTitle, title);
  painter.pop_clip();
}

// One mode applies at a time, and colour blindness wins over the grey modes.
Color shown_swatch_color(const PaletteModes& modes, Color color) {
  if (modes.color_blind) return simulate_color_blind(*modes.color_blind, color);
  if (modes.board_values == BoardValues::Gray) return value_gray(color, false, 0);
  if (modes.board_values == BoardValues::Tones3) return value_gray(color, true, 3);
  return color;
}

float lightness(Color color) {
  const auto linear = [](std::uint8_t byte) {
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  // Luminance from linear light, then the cube-root curve with its straight part near black. The
  // two meet at L* 8; white gives 116 − 16 = 100 and black 0.
  const double y = 0.2126 * linear(color[0]) + 0.7152 * linear(color[1]) + 0.0722 * linear(color[2]);
  return static_cast<float>(y > 0.008856452 ? 116.0 * std::cbrt(y) - 16.0 : y * 24389.0 / 27.0);
}

std::string swatch_label(Color color) {
  char label[32];
  std::snprintf(label, sizeof label, "#%02X%02X%02X\nL* %.0f", color[0], color[1], color[2],
                static_cast<double>(lightness(color)));
  return label;
}

void paint_palette_card(Painter& painter, const ItemPaint& p, const PaletteModes& modes) {
  const auto palette = p.item.kind.get<Kind::Palette>();
  // An empty palette has to leave here, as the swatch sizes are divided by the count.
  if (!palette || palette->colors.empty()) return;
  const float n = static_cast<float>(palette->colors.size());
  const bool across = p.rect.width() >= p.rect.height();
  for (std::size_t i = 0; i < palette->colors.size(); ++i) {
    // Each swatch is placed from its index, not from the one before, so rounding does not add up:
    // four colours on 300 points start at 0, 75, 150 and 225. A square card is split across.
    const float k = static_cast<float>(i);
    const Rect swatch = across ? Rect::from_min_size({p.rect.min.x + k * p.rect.width() / n, p.rect.min.y},
                                                     {p.rect.width() / n, p.rect.height()})
                               : Rect::from_min_size({p.rect.min.x, p.rect.min.y + k * p.rect.height() / n},
                                                     {p.rect.width(), p.rect.height() / n});
    const Color shown = shown_swatch_color(modes, palette->colors[i]);
    painter.fill_rect(swatch, of(shown).at(p.alpha));
    const float side = std::min(swatch.width(), swatch.height());
    // The label starts at 9 points for a side of 52, grows from a side of about 69 and stops at 14
    // from about 108.
    if (side < 52.0f) continue;
    const float size = std::clamp(0.13f * side, 9.0f, 14.0f);
    const std::string label = swatch_label(shown);
    const Vec2 extent = painter.measure_text(FontFamily::Monospace, size, label);
    const PremulColor ink =
        lightness(shown) > 60.0f ? PremulColor{0, 0, 0, 200} : PremulColor{230, 230, 230, 230};
    painter.text(FontFamily::Monospace, size, {swatch.min.x + 6.0f, swatch.max.y - 6.0f - extent.y}, ink,
                 label);
  }
}

}  // namespace qv
