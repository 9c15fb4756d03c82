/*
 * Draws a list of items into one opaque RGBA picture. The bounds of the items and their captions
 * give the scale and each item's pixel rectangle. Decoding and resizing are done per item by
 * prepare, on pool workers when there are several, while the drawing into the shared output must
 * go item by item, frames first, because later items cover earlier ones. Job 0 makes that output,
 * so it has to be consumed before any item. The watermark comes last, either whole at the end or
 * in bands of rows that start once no later item can reach them.
 */
#include "export/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "base/jobs.h"
#include "base/utf8.h"
#include "codec/codec.h"
#include "codec/numeric.h"
#include "codec/transform.h"
#include "export/draw.h"
#include "export/item_picture.h"
#include "export/text.h"
#include "filters/filters.h"
#include "i18n/i18n.h"
#include "looks/cards.h"
#include "looks/perspective.h"
#include "storage/files.h"
#include "storage/store.h"
#include "web/video.h"

namespace qv {

namespace {

// In board units, like the caption sizes below; both are multiplied by the export scale when
// drawn.
constexpr float MARGIN = 32.0f;
constexpr Color BACKGROUND{30, 31, 34};
// A caption of three lines takes 3 × 19.5 + 8 = 66.5 units below its image.
constexpr float CAPTION_SIZE = 15.0f, CAPTION_STEP = 19.5f, CAPTION_GAP = 8.0f;
constexpr Color RAY_COLORS[3] = {{255, 150, 60}, {80, 200, 255}, {235, 105, 235}};
constexpr Color HORIZON{90, 160, 255};
// A prepared picture larger than this cannot be meant: a damaged item, far off the board.
constexpr std::uint64_t MAX_ITEM_BYTES = std::uint64_t{1} << 30;

std::uint32_t trunc_u32(double v) {
  return saturating_cast<std::uint32_t>(v);
}
std::uint32_t round_u32(double v) {
  return round_to<std::uint32_t>(v);
}

// Empty for a kind other than Image and for a caption of white space alone, which then reserves no
// height and draws nothing. The bounds and draw_image both use it, so they agree on the text.
std::string caption_text(const Item& item) {
  if (!item.kind.is<Kind::Image>()) return {};
  return std::string(trim_white_space(item.caption));
}

// ANDs the alpha bytes together: the result stays 255 only if each of them is 255. A picture
// without pixels counts as opaque.
bool is_opaque(const Picture& picture) {
  const std::uint8_t* p = picture.rgba.data();
  const std::size_t n = picture.rgba.size();
  std::uint8_t all = 255;
  for (std::size_t i = 3; i < n; i += 4)
    all &= p[i];
  return all == 255;
}

// Source-over of `picture` at (x, y), the output staying opaque. An opaque picture's pixels
// replace the output's as they are (both alphas are 255).
void composite(Picture& out, const Picture& picture, std::int64_t x, std::int64_t y, bool opaque = false) {
  if (picture.empty()) return;
  const std::int64_t x0 = std::max<std::int64_t>(x, 0), y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(x + picture.width, out.width);
  const std::int64_t y1 = std::min<std::int64_t>(y + picture.height, out.height);
  for (std::int64_t row = y0; row < y1; ++row) {
    const std::uint8_t* s =
        picture.rgba.data() +
        (static_cast<std::size_t>(row - y) * picture.width + static_cast<std::size_t>(x0 - x)) * 4;
    std::uint8_t* d =
        out.rgba.data() + (static_cast<std::size_t>(row) * out.width + static_cast<std::size_t>(x0)) * 4;
    if (opaque) {
      std::memcpy(d, s, static_cast<std::size_t>(x1 - x0) * 4);
      continue;
    }
    for (std::int64_t col = x0; col < x1; ++col, s += 4, d += 4) {
      const std::uint32_t a = s[3];
      if (a == 255) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
      } else if (a != 0) {
        // Adding 127 rounds to the nearest value instead of down. Source 200 at alpha 128 over 30
        // gives (25600 + 3810 + 127) / 255 = 115. The output's alpha is not touched and so stays
        // 255.
        for (int c = 0; c < 3; ++c)
          d[c] = static_cast<std::uint8_t>((s[c] * a + d[c] * (255 - a) + 127) / 255);
      }
    }
  }
}

// The picture scaled to cover width × height (proportions kept) and cut to it about its centre.
Picture cover(const Picture& picture, std::uint32_t width, std::uint32_t height) {
  if (picture.empty()) return make_picture(width, height);
  // The larger ratio fills both sides. A 400 × 300 picture for 200 × 200 scales by 0.667 to 267 ×
  // 200, and the crop starts 33 columns in.
  const double scale =
      std::max(static_cast<double>(width) / picture.width, static_cast<double>(height) / picture.height);
  // Rounding could end a pixel short; the lower bound keeps the subtractions in the crop from
  // wrapping around.
  const std::uint32_t w = std::max(width, round_u32(picture.width * scale));
  const std::uint32_t h = std::max(height, round_u32(picture.height * scale));
  const Picture scaled = resize(picture, w, h, ResizeFilter::CatmullRom);
  return crop(scaled, (w - width) / 2, (h - height) / 2, width, height);
}

// An item with its rectangle in output pixels. It points into the caller's list, which must
// outlive it, so sorting these leaves that list as it was.
struct Placed {
  const Item* item = nullptr;
  PixelRect rect;
};

// What a worker prepares for one item: an Image's picture at its pixel size, a card's
// thumbnail at the size it is drawn.
struct Prepared {
  // Left empty for kinds that need no picture and for a card whose thumbnail could not be made. An
  // Image has either this or an error.
  std::optional<Picture> picture;
  bool opaque = false;  // every pixel of the picture
  bool marked = false;  // the item's marks are drawn on it
  std::optional<std::string> error;
};

bool is_video_card(const Item& item) {
  const auto* link = item.kind.get<Kind::Link>();
  return link != nullptr && video_id(link->url).has_value();
}

// Tells a card filled by its picture from a row with a small thumbnail: 200 × 100 is the first,
// 200 × 60 the second. prepare and draw_card must both ask here, or the thumbnail would not match
// the layout.
bool picture_card(const Item& item, const PixelRect& r) {
  return is_video_card(item) && static_cast<double>(r.h) >= 0.4 * r.w;
}

struct RowThumb {
  std::uint32_t side, width;
};
// Sizes follow a row 76 high, with 6 units free above and below the thumbnail: a height of 76
// gives 96 × 64, a height of 38 gives 48 × 32. Neither side drops below 1.
RowThumb row_thumb_size(const PixelRect& r) {
  const double u = r.h / 76.0;
  const std::uint32_t side = std::max<std::uint32_t>(1, trunc_u32(r.h - 12.0 * u));
  return {side, std::max<std::uint32_t>(1, trunc_u32(1.5 * side))};
}

// Four bytes a pixel: 16384 × 16384 comes to exactly the limit and still passes.
bool fits_in_memory(std::uint32_t w, std::uint32_t h) {
  return static_cast<std::uint64_t>(w) * h * 4 <= MAX_ITEM_BYTES;
}

// Does the slow part of one item without touching the output, so several items can be prepared at
// once. For an Image a failure is reported and ends the export; for a card it only means no
// thumbnail.
Prepared prepare(const std::filesystem::path& images, const Placed& placed, float scale) {
  const Item& item = *placed.item;
  Prepared out;
  try {
    if (item.kind.is<Kind::Image>()) {
      // Checked before the file is read, so an absurd size costs no decoding.
      if (!fits_in_memory(placed.rect.w, placed.rect.h)) {
        out.error = "not enough memory";
        return out;
      }
      Result<Picture> picture =
          load_item_picture_to_cover(images, item, item_filter(item), {placed.rect.w, placed.rect.h});
      if (!picture) {
        out.error = picture.error().text;
        return out;
      }
      // The decoded picture may be larger than asked for; compositing needs exactly the
      // rectangle's size.
      out.picture = resize(*picture, placed.rect.w, placed.rect.h, ResizeFilter::CatmullRom);
      out.opaque = is_opaque(*out.picture);
      // The composited picture replaces its rectangle whole and the marks keep to it, so they
      // can be drawn here, on the worker, in the output's coordinates.
      if (out.opaque) {
        draw_marks(PlacedPicture{*out.picture, placed.rect.x, placed.rect.y}, placed.rect,
                   map_item_marks(item), scale);
        out.marked = true;
      }
      return out;
    }
    if ((item.kind.is<Kind::File>() || item.kind.is<Kind::Link>()) && !item.file.empty() &&
        is_bare_picture_name(item.file)) {
      // A card without its thumbnail is drawn all the same.
      Result<std::string> bytes = read_whole_file(images / item.file);
      if (!bytes) return out;
      Result<Picture> picture = decode_picture(*bytes);
      if (!picture) return out;
      const PixelRect& r = placed.rect;
      if (picture_card(item, r)) {
        // A thumbnail that would be too large is left out, and the card is drawn without it.
        if (fits_in_memory(r.w, r.h)) out.picture = cover(*picture, r.w, r.h);
      } else {
        const RowThumb t = row_thumb_size(r);
        if (fits_in_memory(t.width, t.side)) out.picture = cover(*picture, t.width, t.side);
      }
    }
  } catch (const std::bad_alloc&) {
    // Drops what was made so far. Only an Image turns this into an error.
    out.picture.reset();
    if (item.kind.is<Kind::Image>()) out.error = "not enough memory";
  }
  return out;
}

// How many threads can share the work: one without a pool, whatever the worker count says.
std::size_t band_count(const RenderOptions& options) {
  return options.pool != nullptr ? std::max<std::size_t>(1, options.workers) : 1;
}

// Each band ends where the next begins, so no row is missed or drawn twice. Height 10 in 4 bands
// gives 0 to 2, 2 to 5, 5 to 7 and 7 to 10.
RowBand band_of(std::uint32_t height, std::size_t bands, std::size_t i) {
  return {static_cast<std::int64_t>(height * i / bands), static_cast<std::int64_t>(height * (i + 1) / bands)};
}

// The background over the whole picture.
void fill_background(Picture& out) {
  std::uint8_t* p = out.rgba.data();
  const std::size_t n = out.rgba.size();
  for (std::size_t k = 0; k < n; k += 4) {
    p[k] = BACKGROUND[0];
    p[k + 1] = BACKGROUND[1];
    p[k + 2] = BACKGROUND[2];
    p[k + 3] = 255;
  }
}

// What the draw functions share. The picture is held by reference, so a canvas can be set up
// before job 0 has made the pixels, but must not be drawn on until then. `s` is output pixels per
// board unit.
struct Canvas {
  Picture& out;
  const Font& font;
  float s;
};

void draw_line(Canvas& c, std::string_view text, float size, float x, float y, Color color,
               float alpha = 1.0f) {
  draw_text(layout_text(c.font, text, size), c.font, c.out, x, y, color, alpha);
}

// CIE L* of an sRGB colour, from 0 for black to 100 for white. Each channel is made linear, the
// three are weighted into a luminance, and that is put on the L* scale: grey 128 has luminance
// 0.216 and L* 53.6.
float lightness(Color color) {
  double linear[3];
  for (int i = 0; i < 3; ++i) {
    const double v = color[static_cast<std::size_t>(i)] / 255.0;
    linear[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  }
  const double y = 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
  return static_cast<float>(y > 0.008856452 ? 116.0 * std::cbrt(y) - 16.0 : y * 24389.0 / 27.0);
}

// Needs a prepared picture: render_items stops at an error before it gets here. The picture comes
// first, then marks, perspective lines and the caption below.
void draw_image(Canvas& c, const Placed& p, const Prepared& prepared, const Watermark& watermark) {
  const Item& item = *p.item;
  const PixelRect& r = p.rect;
  composite(c.out, *prepared.picture, r.x, r.y, prepared.opaque);
  // Marks on a picture with transparent pixels wait until now, since they must go over the blended
  // result.
  if (!prepared.marked) draw_marks(c.out, r, map_item_marks(item), c.s);
  if (watermark.perspective_lines && !item.vanishing.empty()) {
    const float x0 = static_cast<float>(r.x), y0 = static_cast<float>(r.y);
    const Rect rect{{x0, y0}, {x0 + static_cast<float>(r.w), y0 + static_cast<float>(r.h)}};
    const PerspectiveRays lines = perspective_rays(
        rect, map_vanishing_points(item, rect.min.x, rect.min.y, rect.max.x, rect.max.y), rect);
    // The scale is at most 1, so the lines are at most 1.4 pixels wide; at 0.5 the 0.7 is raised
    // to 1 to keep them visible.
    const float lw = std::min(6.0f, std::max(1.0f, 1.4f * c.s));
    // Rays take their colour from their vanishing point; a fourth point would start again with the
    // first colour.
    for (const PerspectiveRay& ray : lines.rays)
      stroke_line(c.out, r, ray.segment.a.x, ray.segment.a.y, ray.segment.b.x, ray.segment.b.y, lw,
                  RAY_COLORS[ray.point % 3]);
    if (lines.horizon)
      stroke_line(c.out, r, lines.horizon->a.x, lines.horizon->a.y, lines.horizon->b.x, lines.horizon->b.y,
                  1.8f * lw, HORIZON);
  }
  const std::string caption = caption_text(item);
  if (caption.empty()) return;
  // Wrapped at the unscaled size and width, exactly as when the bounds were taken. Wrapping at the
  // scaled size could give more lines than there is room for.
  const auto lines = wrap_text(c.font, caption, CAPTION_SIZE, item.size.x);
  for (std::size_t k = 0; k < lines.size(); ++k)
    draw_line(c, lines[k], CAPTION_SIZE * c.s, static_cast<float>(r.x),
              static_cast<float>(r.y) + static_cast<float>(r.h) + CAPTION_GAP * c.s +
                  static_cast<float>(k) * CAPTION_STEP * c.s,
              {205, 205, 205});
}

void draw_palette(Canvas& c, const PixelRect& r, const std::vector<Color>& colors) {
  const std::size_t n = colors.size();
  if (n == 0) return;
  // Swatches follow the longer side; in a square they stand side by side.
  const bool stacked = r.w < r.h;
  for (std::size_t i = 0; i < n; ++i) {
    PixelRect swatch = r;
    if (stacked) {
      // Starts are rounded and lengths rounded up, so no gap shows between swatches. Three colours
      // on 100 pixels start at 0, 33 and 67 and are 34 long; the second paints over the row it
      // shares with the first.
      swatch.y = r.y + round_to<std::int64_t>(static_cast<double>(i) * r.h / n);
      swatch.h = trunc_u32(std::ceil(static_cast<double>(r.h) / n));
    } else {
      swatch.x = r.x + round_to<std::int64_t>(static_cast<double>(i) * r.w / n);
      swatch.w = trunc_u32(std::ceil(static_cast<double>(r.w) / n));
    }
    fill_rect(c.out, swatch, colors[i]);
    const std::uint32_t smaller = std::min(swatch.w, swatch.h);
    // Too small for readable text, so only the colour is shown.
    if (smaller < 52) continue;
    // 13% of the smaller side: 100 pixels give 13, while 60 would give 7.8 and is raised to 9.
    const float size = std::min(28.0f, std::max(9.0f, 0.13f * static_cast<float>(smaller)));
    const float l = lightness(colors[i]);
    char hex[16], value[32];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", colors[i][0], colors[i][1], colors[i][2]);
    // Ties go to the even neighbour, as decimal formatting rounds them.
    std::snprintf(value, sizeof value, "L* %.0f", static_cast<double>(l));
    const Color ink = l > 60.0f ? Color{20, 20, 20} : Color{245, 245, 245};
    const TextRun value_run = layout_text(c.font, value, size);
    const TextRun hex_run = layout_text(c.font, hex, size);
    const float x = static_cast<float>(swatch.x) + size / 2.0f;
    // Built up from the bottom edge: the L* line stands half a text size above it, and the hex
    // line sits on top of that.
    const float value_y =
        static_cast<float>(swatch.y) + static_cast<float>(swatch.h) - size / 2.0f - value_run.height;
    draw_text(value_run, c.font, c.out, x, value_y, ink, 0.9f);
    draw_text(hex_run, c.font, c.out, x, value_y - hex_run.height, ink, 0.9f);
  }
}

void draw_note(Canvas& c, const PixelRect& r, const Kind::Note& note) {
  const NoteColors& colors = note_colors(note.color);
  fill_rect(c.out, r, colors.body);
  const float s = c.s;
  // The fitted size and line advance are already in output pixels, so they are used below without
  // scaling.
  const NoteText fitted =
      fit_note_text(c.font, note.text, static_cast<float>(r.w), static_cast<float>(r.h), s);
  const float x = static_cast<float>(r.x) + 12.0f * s;
  float y = static_cast<float>(r.y) + 12.0f * s;
  const float bottom = static_cast<float>(r.y) + static_cast<float>(r.h) - 6.0f * s;
  for (const std::string& line : fitted.lines) {
    const TextRun run = layout_text(c.font, line, fitted.size);
    if (y + run.height > bottom) break;  // a note too small even for the smallest text
    draw_text(run, c.font, c.out, x, y, colors.text, 1.0f);
    y += fitted.advance;
  }
}

void draw_frame(Canvas& c, const PixelRect& r, std::uint32_t b, const std::string& title) {
  // A frame lower than its title bar is all bar.
  const std::uint32_t bar = std::min(r.h, round_u32(34.0 * c.s));
  blend_rect(c.out, r, {255, 255, 255}, 10.0f / 255.0f);
  // The bar is lightened a second time over the frame's own tint, which makes it stand out.
  blend_rect(c.out, {r.x, r.y, r.w, bar}, {255, 255, 255}, 22.0f / 255.0f);
  constexpr Color border{95, 95, 95};
  // The border lies inside the rectangle and is drawn after the tints, so they do not lighten it.
  fill_rect(c.out, {r.x, r.y, r.w, b}, border);
  fill_rect(c.out, {r.x, r.y + static_cast<std::int64_t>(r.h) - b, r.w, b}, border);
  fill_rect(c.out, {r.x, r.y, b, r.h}, border);
  fill_rect(c.out, {r.x + static_cast<std::int64_t>(r.w) - b, r.y, b, r.h}, border);
  const TextRun run = layout_text(c.font, title, 19.0f * c.s);
  draw_text(run, c.font, c.out, static_cast<float>(r.x) + 10.0f * c.s,
            static_cast<float>(r.y) + (static_cast<float>(bar) - run.height) / 2.0f, {235, 235, 235}, 1.0f);
}

void draw_slot(Canvas& c, const PixelRect& r, std::uint32_t b, const std::string& label) {
  blend_rect(c.out, r, {255, 255, 255}, 9.0f / 255.0f);
  constexpr Color dash_color{140, 140, 140};
  // At least 2 pixels each, which also keeps the loops below moving forward when the scale is 0.
  const std::int64_t dash = std::max<std::int64_t>(2, saturating_cast<std::int64_t>(8.0f * c.s));
  const std::int64_t gap = std::max<std::int64_t>(2, saturating_cast<std::int64_t>(6.0f * c.s));
  // Cuts the last dash at the edge. At scale 1 the dashes start every 14 pixels, so on a side of
  // 100 the last starts at 98 and is 2 long.
  const auto length = [&](std::int64_t i, std::uint32_t side) {
    return static_cast<std::uint32_t>(std::min<std::int64_t>(dash, side - i));
  };
  for (std::int64_t i = 0; i < r.w; i += dash + gap) {
    fill_rect(c.out, {r.x + i, r.y, length(i, r.w), b}, dash_color);
    fill_rect(c.out, {r.x + i, r.y + static_cast<std::int64_t>(r.h) - b, length(i, r.w), b}, dash_color);
  }
  for (std::int64_t i = 0; i < r.h; i += dash + gap) {
    fill_rect(c.out, {r.x, r.y + i, b, length(i, r.h)}, dash_color);
    fill_rect(c.out, {r.x + static_cast<std::int64_t>(r.w) - b, r.y + i, b, length(i, r.h)}, dash_color);
  }
  const std::string_view trimmed = trim_white_space(label);
  // A label of white space alone counts as none and gets the translated default.
  const TextRun run = layout_text(c.font, trimmed.empty() ? tr("Image to find") : trimmed, 18.0f * c.s);
  draw_text(run, c.font, c.out, static_cast<float>(r.x) + (static_cast<float>(r.w) - run.width) / 2.0f,
            static_cast<float>(r.y) + (static_cast<float>(r.h) - run.height) / 2.0f, {210, 210, 210}, 1.0f);
}

void draw_card(Canvas& c, const Placed& p, const Picture* thumbnail) {
  const Item& item = *p.item;
  const PixelRect& r = p.rect;
  const std::optional<FileCardLook> look = file_card_look(item.kind);
  // A kind without a card look draws nothing.
  if (!look) return;
  const float px = static_cast<float>(r.x), py = static_cast<float>(r.y);
  const float pw = static_cast<float>(r.w), ph = static_cast<float>(r.h);
  if (picture_card(item, r)) {
    // Lengths in this layout are fractions of a card 180 high.
    const float u = ph / 180.0f;
    fill_rect(c.out, r, {20, 21, 24});
    // The dark fill above stays visible if there is no thumbnail or where it is transparent.
    if (thumbnail != nullptr) composite(c.out, *thumbnail, r.x, r.y);
    const TextRun title = fit_text(c.font, pw - 16.0f * u, look->title, 17.0f * u * 0.9f);
    // High enough for the title with 8 units above and below it, so the text always lies on the
    // darkened strip.
    const std::uint32_t bar = trunc_u32(16.0 * u + title.height);
    blend_rect(c.out, {r.x, r.y + static_cast<std::int64_t>(r.h) - bar, r.w, bar}, {0, 0, 0}, 2.0f / 3.0f);
    draw_text(title, c.font, c.out, px + 8.0f * u, py + ph - 8.0f * u - title.height, {240, 240, 240}, 1.0f);
    return;
  }
  // Rows are laid out for a height of 76, the same unit that row_thumb_size uses.
  const float u = ph / 76.0f;
  fill_rect(c.out, r, {38, 40, 45});
  float tx = 0.0f;
  if (thumbnail != nullptr) {
    composite(c.out, *thumbnail, r.x + saturating_cast<std::int64_t>(6.0f * u),
              r.y + saturating_cast<std::int64_t>(6.0f * u));
    tx = px + 6.0f * u + static_cast<float>(thumbnail->width);
  } else {
    // A row 76 high gets a badge 44 × 52, with 12 units free above and below.
    const std::uint32_t bh = std::max<std::uint32_t>(1, trunc_u32(ph - 24.0f * u));
    const std::uint32_t bw = trunc_u32(0.86 * bh);
    const PixelRect badge{r.x + saturating_cast<std::int64_t>(12.0f * u),
                          r.y + saturating_cast<std::int64_t>(12.0f * u), bw, bh};
    fill_rect(c.out, badge, look->color);
    const std::size_t chars = decode_utf8(look->badge).size();
    // Short badges count as two characters, so a single letter is not blown up. On a badge 44
    // wide, five characters get 44 / 3.4 = 12.9 and three are held at 15.
    const float k = chars < 3 ? 2.0f : static_cast<float>(chars);
    const TextRun text =
        layout_text(c.font, look->badge, std::min(static_cast<float>(bw) / (k * 0.68f), 15.0f * u));
    draw_text(text, c.font, c.out, static_cast<float>(badge.x) + (static_cast<float>(bw) - text.width) / 2.0f,
              static_cast<float>(badge.y) + (static_cast<float>(bh) - text.height) / 2.0f, {255, 255, 255},
              1.0f);
    tx = static_cast<float>(badge.x) + static_cast<float>(bw);
  }
  // Both branches leave the right edge of the thumbnail or badge here; the text starts 12 units
  // after it.
  tx += 12.0f * u;
  const float available = px + pw - 12.0f * u - tx;
  const TextRun title = fit_text(c.font, available, look->title, 17.0f * u);
  const TextRun label = fit_text(c.font, available, look->subtitle, 12.5f * u);
  // Title and subtitle are centred as one block, with 3 units between them.
  const float top = py + (ph - (title.height + 3.0f * u + label.height)) / 2.0f;
  draw_text(title, c.font, c.out, tx, top, {238, 238, 238}, 1.0f);
  draw_text(label, c.font, c.out, tx, top + title.height + 3.0f * u, {150, 150, 150}, 1.0f);
}

// Where the watermark's text goes on a W × H picture: none when its text is empty.
struct WatermarkPlan {
  TextRun run;
  std::vector<Vec2> points;
  // `shadow` is how many pixels the dark copy is moved right and down.
  float alpha = 1.0f, shadow = 1.0f;

  // Bands of rows on several threads, each drawing every point in order with a font of its
  // own, give the pixels of the whole drawn at once.
  void draw(const Font& font, Picture& out, const RowBand& band) const {
    // The dark copy goes first, so the white text stays readable on light and dark pictures alike.
    for (Vec2 p : points) {
      draw_text(run, font, out, p.x + shadow, p.y + shadow, {0, 0, 0}, 0.55f * alpha, band);
      draw_text(run, font, out, p.x, p.y, {255, 255, 255}, alpha, band);
    }
  }
};

WatermarkPlan plan_watermark(const Font& font, const Watermark& watermark, std::uint32_t width,
                             std::uint32_t height) {
  WatermarkPlan plan;
  const std::string_view text = trim_white_space(watermark.text);
  // A plan without points draws nothing and also keeps the bands switched off.
  if (text.empty()) return plan;
  const auto W = static_cast<float>(width), H = static_cast<float>(height);
  // 4.5% of the shorter side: a 2000 × 1000 picture gets text of size 45, a margin of 36 and a
  // shadow moved by 2.8 pixels.
  const float t = std::max(14.0f, 0.045f * std::min(W, H));
  plan.run = layout_text(font, text, t);
  const float tw = plan.run.width, th = plan.run.height, m = 0.8f * t;
  std::vector<Vec2>& points = plan.points;
  switch (watermark.position) {
    case WatermarkPosition::TopLeft:
      points = {{m, m}};
      break;
    case WatermarkPosition::TopRight:
      points = {{W - tw - m, m}};
      break;
    case WatermarkPosition::BottomLeft:
      points = {{m, H - th - m}};
      break;
    case WatermarkPosition::BottomRight:
      points = {{W - tw - m, H - th - m}};
      break;
    case WatermarkPosition::Center:
      points = {{(W - tw) / 2.0f, (H - th) / 2.0f}};
      break;
    case WatermarkPosition::Tiled: {
      // Every other row starts half a step further left, like bricks. Starting above and left of
      // the picture lets cut-off copies fill its edges.
      const float step = 3.0f * t + tw;
      int row = 0;
      for (float y = -th; y < H; y += 3.0f * th, ++row)
        for (float x = row % 2 == 0 ? -step / 2.0f : 0.0f; x < W; x += step)
          points.push_back({x, y});
      break;
    }
  }
  // NaN would pass through neither bound in a meaningful way, so it is replaced by the lowest
  // opacity first.
  const float opacity = std::isnan(watermark.opacity) ? 0.1f : watermark.opacity;
  plan.alpha = std::min(1.0f, std::max(0.1f, opacity));
  plan.shadow = std::max(1.0f, t / 16.0f);
  return plan;
}

// Nothing an item draws lies more than this above its rectangle: the text drawn for it is at
// most 28 px high, and the face's glyphs keep inside their line box.
constexpr std::int64_t ABOVE_ITEM = 64;

std::int64_t highest_row(const PixelRect& r) {
  // Subtracting from a row this close to the lowest value would overflow.
  return r.y < std::numeric_limits<std::int64_t>::min() + ABOVE_ITEM
             ? std::numeric_limits<std::int64_t>::min()
             : r.y - ABOVE_ITEM;
}

// Starts inside out, so the first real value replaces both ends, and a NaN coordinate is passed
// over without spoiling the others.
struct Bounds {
  float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
  void take_min(float& slot, float v) {
    if (v < slot) slot = v;  // NaN never is
  }
  void take_max(float& slot, float v) {
    if (v > slot) slot = v;
  }
};

}  // namespace

// True only for a frame against something else, so two frames, or two other items, count as equal
// and a stable sort keeps their order.
bool frames_first(const Item& a, const Item& b) {
  return a.kind.is<Kind::Frame>() && !b.kind.is<Kind::Frame>();
}

Result<Picture> render_items(const std::filesystem::path& images, const std::vector<Item>& items,
                             const Watermark& watermark, const RenderOptions& options) {
  if (items.empty()) return Error{"nothing to export"};
  const Font font = Font::embedded();
  Bounds box;
  // Captions hang below their images, so their height has to be part of the bounds or the picture
  // would cut them off.
  for (const Item& item : items) {
    float extra = 0.0f;
    if (const std::string caption = caption_text(item); !caption.empty())
      extra = static_cast<float>(wrap_text(font, caption, CAPTION_SIZE, item.size.x).size()) * CAPTION_STEP +
              CAPTION_GAP;
    box.take_min(box.min_x, item.pos.x);
    box.take_min(box.min_y, item.pos.y);
    box.take_max(box.max_x, item.pos.x + item.size.x);
    box.take_max(box.max_y, item.pos.y + item.size.y + extra);
  }
  // Every coordinate NaN: an empty box at the origin.
  if (!(box.min_x <= box.max_x)) box.min_x = box.max_x = 0.0f;
  if (!(box.min_y <= box.max_y)) box.min_y = box.max_y = 0.0f;
  const double bw = static_cast<double>(box.max_x) - box.min_x,
               bh = static_cast<double>(box.max_y) - box.min_y;
  // Only ever shrinks. Items spanning 936 × 436 make a 1000 × 500 picture with the margins, unless
  // the longer side is over the limit.
  const double scale = std::min(1.0, MAX_EXPORT_SIDE / (std::max(bw, bh) + 2.0 * MARGIN));
  // A scale that is not finite becomes 0; the sizes below are still at least 1.
  const auto s = static_cast<float>(std::isfinite(scale) ? scale : 0.0);
  const std::uint32_t W = std::max<std::uint32_t>(1, round_u32(s * (bw + 2.0 * MARGIN)));
  const std::uint32_t H = std::max<std::uint32_t>(1, round_u32(s * (bh + 2.0 * MARGIN)));

  try {
    Picture out;
    std::vector<Placed> order;
    order.reserve(items.size());
    for (const Item& item : items) {
      // Moved to the box's corner and given the margin before scaling: at scale 0.5 an item 100
      // units right of the box's left edge starts at 0.5 × 132 = 66.
      const PixelRect rect{round_to<std::int64_t>(static_cast<double>(s) *
                                                  (static_cast<double>(item.pos.x) - box.min_x + MARGIN)),
                           round_to<std::int64_t>(static_cast<double>(s) *
                                                  (static_cast<double>(item.pos.y) - box.min_y + MARGIN)),
                           std::max<std::uint32_t>(1, round_u32(static_cast<double>(s) * item.size.x)),
                           std::max<std::uint32_t>(1, round_u32(static_cast<double>(s) * item.size.y))};
      order.push_back({&item, rect});
    }
    // Frames go behind everything else; otherwise the list's order decides what covers what.
    std::stable_sort(order.begin(), order.end(),
                     [](const Placed& a, const Placed& b) { return frames_first(*a.item, *b.item); });

    // Border width for frames and slots: 2 pixels at full scale and never less than 1.
    const std::uint32_t b = std::max<std::uint32_t>(1, round_u32(1.5 * s));
    Canvas canvas{out, font, s};
    // One slot per item, sized in advance: each job writes only its own, so producers need no lock
    // between them.
    std::vector<Prepared> prepared(order.size());
    std::optional<std::string> failure;
    // Task 0 makes the output. Its pages cost about a picture's decode, far more when the
    // kernel must first gather huge pages, so they are made beside the first pictures.
    const auto produce = [&](std::size_t i) {
      if (i == 0) {
        out = Picture{W, H, pixel_storage(static_cast<std::uint64_t>(W) * H * 4)};
        fill_background(out);
        return;
      }
      prepared[i - 1] = prepare(images, order[i - 1], s);
    };
    const auto consume = [&](std::size_t i) {
      if (i == 0) return true;
      // Moved out of the slot, so the item's pixels are freed as soon as it is drawn.
      Prepared ready = std::move(prepared[i - 1]);
      const Placed& p = order[i - 1];
      const Kind& kind = p.item->kind;
      // Returning false ends the run; the reason is kept for the caller.
      if (ready.error) {
        failure = std::move(ready.error);
        return false;
      }
      if (kind.is<Kind::Image>()) {
        draw_image(canvas, p, ready, watermark);
      } else if (const auto* palette = kind.get<Kind::Palette>()) {
        draw_palette(canvas, p.rect, palette->colors);
      } else if (const auto* note = kind.get<Kind::Note>()) {
        draw_note(canvas, p.rect, *note);
      } else if (const auto* frame = kind.get<Kind::Frame>()) {
        draw_frame(canvas, p.rect, b, frame->title);
      } else if (const auto* slot = kind.get<Kind::Placeholder>()) {
        draw_slot(canvas, p.rect, b, slot->label);
      } else if (const auto* drawing = kind.get<Kind::Drawing>()) {
        // A drawing is its one mark, placed in the item's rectangle.
        draw_marks(out, p.rect, {drawing->mark}, s);
      } else {
        // The kinds left over are drawn as cards; a missing thumbnail is passed as null.
        draw_card(canvas, p, ready.picture ? &*ready.picture : nullptr);
      }
      return true;
    };

    // The watermark goes over everything, in bands of rows on the pool: a band is drawn as soon
    // as no item still to come can reach its rows, while the last pictures are prepared. Several
    // bands a worker, so that the rows below the last pictures are shared by many.
    const WatermarkPlan plan = plan_watermark(font, watermark, W, H);
    // At most one band per row, so no band is empty.
    const std::size_t bands = band_count(options) > 1 ? std::min<std::size_t>(4 * band_count(options), H) : 1;
    // A single copy of the text is cheap enough to draw whole at the end; only the tiled watermark
    // gives several.
    const bool banded = bands > 1 && plan.points.size() > 1;
    // above[i]: the highest row that order[i] or a later item may draw on.
    std::vector<std::int64_t> above(order.size() + 1, std::numeric_limits<std::int64_t>::max());
    // Filled from the back as a running minimum. Highest rows of 300, 100 and 500 give 100, 100,
    // 500 and, past the last item, the maximum, which holds no band back.
    for (std::size_t i = order.size(); i-- > 0;)
      above[i] = std::min(above[i + 1], highest_row(order[i].rect));
    std::optional<JobGroup> group;
    if (banded) group.emplace(*options.pool);
    // Only moves forward, so each band is started once.
    std::size_t next_band = 0;
    // Once the first `drawn` items are in the picture.
    const auto start_bands = [&](std::size_t drawn) {
      // Bands go from top to bottom, so the first one that a later item may still reach ends the
      // loop.
      for (; next_band < bands && band_of(H, bands, next_band).end <= above[drawn]; ++next_band)
        group->run([&plan, &out, H, bands, k = next_band] {
          const Font band_font = Font::embedded();
          plan.draw(band_font, out, band_of(H, bands, k));
        });
    };
    const auto consume_and_watermark = [&](std::size_t i) {
      if (!consume(i)) return false;
      // Job 0 was the output, so after job `i` exactly the first `i` items are drawn.
      if (banded && i > 0) start_bands(i);
      return true;
    };
    const std::size_t workers = options.pool != nullptr ? std::max<std::size_t>(1, options.workers) : 1;
    if (workers > 1) {
      // Twice the workers ahead: while the caller prepares a picture itself, the others go on.
      run_ordered(*options.pool, workers, 2 * workers, order.size() + 1, produce, consume_and_watermark);
    } else {
      // On one thread each item is prepared and drawn before the next, so only one prepared
      // picture is held at a time.
      for (std::size_t i = 0; i <= order.size(); ++i) {
        produce(i);
        if (!consume(i)) break;
      }
    }
    if (failure) return Error{std::move(*failure)};
    if (!banded) {
      plan.draw(font, out, RowBand{});
      return out;
    }
    // With all items drawn, the remaining bands can start. They write into the output, so they
    // must finish before it is returned.
    start_bands(order.size());
    group->wait();
    return out;
  } catch (const std::bad_alloc&) {
    // Covers the output itself and whatever the drawing allocates; prepare deals with its own
    // shortages.
    return Error{"not enough memory"};
  }
}

}  // namespace qv
