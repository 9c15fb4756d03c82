/*
 * Paints a card for a file, folder or link, with measures derived from the card's height so that
 * its content scales with zoom. paint_file_card first asks is_video_tile and hands tall enough
 * video links to paint_video_tile; the rest get a body, then a thumbnail or coloured badge, then
 * the text to its right. The parts are layered in call order, and `a` is applied to each colour so
 * the card fades as one.
 */
#include "app/canvas/file_cards.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/utf8.h"
#include "ui/badges.h"
#include "ui/text_line.h"

namespace qv {

namespace {

constexpr PremulColor kTileBody = PremulColor::opaque(20, 21, 24);
constexpr PremulColor kOutline = PremulColor::opaque(66, 66, 66);
constexpr PremulColor kTitle = PremulColor::opaque(238, 238, 238);
constexpr PremulColor kTileTitle = PremulColor::opaque(240, 240, 240);
constexpr PremulColor kSubtitle = PremulColor::opaque(150, 150, 150);

void cover(Painter& painter, const Rect& box, const TextureView& picture, PremulColor tint) {
  const Rect uv =
      cover_uvs({static_cast<float>(picture.width), static_cast<float>(picture.height)}, box.size());
  TexturedQuad quad{picture.id, {}};
  // The corners run clockwise from the top left, and each must carry the texture corner of the
  // same place or the picture would be twisted.
  quad.vertices = {
      MeshVertex{box.min, uv.min, tint}, MeshVertex{{box.max.x, box.min.y}, {uv.max.x, uv.min.y}, tint},
      MeshVertex{box.max, uv.max, tint}, MeshVertex{{box.min.x, box.max.y}, {uv.min.x, uv.max.y}, tint}};
  painter.quad(quad);
}

void paint_video_tile(Painter& painter, const Rect& rect, const FileCardLook& look, float a,
                      const std::optional<TextureView>& thumbnail) {
  const float w = rect.width();
  const float h = rect.height();
  // The margin is 8 points on a tile 180 high and scales with the height; the corner radius
  // follows it but stays within 1 to 14.
  const float m = 8.0f * h / 180.0f;
  const float r = std::clamp(m, 1.0f, 14.0f);
  painter.fill_rect(rect, kTileBody.at(a), r);
  if (thumbnail) cover(painter, rect, *thumbnail, WHITE.at(a));

  const float p = std::max(0.16f * h, 3.0f);
  const Vec2 c = rect.center();
  painter.fill_circle(c, 1.25f * p, PremulColor{0, 0, 0, 160}.at(a));
  // The triangle reaches 0.45p left and 0.6p right of x, so its centroid lies 0.1p left of x.
  // Shifting x by 0.12p brings the centroid to within 0.02p of the disc's centre.
  const float x = c.x + 0.12f * p;
  const std::array<Vec2, 3> play{Vec2{x - 0.45f * p, c.y - 0.6f * p}, Vec2{x + 0.6f * p, c.y},
                                 Vec2{x - 0.45f * p, c.y + 0.6f * p}};
  painter.fill_convex(play, WHITE.at(a));

  const float t = 17.0f * (h / 180.0f) * 0.9f;
  // The size is 15.3 on a tile 180 high; below a height of about 47 it falls under 4 and the title
  // strip is left out.
  if (t >= 4.0f) {
    const std::string title = cut_to_width(painter, FontFamily::Proportional, t, one_line(look.title),
                                           std::max(w - 2.0f * m, 1.0f));
    const float title_h = painter.measure_text(FontFamily::Proportional, t, title).y;
    const Rect strip{{rect.min.x, rect.max.y - title_h - 2.0f * m}, rect.max};
    painter.fill_rect(strip, PremulColor{0, 0, 0, 170}.at(a), r,
                      static_cast<Corners>(CornerBottomLeft | CornerBottomRight));
    painter.text(FontFamily::Proportional, t, {rect.min.x + m, strip.min.y + m}, kTileTitle.at(a), title);
  }
  // Stroked last so that neither the picture nor the title strip covers the outline.
  painter.stroke_rect(rect, kOutline.at(a), 1.0f, StrokeAlign::Inside, r);
}

}  // namespace

// Allows 0.68 of the text size per character. At k = 1 a badge 44.72 wide gives four characters
// the full 15, while five get 44.72 / 3.4, about 13.2. Counting at least two characters also
// avoids dividing by zero for an empty badge.
float card_badge_text_size(float k, float width, std::size_t characters) {
  const float n = static_cast<float>(std::max<std::size_t>(characters, 2));
  return std::max(1.0f, std::min(15.0f * k, width / (0.68f * n)));
}

bool is_video_tile(const Rect& rect, bool video_link) {
  // A link 320 wide is a tile from a height of 128; flatter ones become ordinary cards.
  return video_link && rect.height() >= 0.4f * rect.width();
}

void paint_file_card(Painter& painter, const Rect& rect, const FileCardLook& look, float a,
                     const std::optional<TextureView>& thumbnail, bool video_link) {
  if (is_video_tile(rect, video_link)) {
    paint_video_tile(painter, rect, look, a, thumbnail);
    return;
  }
  const float h = rect.height();
  const float k = h / 76.0f;
  const float u = 12.0f * k;
  const float r = std::clamp(8.0f * k, 1.0f, 14.0f);
  // The shadow's offset stops growing at 4 points, reached when k is 2.
  const float drop = 2.0f * std::min(k, 2.0f);
  painter.fill_rect({rect.min + Vec2{0, drop}, rect.max + Vec2{0, drop}}, PremulColor{0, 0, 0, 70}.at(a), r);
  painter.fill_rect(rect, CARD_BODY.at(a), r);
  painter.stroke_rect(rect, kOutline.at(a), 1.0f, StrokeAlign::Inside, r);
  // Below a height of about 24 the subtitle size would be under 4, so the card stays a plain body
  // without badge, thumbnail or text.
  if (12.5f * k < 4.0f) return;

  float text_left = 0.0f;
  if (thumbnail) {
    const float bh = h - 12.0f * k;
    const Rect box = Rect::from_min_size(rect.min + Vec2{6.0f * k, 6.0f * k}, {1.5f * bh, bh});
    cover(painter, box, *thumbnail, WHITE.at(a));
    text_left = box.max.x + 6.0f * k;
  } else {
    const float bh = h - 2.0f * u;
    const Rect badge = Rect::from_min_size(rect.min + Vec2{u, u}, {0.86f * bh, bh});
    const Color& c = look.color;
    painter.fill_rect(badge, PremulColor::opaque(c[0], c[1], c[2]).at(a), std::clamp(6.0f * k, 1.0f, 10.0f));
    const std::string text = one_line(look.badge);
    std::size_t characters = 0;
    // next_code_point advances `i`, so this counts code points; counting bytes would shrink badges
    // with non-ASCII text.
    for (std::size_t i = 0; i < text.size(); ++characters)
      next_code_point(text, i);
    const float size = card_badge_text_size(k, badge.width(), characters);
    const Vec2 extent = painter.measure_text(FontFamily::Proportional, size, text);
    painter.text(FontFamily::Proportional, size, badge.center() - extent * 0.5f, WHITE.at(a), text);
    text_left = badge.max.x + u;
  }

  // Kept at 1 or more, since a narrow card can leave no room beside the badge.
  const float width = std::max(rect.max.x - u - text_left, 1.0f);
  const std::string title =
      cut_to_width(painter, FontFamily::Proportional, 17.0f * k, one_line(look.title), width);
  const std::string subtitle =
      cut_to_width(painter, FontFamily::Proportional, 12.5f * k, one_line(look.subtitle), width);
  const float title_h = painter.measure_text(FontFamily::Proportional, 17.0f * k, title).y;
  // The 3k gap counts only when there is a subtitle, so a title alone is centred vertically by
  // itself.
  const float subtitle_h =
      subtitle.empty() ? 0.0f
                       : 3.0f * k + painter.measure_text(FontFamily::Proportional, 12.5f * k, subtitle).y;
  const float top = rect.center().y - (title_h + subtitle_h) * 0.5f;
  painter.text(FontFamily::Proportional, 17.0f * k, {text_left, top}, kTitle.at(a), title);
  if (!subtitle.empty())
    painter.text(FontFamily::Proportional, 12.5f * k, {text_left, top + title_h + 3.0f * k}, kSubtitle.at(a),
                 subtitle);
}

}  // namespace qv
