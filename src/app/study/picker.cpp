/*
 * Finds the colour under the pointer, paints it with a readout beside the pointer, and copies it
 * as hex. The readout and the copy both ask pick_color, so a click copies the colour that the
 * readout names at the same spot. pick_color settles which item is hit and the screen rect it is
 * drawn in, read_pixel branches on the item's kind, and swatch_color or picture_pixel turns the
 * pointer into a colour. A nullopt from these steps travels up unchanged and means that nothing is
 * painted or copied. The on/off flag in app.study is flipped here, but the picking functions do
 * not test it.
 */
#include "app/study/picker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/canvas/canvas.h"
#include "app/shell/app.h"
#include "codec/numeric.h"
#include "filters/color_math.h"
#include "i18n/i18n.h"
#include "ui/painter.h"

namespace qv {

namespace {

constexpr float kReadoutFont = 13.0f;
constexpr PremulColor kReadoutBack{0, 0, 0, 220};
constexpr PremulColor kSwatchEdge = PremulColor::opaque(160, 160, 160);

// ⌊f · side⌋ kept in 0..side − 1, NaN and negatives giving 0.
std::uint32_t index_of(float f, std::uint32_t side) {
  // An f of exactly 1 floors to side itself, as 1.0 · 256 = 256, and the min brings it back to
  // 255. The side must be at least 1, since side − 1 wraps round for 0.
  return std::min(saturating_cast<std::uint32_t>(std::floor(f * static_cast<float>(side))), side - 1);
}

}  // namespace

void toggle_color_picker(App& app) {
  app.study.color_picker = !app.study.color_picker;
  study_hint(app, app.study.color_picker ? "Color picker on: hover an image, click to copy its color"
                                         : "Color picker off");
}

std::optional<Color> swatch_color(const std::vector<Color>& colors, const Rect& rect, Vec2 pointer) {
  // At least 1, so that an empty palette does not divide by 0; the loop then has no turns and the
  // result is nullopt.
  const std::size_t n = std::max<std::size_t>(colors.size(), 1);
  const bool columns = rect.width() >= rect.height();
  // Four colours in a rect 200 wide and 50 high make columns with a step of 50, so the third
  // swatch runs from 100 to 150 right of the left edge.
  const float step = (columns ? rect.width() : rect.height()) / static_cast<float>(n);
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const float from = (columns ? rect.min.x : rect.min.y) + static_cast<float>(i) * step;
    const Rect swatch = columns ? Rect{{from, rect.min.y}, {from + step, rect.max.y}}
                                : Rect{{rect.min.x, from}, {rect.max.x, from + step}};
    if (swatch.contains(pointer)) return colors[i];
  }
  return std::nullopt;
}

// Undoes the drawing in reverse order: the pointer becomes a fraction of the rect, then the
// mirror, the quarter turns and the crop are taken back in turn. The mirror acts on the rect's
// horizontal axis, so it has to be undone before the turns.
Color picture_pixel(const Picture& pixels, const Item& item, const Rect& rect, Vec2 pointer) {
  float tx = (pointer.x - rect.min.x) / rect.width();
  const float ty = (pointer.y - rect.min.y) / rect.height();
  if (item.flip_x) tx = 1.0f - tx;
  Vec2 s{tx, ty};
  // With one turn the rect's top-left corner (0, 0) gives s = (0, 1), the picture's bottom-left,
  // as after a clockwise quarter turn. The mask makes 5 count as 1.
  switch (item.rotation & 3) {
    case 1:
      s = {ty, 1.0f - tx};
      break;
    case 2:
      s = {1.0f - tx, 1.0f - ty};
      break;
    case 3:
      s = {1.0f - ty, tx};
      break;
    default:
      break;
  }
  // The crop's edges may be stored in either order: 0.8 and 0.2 give left 0.2 and right 0.8, so an
  // s.x of 0.5 lands on u = 0.5.
  const auto [left, right] = std::minmax(item.crop[0], item.crop[2]);
  const auto [top, bottom] = std::minmax(item.crop[1], item.crop[3]);
  const float u = left + (right - left) * s.x;
  const float v = top + (bottom - top) * s.y;
  // Four bytes a pixel: row 2, column 3 of a picture 100 wide starts at (200 + 3) · 4 = 812. The
  // cast comes before the product so that large pictures are not limited to 32 bits.
  const std::size_t at =
      (static_cast<std::size_t>(index_of(v, pixels.height)) * pixels.width + index_of(u, pixels.width)) * 4;
  return {pixels.rgba[at], pixels.rgba[at + 1], pixels.rgba[at + 2]};
}

std::optional<Color> read_pixel(const App& app, const Item& item, const Rect& rect, Vec2 pointer) {
  if (const auto* palette = item.kind.get<Kind::Palette>())
    return swatch_color(palette->colors, rect, pointer);
  if (!item.kind.is<Kind::Image>()) return std::nullopt;
  const auto found = app.pictures.pixels.find(item.file);
  // picture_pixel indexes the bytes without a check of its own, so empty or malformed pixels have
  // to be turned away here.
  if (found == app.pictures.pixels.end() || found->second.empty() || !found->second.well_formed())
    return std::nullopt;
  return picture_pixel(found->second, item, rect, pointer);
}

