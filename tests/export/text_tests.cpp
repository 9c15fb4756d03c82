/*
 * Checks how text is measured, shortened, wrapped and drawn with the embedded font. Layout turns a
 * string into placed glyphs, fitting and wrapping rest on the measured widths, and drawing blends
 * the glyphs into a picture while leaving its alpha alone. The drawing tests start from a uniform
 * gray picture, so a changed byte shows where text went. The expected numbers belong to this one
 * font and have to change with it.
 */
#include "export/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

class ExportText : public ::testing::Test {
 protected:
  // The tests share no state through it: GoogleTest makes a new fixture, and so a new font, for
  // each.
  Font font = Font::embedded();
  float advance(char32_t c, float size) const {
    return static_cast<float>(font.advance(font.glyph(c))) * size /
           static_cast<float>(font.ascender() - font.descender());
  }
};

TEST_F(ExportText, FaceMetricsAndKerningPairs) {
  EXPECT_EQ(font.units_per_em(), 2048);
  EXPECT_EQ(font.ascender(), 2189);
  // Negative because it lies below the baseline. The line height in font units is thus 2189 + 600
  // = 2789, the size used in the layout test.
  EXPECT_EQ(font.descender(), -600);
  // Kerning is in font units, and a negative value pulls the pair together. A pair without an
  // entry gives 0.
  EXPECT_EQ(font.kerning(font.glyph(U'A'), font.glyph(U'V')), -82);
  EXPECT_EQ(font.kerning(font.glyph(U'x'), font.glyph(U'x')), 0);
  // A code point the font has no glyph for gives glyph 0 and not an error.
  EXPECT_EQ(font.glyph(U'\U0010FFFD'), 0);
}

TEST_F(ExportText, LayoutPlacesByAdvancesAndKerning) {
  const TextRun empty = layout_text(font, "", 20.0f);
  EXPECT_TRUE(empty.glyphs.empty());
  EXPECT_EQ(empty.width, 0.0f);
  // Empty text has no width but keeps the height of a line, so blank lines still take up room.
  EXPECT_FLOAT_EQ(empty.height, 20.0f);

  // At a size of ascender − descender pixels one unit is one pixel.
  const TextRun av = layout_text(font, "AV", 2789.0f);
  ASSERT_EQ(av.glyphs.size(), 2u);
  // Glyphs sit on the baseline, which is one ascender below the top of the run.
  EXPECT_FLOAT_EQ(av.glyphs[0].position.y, 2189.0f);
  // The V starts after the advance of the A, 1229, less the 82 of kerning: 1147. Adding the V's
  // own advance of 1182 gives the run's width, 2329.
  EXPECT_FLOAT_EQ(av.glyphs[1].position.x, 1229.0f - 82.0f);
  EXPECT_FLOAT_EQ(av.width, 1229.0f - 82.0f + 1182.0f);
  EXPECT_FLOAT_EQ(av.height, 2789.0f);
  EXPECT_EQ(av.glyphs[1].scale.x, 2789.0f);
  // A newline is laid out like any character; one glyph per code point.
  EXPECT_EQ(layout_text(font, "a\nb\u00e9", 10.0f).glyphs.size(), 4u);
}

TEST_F(ExportText, FitShortensWithAnEllipsis) {
  const float size = 20.0f;
  // Text that fits is returned whole, without an ellipsis.
  EXPECT_EQ(fit_text(font, 1000.0f, "abc", size).glyphs.size(), 3u);
  // One character never gets an ellipsis; the ellipsis never stands alone.
  const TextRun one = fit_text(font, 1.0f, "W", size);
  ASSERT_EQ(one.glyphs.size(), 1u);
  EXPECT_EQ(one.glyphs[0].glyph, font.glyph(U'W'));
  const TextRun cut = fit_text(font, 1.0f, "Wxyz", size);
  // The first letter and the ellipsis stay even though a width of 1 holds neither, so the result
  // may be wider than asked.
  ASSERT_EQ(cut.glyphs.size(), 2u);
  EXPECT_EQ(cut.glyphs[0].glyph, font.glyph(U'W'));
  EXPECT_EQ(cut.glyphs[1].glyph, font.glyph(U'\u2026'));
  // Just room for the first letter and the ellipsis.
  const float room = layout_text(font, "a\u2026", size).width;
  // The width is exactly that of the shortened text, so a run that just fills the room counts as
  // fitting.
  const TextRun fitted = fit_text(font, room, "abc", size);
  EXPECT_EQ(fitted.glyphs.size(), 2u);
  EXPECT_FLOAT_EQ(fitted.width, room);
}

