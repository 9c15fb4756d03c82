/*
 * Checks how file cards and video tiles are painted by handing paint_file_card a RecordingPainter,
 * which keeps the paint calls as records to be read back by type. Records of one type come in
 * painting order, so an index tells shadow from body, or badge text from title. The zoom shows in
 * the size of the rect: 300 by 76 is a card at zoom 1.
 */
#include "app/canvas/file_cards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/recording_painter.h"

namespace qv {
namespace {

using namespace paint_record;

// Title, subtitle, badge text and badge colour, in that order.
const FileCardLook kPsd{"sketch.psd", "refs", "PSD", {49, 168, 255}};

TEST(FileCard, LayoutAtZoomOne) {
  RecordingPainter painter;
  paint_file_card(painter, Rect::from_min_size({0, 0}, {300, 76}), kPsd, 1.0f, std::nullopt, false);
  const auto fills = painter.all<FillRect>();
  ASSERT_EQ(fills.size(), 3u);  // shadow, body, badge
  EXPECT_EQ(fills[0].rect, (Rect{{0, 2}, {300, 78}}));
  EXPECT_EQ(fills[1].color, PremulColor::opaque(38, 40, 45));
  EXPECT_EQ(fills[1].radius, 8.0f);
  EXPECT_EQ(fills[2].rect.min, (Vec2{12, 12}));
  // The badge is inset by 12 at top and bottom: 76 - 24 = 52. Its width is 0.86 of that, 44.72.
  EXPECT_FLOAT_EQ(fills[2].rect.height(), 52.0f);
  EXPECT_FLOAT_EQ(fills[2].rect.width(), 44.72f);
  EXPECT_EQ(fills[2].color, PremulColor::opaque(49, 168, 255));
  const auto texts = painter.all<Text>();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, "PSD");
  // Three letters at 0.68 of the text size each would allow 44.72 / 2.04, about 21.9, so the cap
  // of 15 decides.
  EXPECT_FLOAT_EQ(texts[0].size, std::min(15.0f, 44.72f / (0.68f * 3.0f)));
  EXPECT_EQ(texts[1].text, "sketch.psd");
  EXPECT_FLOAT_EQ(texts[1].size, 17.0f);
  EXPECT_FLOAT_EQ(texts[1].top_left.x, 12.0f + 44.72f + 12.0f);
  EXPECT_EQ(texts[2].text, "refs");
  EXPECT_FLOAT_EQ(texts[2].size, 12.5f);
  // Title and subtitle centred together: 17 + 3 + 12.5 high about 38.
  EXPECT_FLOAT_EQ(texts[1].top_left.y, 38.0f - 32.5f / 2.0f);
  // The title's height of 17 plus the gap of 3 makes the 20, putting the two lines at 21.75 and
  // 41.75.
  EXPECT_FLOAT_EQ(texts[2].top_left.y, texts[1].top_left.y + 20.0f);
}

TEST(FileCard, AtZoomPointThreeOnlyTheBodyIsDrawn) {
  RecordingPainter painter;
  // This rect is 0.3 of 300 by 76. The two fills left are shadow and body; badge and texts are
  // dropped.
  paint_file_card(painter, Rect::from_min_size({0, 0}, {90, 22.8f}), kPsd, 1.0f, std::nullopt, false);
  EXPECT_EQ(painter.all<FillRect>().size(), 2u);
  EXPECT_EQ(painter.all<StrokeRect>().size(), 1u);
  EXPECT_TRUE(painter.texts().empty());
}

TEST(FileCard, BadgeTextSizeCountsAtLeastTwoCharacters) {
  EXPECT_FLOAT_EQ(card_badge_text_size(1.0f, 44.72f, 1), card_badge_text_size(1.0f, 44.72f, 2));
  EXPECT_FLOAT_EQ(card_badge_text_size(1.0f, 44.72f, 2), 15.0f);
  // Five letters need 5 × 0.68 = 3.4 times the text size, which gives about 13.2 and stays under
  // the cap of 15. In the next check 1 / 3.4 is about 0.29 and is raised to the floor of 1.
  EXPECT_FLOAT_EQ(card_badge_text_size(1.0f, 44.72f, 5), 44.72f / 3.4f);
  EXPECT_FLOAT_EQ(card_badge_text_size(0.01f, 1.0f, 5), 1.0f);
}

TEST(FileCard, LongAndBrokenTitlesStayOnTheirLineInsideTheBlock) {
  RecordingPainter painter;
  const FileCardLook look{"A page title\nwith a line break and far too many words for the card",
                          "example.org",
                          "WEB",
                          {72, 196, 120}};
  paint_file_card(painter, Rect::from_min_size({0, 0}, {300, 76}), look, 1.0f, std::nullopt, false);
  // The badge text is recorded first, so the title is at index 1.
  const Text title = painter.all<Text>()[1];
  EXPECT_EQ(title.text.find('\n'), std::string::npos);
  EXPECT_TRUE(title.text.ends_with("\u2026"));
  EXPECT_LE(static_cast<Painter&>(painter).measure_text(FontFamily::Proportional, 17.0f, title.text).x,
            300.0f - 12.0f - title.top_left.x);
}

TEST(FileCard, AThumbnailTakesTheBadgesPlace) {
  RecordingPainter painter;
  paint_file_card(painter, Rect::from_min_size({0, 0}, {300, 76}), kPsd, 1.0f, TextureView{9, 200, 100},
                  false);
  const auto meshes = painter.all<Mesh>();
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes[0].texture, 9u);
  EXPECT_EQ(meshes[0].vertices[0].pos, (Vec2{6, 6}));
  // The picture box is inset by 6, which leaves 76 - 12 = 64 of height and 1.5 × 64 = 96 of width.
  EXPECT_EQ(meshes[0].vertices[2].pos, (Vec2{6 + 96, 70}));
  // A 2:1 picture in a 1.5:1 box loses an eighth on each side.
  EXPECT_FLOAT_EQ(meshes[0].vertices[0].uv.x, 0.125f);
  EXPECT_EQ(painter.texts(), (std::vector<std::string>{"sketch.psd", "refs"}));
  // With no badge text the title is the first record. It starts 6 past the picture's right edge: 6
  // + 96 + 6 = 108.
  EXPECT_FLOAT_EQ(painter.all<Text>()[0].top_left.x, 108.0f);
}

