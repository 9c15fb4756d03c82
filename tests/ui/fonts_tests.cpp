/*
 * Checks the interface's fonts in a real ImGui context, and two functions beside them: the choice
 * of a baked size and the line height read from a font file. The fixture creates the context and
 * loads the fonts, so its tests find them ready; the others run without it, one of them to see the
 * state before loading. The height test builds tiny font files in memory, whole or damaged.
 */
#include "ui/fonts.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qv {
namespace {

std::set<unsigned int> non_ascii(const std::string& text) {
  std::set<unsigned int> found;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (at < end) {
    unsigned int c = 0;
    // The return value is the number of bytes the character took, which moves on to the next one.
    at += ImTextCharFromUtf8(&c, at, end);
    if (c > 0x7f) found.insert(c);
  }
  return found;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A context with the atlas built, as the host makes it (no renderer needed).
struct UiFonts : ::testing::Test {
  // Member initialisers run before the constructor's body, so a context exists when the fonts are
  // loaded.
  ImGuiContext* context = ImGui::CreateContext();
  UiFonts() { load_ui_fonts(ImGui::GetIO()); }
  ~UiFonts() override { ImGui::DestroyContext(context); }

  std::vector<ImFont*> every_font() const {
    std::vector<ImFont*> fonts;
    for (const float size : kUiFontSizes)
      fonts.push_back(ui_font_for_size(size));
    fonts.push_back(strong_font());
    fonts.push_back(mono_font());
    return fonts;
  }
};

TEST_F(UiFonts, EveryCharacterOfTheInterfaceTextsHasAGlyphInEveryFont) {
  const std::string texts = read_file(QUIVERLEN_FIXTURES "/../../src/i18n/texts.tsv");
  // read_file gives an empty string for a missing file, and the test would then check only the
  // fixed characters below.
  ASSERT_FALSE(texts.empty());
  std::set<unsigned int> needed = non_ascii(texts);
  // Drawn by the interface itself rather than taken from the texts.
  for (const unsigned int c : non_ascii("“ ” ‘ ’ … — – · • ← → ↑ ↓ ✕ − ✓ × ⤢ « » °"))
    needed.insert(c);

  for (const ImFont* font : every_font()) {
    ASSERT_NE(font, nullptr);
    for (const unsigned int c : needed) {
      // FindGlyph would return the fallback glyph for a missing character; this call returns null.
      EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
          << "U+" << std::hex << std::uppercase << c << " missing in " << font->GetDebugName() << " at "
          << font->FontSize << " px";
    }
  }
}

TEST_F(UiFonts, ProportionalFontIsBakedAtEachSizeAndIsTheDefault) {
  for (const float size : kUiFontSizes)
    EXPECT_EQ(ui_font_for_size(size)->FontSize, size);
  EXPECT_EQ(ImGui::GetIO().FontDefault, ui_font_for_size(kUiFontSizes[0]));
  EXPECT_EQ(mono_font()->FontSize, kMonoFontSize);
}

TEST_F(UiFonts, LoadingAgainReplacesTheFonts) {
  load_ui_fonts(ImGui::GetIO());
  // Three sizes plus the strong and the mono font make 5; a second load that added to the first
  // would make 10.
  EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, static_cast<int>(kUiFontSizes.size()) + 2);
  EXPECT_NE(strong_font(), mono_font());
}

TEST(UiFontsBefore, NoFontsBeforeTheyAreLoaded) {
  EXPECT_EQ(strong_font(), nullptr);  // no context at all
  ImGuiContext* context = ImGui::CreateContext();
  EXPECT_EQ(strong_font(), nullptr);
  EXPECT_EQ(mono_font(), nullptr);
  EXPECT_EQ(ui_font_for_size(15.0f), nullptr);
  ImGui::DestroyContext(context);
}

TEST(BakedSizeIndex, PicksTheNearestSizeAtOrAbove) {
  // The indices in the table hold only for three sizes.
  static_assert(kUiFontSizes.size() == 3);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float px;
    std::size_t index;
  } cases[] = {
      {0.0f, 0},
      {13.0f, 0},
      {kUiFontSizes[0], 0},
      {std::nextafter(kUiFontSizes[0], 100.0f), 1},
      {kUiFontSizes[1], 1},
      {kUiFontSizes[1] + 1.0f, 2},
      {kUiFontSizes[2], 2},
      {900.0f, 2},  // beyond the largest: scaled up from it
      {nan, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(baked_size_index(c.px), c.index) << c.px;
}

// A face holding only the two tables read: head (units per em at byte 18) and hhea
// (ascender and descender at bytes 4 and 6).
struct FaceShape {
  // The defaults give (2189 + 600) / 2048, about 1.36; the descender is negative because it lies
  // below the baseline.
  int units_per_em = 2048;
  int ascender = 2189;
  int descender = -600;
  bool with_hhea = true;
  std::size_t cut_to = std::numeric_limits<std::size_t>::max();
};

// Lays out a 12-byte header, one 16-byte record for each table, then 54 bytes of head and 36 of
// hhea. With both tables head starts at 44, hhea at 98 and the file ends at 134. Without hhea its
// bytes are still there, but no record names them.
std::vector<unsigned char> make_face(const FaceShape& shape) {
  std::vector<unsigned char> face(12, 0);
  // Font files are big-endian, and negative values are stored in two's complement: -600 becomes fd
  // a8.
  const auto put16 = [&face](std::size_t at, int value) {
    face[at] = static_cast<unsigned char>((value >> 8) & 0xff);
    face[at + 1] = static_cast<unsigned char>(value & 0xff);
  };
  const auto put32 = [&put16](std::size_t at, std::size_t value) {
    put16(at, static_cast<int>(value >> 16));
    put16(at + 2, static_cast<int>(value & 0xffff));
  };
  const std::size_t tables = shape.with_hhea ? 2 : 1;
  put16(4, static_cast<int>(tables));
  face.resize(12 + 16 * tables, 0);
  const std::size_t head = face.size();
  const std::size_t hhea = head + 54;
  face.resize(hhea + 36, 0);
  const std::string tags = "headhhea";
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t record = 12 + 16 * i;
    // The record's checksum, at its byte 4, stays zero.
    std::copy_n(tags.begin() + static_cast<std::ptrdiff_t>(4 * i), 4,
                face.begin() + static_cast<std::ptrdiff_t>(record));
    put32(record + 8, i == 0 ? head : hhea);
    put32(record + 12, i == 0 ? 54 : 36);
  }
  put16(head + 18, shape.units_per_em);
  put16(hhea + 4, shape.ascender);
  put16(hhea + 6, shape.descender);
  // Cut last, so the records still claim the full tables. At 108 bytes the ascender and descender
  // are present (bytes 102 to 105), yet hhea's recorded end at 134 lies past the file, and zero is
  // expected.
  if (shape.cut_to < face.size()) face.resize(shape.cut_to);
  return face;
}

TEST(FaceHeightPerEm, ReadsTheMetricsOrGivesZero) {
  const struct {
    const char* name;
    FaceShape shape;
    float expected;
  } cases[] = {
      {"Open Sans' metrics", {}, 2789.0f / 2048.0f},
      {"DejaVu's metrics", {.units_per_em = 2048, .ascender = 1901, .descender = -483}, 2384.0f / 2048.0f},
      {"no hhea table", {.with_hhea = false}, 0.0f},
      {"zero units per em", {.units_per_em = 0}, 0.0f},
      {"descender above ascender", {.ascender = 100, .descender = 200}, 0.0f},
      {"cut inside the table records", {.cut_to = 20}, 0.0f},
      {"cut inside the hhea table", {.cut_to = 12 + 32 + 54 + 10}, 0.0f},
      {"only the header", {.cut_to = 12}, 0.0f},
      {"nothing", {.cut_to = 0}, 0.0f},
  };
  for (const auto& c : cases) {
    const std::vector<unsigned char> face = make_face(c.shape);
    EXPECT_FLOAT_EQ(face_height_per_em(face), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace qv