TEST_F(ExportText, WrapsWordByWord) {
  struct Case {
    std::string text;
    float width;
    std::vector<std::string> lines;
  };
  const float wide = 10000.0f;
  // Measured and not written as a number, so the cases can test the limit itself: the exact width
  // keeps both words on a line, and 0.01 less breaks them.
  const float two_words = layout_text(font, "aa bb", 20.0f).width;
  // Newlines always end a line, so blank lines survive, a trailing one included. Other white
  // space, such as tabs, carriage returns and the no-break and ideographic spaces, separates words
  // and collapses to one space, and it vanishes at the ends. A word wider than the limit gets its
  // own line uncut. Empty text gives one empty line.
  const std::vector<Case> cases = {
      {"a\n\nb", wide, {"a", "", "b"}},
      {"a\n", wide, {"a", ""}},
      {"  one \t  two  ", wide, {"one two"}},
      {"aa bb", two_words, {"aa bb"}},
      {"aa bb", two_words - 0.01f, {"aa", "bb"}},
      {"tiny enormousword next", 30.0f, {"tiny", "enormousword", "next"}},
      {"a\u00a0b\u3000c\rd", wide, {"a b c d"}},
      {"", wide, {""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wrap_text(font, c.text, 20.0f, c.width), c.lines) << c.text;
}

Picture gray_picture(std::uint32_t w, std::uint32_t h) {
  // The alpha of 77 is neither 0 nor 255, so drawing that sets or blends alpha is noticed.
  return make_picture(w, h, 100, 100, 100, 77);
}

TEST_F(ExportText, DrawsCoverageAndKeepsAlpha) {
  Picture target = gray_picture(120, 140);
  const Picture before = target;
  draw_text(layout_text(font, "", 30.0f), font, target, 5, 5, {255, 0, 0}, 1.0f);
  EXPECT_EQ(target, before);

  // Large enough for stems several pixels wide.
  draw_text(layout_text(font, "H", 120.0f), font, target, 5.3f, 5.7f, {250, 0, 0}, 1.0f);
  bool full = false, changed = false;
  for (std::size_t i = 0; i < target.rgba.size(); i += 4) {
    EXPECT_EQ(target.rgba[i + 3], 77);
    changed |= target.rgba[i] != 100;
    // Inside the stem of the H the text colour is exact.
    full |= target.rgba[i] == 250 && target.rgba[i + 1] == 0 && target.rgba[i + 2] == 0;
  }
  EXPECT_TRUE(changed);
  EXPECT_TRUE(full);

  // Partly outside changes only pixels inside; entirely outside changes nothing.
  Picture edge = gray_picture(10, 10);
  draw_text(layout_text(font, "HH", 30.0f), font, edge, -8, -12, {0, 0, 0}, 1.0f);
  EXPECT_NE(edge, gray_picture(10, 10));
  Picture away = gray_picture(10, 10);
  draw_text(layout_text(font, "HH", 30.0f), font, away, 500, -300, {0, 0, 0}, 1.0f);
  // 1e12 doesn't fit a 32-bit integer, so far positions have to be rejected and not wrapped back
  // into the picture.
  draw_text(layout_text(font, "HH", 30.0f), font, away, -1e9f, 1e12f, {0, 0, 0}, 1.0f);
  EXPECT_EQ(away, gray_picture(10, 10));
}

TEST_F(ExportText, BandsOfRowsDrawnApartMakeTheWhole) {
  // Glyphs cut by a band's edge, overlapping runs and a band past the picture.
  const TextRun run = layout_text(font, "Wavy ÅÆg", 41.0f);
  // Both runs are translucent, so a row drawn twice by neighbouring bands would come out different
  // from the whole. They also overlap, which makes their order matter in each band.
  const auto draw = [&](Picture& target, const RowBand& band) {
    draw_text(run, font, target, 3.4f, -6.2f, {0, 0, 0}, 0.55f, band);
    draw_text(run, font, target, 2.1f, 17.8f, {250, 250, 250}, 0.7f, band);
  };
  Picture whole = gray_picture(190, 80);
  // A default band covers the full height, and this picture is the reference for the banded ones.
  draw(whole, RowBand{});
  ASSERT_NE(whole, gray_picture(190, 80));
  // Neighbouring edges form bands that include the first row and exclude the last: 0 to 12, then
  // row 13 alone, then 14 to 39 and 40 to 79. The second set starts above the picture and ends
  // below its 80 rows.
  for (const std::vector<std::int64_t>& edges :
       {std::vector<std::int64_t>{0, 13, 14, 40, 80}, std::vector<std::int64_t>{-5, 31, 55, 200}}) {
    Picture banded = gray_picture(190, 80);
    for (std::size_t i = 0; i + 1 < edges.size(); ++i)
      draw(banded, RowBand{edges[i], edges[i + 1]});
    EXPECT_EQ(banded, whole) << edges[1];
  }
  Picture outside = gray_picture(190, 80);
  draw(outside, RowBand{80, 120});
  EXPECT_EQ(outside, gray_picture(190, 80));
}

TEST_F(ExportText, CoverageBlendRule) {
  Picture target = gray_picture(2, 2);
  // Half coverage moves each channel half way from 100 to the text colour: 150 for 200, 50 for 0
  // and 75.5 for 51.
  blend_text_coverage(target, 1, 1, 0, 0, 0.5f, {200, 0, 51}, 1.0f);
  // Pixel (1, 1) of a picture two wide: (1 × 2 + 1) × 4 = 12.
  const std::uint8_t* p = target.rgba.data() + 12;
  EXPECT_EQ(p[0], 150);
  EXPECT_EQ(p[1], 50);
  EXPECT_EQ(p[2], 76);  // 75.5 rounds away from zero
  EXPECT_EQ(p[3], 77);
  // Outside: skipped; coverage above 1 is used as given, then clamped.
  blend_text_coverage(target, -1, 0, 0, 0, 1.0f, {0, 0, 0}, 1.0f);
  blend_text_coverage(target, 0, 0, 0, 0, 2.0f, {255, 255, 255}, 1.0f);
  // Coverage 2 gives 100 + 2 × 155 = 410, which is clamped to 255 and doesn't wrap round.
  EXPECT_EQ(target.rgba[0], 255);
  // Byte 4 belongs to pixel (1, 0), which none of the calls addresses, so it keeps its gray.
  EXPECT_EQ(target.rgba[4], 100);
}

}  // namespace
}  // namespace qv