TEST(VideoTile, PlaySignTitleStripAndTheFlatCard) {
  const FileCardLook look{"A video", "example.org", "WEB", {72, 196, 120}};
  RecordingPainter tile;
  paint_file_card(tile, Rect::from_min_size({0, 0}, {320, 180}), look, 1.0f, TextureView{3, 480, 360}, true);
  const auto discs = tile.all<FillCircle>();
  ASSERT_EQ(discs.size(), 1u);
  // The disc has a radius of 36 and sits in the middle of the tile, with the one convex shape as
  // the play sign.
  EXPECT_FLOAT_EQ(discs[0].radius, 1.25f * 28.8f);
  EXPECT_EQ(discs[0].center, (Vec2{160, 90}));
  ASSERT_EQ(tile.all<FillConvex>().size(), 1u);
  const Text title = tile.all<Text>()[0];
  EXPECT_FLOAT_EQ(title.size, 15.3f);
  // The title keeps 8 points from the left and bottom edges, so its top is at 180 - 15.3 - 8 =
  // 156.7.
  EXPECT_EQ(title.top_left, (Vec2{8, 180 - 15.3f - 8}));
  ASSERT_EQ(tile.all<Mesh>().size(), 1u);
  EXPECT_EQ(tile.all<Mesh>()[0].vertices[2].pos, (Vec2{320, 180}));

  RecordingPainter flat;
  // The same look and video flag, but in a flatter rect and without a picture, give the ordinary
  // card: the badge and subtitle return and the disc is gone.
  paint_file_card(flat, Rect::from_min_size({0, 0}, {320, 100}), look, 1.0f, std::nullopt, true);
  EXPECT_TRUE(flat.all<FillCircle>().empty());
  EXPECT_EQ(flat.texts(), (std::vector<std::string>{"WEB", "A video", "example.org"}));
  // A rect of tile proportions is not enough; the flag has to be set as well.
  EXPECT_FALSE(is_video_tile(Rect::from_min_size({0, 0}, {320, 180}), false));
}

}  // namespace
}  // namespace qv