std::optional<Color> pick_color(const App& app, const Rect& canvas, Vec2 pointer) {
  if (app.study.focus) {
    const std::vector<FocusPicture> layout = focus_layout(app, canvas);
    const std::vector<Rect> rects = zoomed_focus_rects(layout, *app.study.focus);
    // Runs from the last picture to the first, so that the topmost one wins. rects runs parallel
    // to layout, and a miss returns nullopt without trying the board's items.
    for (std::size_t i = layout.size(); i-- > 0;)
      if (rects[i].contains(pointer) && layout[i].cell.contains(pointer))
        return read_pixel(app, layout[i].item, rects[i], pointer);
    return std::nullopt;
  }
  const auto hit = item_at(app, canvas.min, pointer);
  if (!hit) return std::nullopt;
  const auto item = find_item(app.board.items, *hit);
  if (!item) return std::nullopt;
  return read_pixel(app, *item, item_screen_rect(*item, app.board.view, canvas.min), pointer);
}

ColorReading read_color(Color color) {
  const float r = static_cast<float>(color[0]) / 255.0f;
  const float g = static_cast<float>(color[1]) / 255.0f;
  const float b = static_cast<float>(color[2]) / 255.0f;
  const float max = std::max({r, g, b});
  const float d = max - std::min({r, g, b});
  float h = 0.0f;
  // A gray has no spread between its channels: dividing by d would fail, so its hue stays 0.
  if (d != 0.0f) {
    if (max == r) {
      // Red below blue gives a negative sixth: (255, 0, 128) yields about −0.5, and adding 6 makes
      // it 5.5, or 330°.
      h = std::fmod((g - b) / d, 6.0f);
      if (h < 0.0f) h += 6.0f;
    } else if (max == g) {
      h = (b - r) / d + 2.0f;
    } else {
      h = (r - g) / d + 4.0f;
    }
  }
  // L* needs linear light, whereas hue, saturation and value above use the encoded channels as
  // they are.
  const std::array<float, 256>& linear = srgb_linear_table();
  return {60.0f * h, max > 0.0f ? 100.0f * d / max : 0.0f, 100.0f * max,
          lstar_of(luminance(linear[color[0]], linear[color[1]], linear[color[2]]))};
}

std::string color_hex(Color color) {
  // Exactly the hash sign, six digits and the closing zero.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", color[0], color[1], color[2]);
  return text;
}

std::string readout_text(Color color) {
  const ColorReading reading = read_color(color);
  char lines[128];
  std::snprintf(lines, sizeof lines, "\nH %.0f\u00b0  S %.0f%%  V %.0f%%\n", static_cast<double>(reading.hue),
                static_cast<double>(reading.saturation), static_cast<double>(reading.value));
  char lstar[32];
  std::snprintf(lstar, sizeof lstar, " (L*) %.0f", static_cast<double>(reading.lstar));
  return color_hex(color) + lines + std::string(tr("Value")) + lstar;
}

Vec2 readout_corner(const Rect& canvas, Vec2 pointer, Vec2 block) {
  const float wide = block.y + 8.0f + block.x;  // the swatch, a gap, the text
  Vec2 corner = pointer + Vec2{18.0f, 18.0f};
  // With the pointer at x 900, a canvas ending at 1000 and a block of 120 × 48, wide is 176; 900 +
  // 18 + 176 + 10 passes 1000, so the corner moves to 900 − 18 − 176 = 706. The 10 covers the 8 of
  // backing that show_color_readout paints around the block.
  if (pointer.x + 18.0f + wide + 10.0f > canvas.max.x) corner.x = pointer.x - 18.0f - wide;
  if (pointer.y + 18.0f + block.y + 10.0f > canvas.max.y) corner.y = pointer.y - 18.0f - block.y;
  return corner;
}

void show_color_readout(const App& app, Painter& painter, const Rect& canvas, Vec2 pointer) {
  const std::optional<Color> color = pick_color(app, canvas, pointer);
  if (!color) return;
  const std::string text = readout_text(*color);
  const Vec2 block = painter.measure_text(FontFamily::Monospace, kReadoutFont, text);
  const float th = block.y;
  // The same sum as in readout_corner; the two must change together, or the flip is decided for
  // another width than the one painted.
  const float wide = th + 8.0f + block.x;
  const Vec2 at = readout_corner(canvas, pointer, block);
  painter.fill_rect({at - Vec2{8.0f, 8.0f}, at + Vec2{wide + 8.0f, th + 8.0f}}, kReadoutBack, 6.0f);
  const Rect swatch = Rect::from_min_size(at, {th, th});
  painter.fill_rect(swatch, PremulColor::opaque((*color)[0], (*color)[1], (*color)[2]), 3.0f);
  painter.stroke_rect(swatch, kSwatchEdge, 1.0f, StrokeAlign::Center, 3.0f);
  painter.text(FontFamily::Monospace, kReadoutFont, {at.x + th + 8.0f, at.y}, WHITE, text);
  // The wider black ring shows on both sides of the white one, which keeps the mark visible on
  // light and dark colours.
  painter.stroke_circle(pointer, 5.0f, BLACK, 3.0f);
  painter.stroke_circle(pointer, 5.0f, WHITE, 1.5f);
}

bool copy_picked_color(App& app, const Rect& canvas, Vec2 pointer) {
  const std::optional<Color> color = pick_color(app, canvas, pointer);
  if (!color) return false;
  const std::string hex = color_hex(*color);
  if (app.clipboard->set_text(hex))
    app.show_hint(trf("Copied {}", hex));
  else
    app.show_hint(trf("Couldn't copy: {}", tr("no clipboard")));
  return true;
}

}  // namespace qv
