/*
 * Checks contact sheets from the page arithmetic and text encoding up to the finished PDF on disk.
 * The plain tests cover layout, PDF numbers and strings, caption wrapping, paper choice and target
 * names. The ContactSheetTest fixture makes PNG files in a temporary folder, and its sheet()
 * passes the bytes of make_contact_sheet to ReadBack, which locates objects through the
 * cross-reference table so that tests can compare exact dictionaries and drawing operators. The
 * last tests use write_contact_sheet: failures must leave no file behind, and qpdf and pdfinfo,
 * which have to be installed, must accept the result.
 */
#include "contact/contact_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "contact/pdf_writer.h"
#include "contact/sheet_picture.h"
#include "i18n/i18n.h"
#include "support/env.h"
#include "support/export_board.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::item_at;

// The document read back through its cross-reference table.
struct ReadBack {
  std::string pdf;
  std::map<std::uint32_t, std::size_t> offsets;  // by object number

  // Walks the file as a PDF reader does, from the last startxref to the table and on to each
  // object, checking every entry on the way. A wrong offset therefore fails in any test that
  // builds a ReadBack.
  explicit ReadBack(std::string bytes) : pdf(std::move(bytes)) {
    const std::size_t start = pdf.rfind("startxref\n");
    EXPECT_NE(start, std::string::npos);
    // 10 is the length of "startxref\n"; stoul stops at the line end after the digits.
    const std::size_t xref = std::stoul(pdf.substr(start + 10));
    EXPECT_EQ(pdf.compare(xref, 7, "xref\n0 "), 0);
    // "xref\n" takes 5 characters, so the newline found here ends the "0 count" line and the
    // entries begin just after it. The count itself stands 7 characters in, after "xref\n0 ".
    std::size_t at = pdf.find('\n', xref + 5) + 1;
    const std::size_t count = std::stoul(pdf.substr(xref + 7));
    EXPECT_EQ(pdf.substr(at, 20), "0000000000 65535 f\r\n");
    for (std::uint32_t n = 1; n < count; ++n) {
      // Entries are exactly 20 bytes: a ten-digit offset, then ten more for generation, type and
      // line end. Entry 0 is the free one checked above, so object n sits at 20 * n.
      const std::string entry = pdf.substr(at + 20 * n, 20);
      EXPECT_EQ(entry.substr(10), " 00000 n\r\n");
      offsets[n] = std::stoul(entry.substr(0, 10));
      // " 0 obj\n" is 7 characters, so object 12 compares 9 of them. Matching the whole header
      // proves that the offset lands on the object's first byte.
      EXPECT_EQ(pdf.compare(offsets[n], std::to_string(n).size() + 7, std::to_string(n) + " 0 obj\n"), 0)
          << "object " << n;
    }
    EXPECT_NE(pdf.find("/Size " + std::to_string(count) + " /Root 1 0 R /Info 4 0 R"), std::string::npos);
  }
  // Returns the text from "n 0 obj" up to, but without, "endobj". A number that is not in the
  // table makes at() throw.
  std::string object(std::uint32_t n) const {
    const std::size_t from = offsets.at(n);
    return pdf.substr(from, pdf.find("endobj\n", from) - from);
  }
  // Searches for the end from the back, so picture bytes that happen to spell "endstream" cannot
  // cut the data short.
  std::string stream(std::uint32_t n) const {
    const std::string text = object(n);
    const std::size_t from = text.find("stream\n") + 7;
    return text.substr(from, text.rfind("\nendstream") - from);
  }
  // Object numbers in the order they stand in the file.
  std::vector<std::uint32_t> file_order() const {
    std::vector<std::pair<std::size_t, std::uint32_t>> by_offset;
    for (const auto& [n, offset] : offsets)
      by_offset.emplace_back(offset, n);
    std::sort(by_offset.begin(), by_offset.end());
    std::vector<std::uint32_t> order;
    for (const auto& entry : by_offset)
      order.push_back(entry.second);
    return order;
  }
};

struct ContactSheetTest : ::testing::Test {
  testing::TempDir dir;
  fs::path images = dir / "images";

  // The file is named after its size, so pictures of equal size share one file, encoded once.
  // item_at gets the same 100 by 100 whatever w and h are, which lets tests see that the sheet
  // goes by the file's pixels.
  Item picture(std::uint64_t id, std::uint32_t w, std::uint32_t h, std::string caption = {}) {
    const std::string name = "p" + std::to_string(w) + "x" + std::to_string(h) + ".png";
    if (!fs::exists(images / name)) testing::write_file(images / name, *encode_png(testing::gradient(w, h)));
    Item item = item_at(id, Kind::Image{}, {0, 0}, {100, 100}, name);
    item.caption = std::move(caption);
    return item;
  }
  ReadBack sheet(const std::vector<Item>& items, std::uint32_t columns, Paper paper,
                 const std::string& title = "Refs") {
    Result<ContactSheet> made = make_contact_sheet(images, items, title, "2026-03-05", columns, paper);
    EXPECT_TRUE(made.ok()) << (made ? "" : made.error().text);
    return ReadBack(made ? made->pdf : std::string());
  }
};

TEST(SheetLayout, FollowsThePaperAndTheColumns) {
  // Letter is 612 points wide: less two margins of 36 and two gaps of 14, 512 remain for three
  // cells of 170.67. The box height is 0.85 of that, and the pixel limits are 2.5 times the box,
  // 426.67 and 362.67, rounded to 427 and 363.
  const SheetLayout letter = sheet_layout(3, Paper::Letter);
  EXPECT_NEAR(letter.cell_w, 170.67f, 0.005f);
  EXPECT_NEAR(letter.box_h, 145.07f, 0.005f);
  EXPECT_EQ(letter.rows, 3u);
  EXPECT_EQ(letter.per_page, 9u);
  EXPECT_EQ(letter.px_w, 427u);
  EXPECT_EQ(letter.px_h, 363u);
  EXPECT_EQ(letter.max_chars, 38u);
  const SheetLayout a4 = sheet_layout(3, Paper::A4);
  // A4 is narrower but taller than Letter, which gives room for a fourth row.
  EXPECT_EQ(a4.rows, 4u);
  EXPECT_EQ(a4.per_page, 12u);
  // Column counts outside 1 to 6 are pulled to the nearest end instead of being refused, so 0
  // cannot lead to a division by zero.
  EXPECT_EQ(sheet_layout(0, Paper::A4).cols, 1u);
  EXPECT_EQ(sheet_layout(9, Paper::A4).cols, 6u);
  EXPECT_EQ(sheet_layout(9, Paper::A4).max_chars, 17u);
}

TEST(PdfNumber, WholeWithoutAPointElseTheShortestFloat) {
  EXPECT_EQ(pdf_number(36.0f), "36");
  // The subtraction leaves a float close to 792.89; printing the shortest digits that read back as
  // the same float avoids a long tail.
  EXPECT_EQ(pdf_number(841.89f - 49.0f), "792.89");
  EXPECT_EQ(pdf_number(0.45f), "0.45");
  // Negative zero has to lose its sign.
  EXPECT_EQ(pdf_number(-0.0f), "0");
  // PDF numbers have no exponent form, so small values must be written out in full.
  EXPECT_EQ(pdf_number(0.00001f), "0.00001");
  EXPECT_EQ(pdf_number(-12.5f), "-12.5");
}

TEST(PdfStrings, LiteralWithEscapesHexOtherwise) {
  EXPECT_EQ(pdf_string("a (b) \\c"), "(a \\(b\\) \\\\c)");
  // One byte outside printable ASCII turns the whole string to hex, not just that byte.
  EXPECT_EQ(pdf_string("caf\xE9"), "<636166E9>");
  EXPECT_EQ(pdf_text_string("Refs (2)"), "(Refs \\(2\\))");
  // pdf_text_string takes UTF-8 and, when ASCII is not enough, writes big-endian UTF-16 after the
  // mark FEFF. pdf_string above writes its bytes as they are.
  EXPECT_EQ(pdf_text_string("中文"), "<FEFF4E2D6587>");
  // U+1F3A8 less 0x10000 is 0xF3A8; its upper ten bits, 0x3C, give D83C and its lower ten, 0x3A8,
  // give DFA8.
  EXPECT_EQ(pdf_text_string("a\xF0\x9F\x8E\xA8"), "<FEFF0061D83CDFA8>");  // a surrogate pair
  EXPECT_EQ(pdf_text_string("a\tb"), "<FEFF006100090062>");               // a control is not printable
}

TEST(EncodePdfText, WinAnsiBytesAndQuestionMarks) {
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"Plain ~", "Plain ~"},
      {"\u00A0\u00E9\u00FF\u00B7", "\xA0\xE9\xFF\xB7"},
      {"\u20AC\u201A\u201E\u2026", "\x80\x82\x84\x85"},
      {"\u2018\u2019\u201C\u201D\u2022\u2013\u2014", "\x91\x92\x93\x94\x95\x96\x97"},
      {"tab\there\n", "tab?here?"},
      {"\u4E2D\U0001F3A8\u0100", "???"},
      {"\x7F\xC3", "??"},  // DEL and a broken sequence
  };
  for (const auto& c : cases)
    EXPECT_EQ(encode_pdf_text(c.text), c.bytes) << c.text;
}

TEST(CaptionLines, GreedyTwoLinesCutWithAnEllipsis) {
  // Words fill a line while they fit, and what the second line cannot hold becomes an ellipsis
  // that counts towards max. With 9, "cccc dddd" fills the line but "eeee" is left over, so one
  // letter gives way: "cccc ddd…". An overlong word is cut when it stands alone; followed by
  // another word it stays whole and the second line takes the ellipsis, even if nothing is left
  // over.
  const struct {
    const char* caption;
    std::size_t max;
    std::vector<std::string> lines;
  } cases[] = {
      {"   ", 10, {}},
      {"  Warm light  ", 10, {"Warm light"}},
      {"one two three four", 9, {"one two", "three…"}},
      {"abcdefghijk", 10, {"abcdefghi…"}},                          // one word too long for a line
      {"abcdefghijk de", 10, {"abcdefghijk", "de…"}},               // the long word stays whole
      {"aaaa bbbb cccc dddd eeee", 9, {"aaaa bbbb", "cccc ddd…"}},  // shortened first
      {"aaaa bb cccc dd eeee", 9, {"aaaa bb", "cccc dd…"}},
      {"a\u3000b\tc", 4, {"a b", "c"}},        // Unicode white space separates words
      {"ééé ééé ééé", 7, {"ééé ééé", "ééé"}},  // characters, not bytes
  };
  for (const auto& c : cases)
    EXPECT_EQ(caption_lines(c.caption, c.max), c.lines) << c.caption;
}

TEST(CollectSelectedItems, TheListedOrderKeptToTheSet) {
  std::vector<Item> items = {item_at(1, Kind::Image{}, {}, {}), item_at(2, Kind::Image{}, {}, {}),
                             item_at(3, Kind::Image{}, {}, {})};
  // The first list sets the order and the set filters it. 9 passes both but has no item, and 2 has
  // an item but is not in the set, so 3 and 1 remain, in that order and not in the order of items.
  const std::vector<Item> kept = collect_selected_items({3, 9, 1, 2}, {1, 3, 9}, items);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].id, 3u);
  EXPECT_EQ(kept[1].id, 1u);
}

TEST(PaperForLocale, RegionsThatPrintOnLetter) {
  // The region after "_" or "-" decides, in either case, and anything from "." or "@" on is
  // ignored. A lone "US" stands where the language belongs, so it names no region and falls to A4.
  const struct {
    const char* name;
    Paper paper;
  } cases[] = {{"en_US.UTF-8", Paper::Letter}, {"fr_CA", Paper::Letter},   {"es_MX.UTF-8", Paper::Letter},
               {"fil_PH", Paper::Letter},      {"en-us", Paper::Letter},   {"es-MX", Paper::Letter},
               {"de_DE@euro", Paper::A4},      {"en_GB.UTF-8", Paper::A4}, {"C", Paper::A4},
               {"POSIX", Paper::A4},           {"C.UTF-8", Paper::A4},     {"", Paper::A4},
               {"fr-FR", Paper::A4},           {"US", Paper::A4}};
  for (const auto& c : cases)
    EXPECT_EQ(paper_for_locale(c.name), c.paper) << c.name;
}

TEST(ResolvePaper, ReadsLcAllThenLcPaperThenLangOnEveryCall) {
  testing::ScopedEnv all("LC_ALL"), paper("LC_PAPER"), lang("LANG");
  // All three are cleared first, or the locale of the machine running the test would decide the
  // answer.
  all.unset();
  paper.unset();
  lang.unset();
  EXPECT_EQ(resolve_paper(Paper::Auto), Paper::A4);
  // From here each step sets a variable that outranks the one before and flips the paper. That
  // shows both the precedence and that no earlier answer was kept.
  lang.set("en_US.UTF-8");
  EXPECT_EQ(resolve_paper(Paper::Auto), Paper::Letter);
  paper.set("de_DE.UTF-8");
  EXPECT_EQ(resolve_paper(Paper::Auto), Paper::A4);
  all.set("en_CA.UTF-8");
  EXPECT_EQ(resolve_paper(Paper::Auto), Paper::Letter);
  EXPECT_EQ(paper_label(Paper::Auto), "Automatic (Letter)");
  all.set("");  // empty counts as unset
  // With LC_ALL empty, LC_PAPER decides again, and it still holds the German locale.
  EXPECT_EQ(resolve_paper(Paper::Auto), Paper::A4);
  EXPECT_EQ(resolve_paper(Paper::Letter), Paper::Letter);
  EXPECT_EQ(resolve_paper(Paper::A4), Paper::A4);
  set_language(SPANISH);
  EXPECT_EQ(paper_label(Paper::A4), "A4");
  EXPECT_NE(paper_label(Paper::Letter), "Letter");
  // The language outlives this test, so it goes back to English for tests that compare English
  // text.
  set_language(ENGLISH);
}

TEST(ContactSheetTarget, ReplacesTheExtensionUnlessItIsPdf) {
  // Only the last extension is replaced, so ".03" is lost from a dated name and ".tar" survives. A
  // PDF extension is kept in the case it was typed. std::filesystem sees no extension in a name
  // that only starts with a dot, so "/a/.pdf" gains one.
  const struct {
    const char* chosen;
    const char* target;
  } cases[] = {{"/a/Board 2024.03", "/a/Board 2024.pdf"},
               {"/a/sheet.txt", "/a/sheet.pdf"},
               {"/a/sheet.tar.gz", "/a/sheet.tar.pdf"},
               {"/a/sheet.PDF", "/a/sheet.PDF"},
               {"/a/sheet.Pdf", "/a/sheet.Pdf"},
               {"/a/sheet", "/a/sheet.pdf"},
               {"/a/.pdf", "/a/.pdf.pdf"}};
  for (const auto& c : cases)
    EXPECT_EQ(contact_sheet_target(c.chosen), fs::path(c.target)) << c.chosen;
}

TEST_F(ContactSheetTest, PageHeaderOnA4) {
  const ReadBack pdf = sheet({picture(1, 100, 80)}, 3, Paper::A4);
  const std::string content = pdf.stream(6);
  // The footer is set flush right by estimate: 26 characters of 8 points at 0.52 of the size each
  // make 108.16, so it starts at 595.28 - 36 - 108.16 = 451.12.
  const std::string footer_x = pdf_number(595.28f - 36.0f - 26.0f * 8.0f * 0.52f);
  // Everything before the first "q" is the page header: title, footer text and rule. The footer
  // text is in hex because its middle dot, B7, is not ASCII.
  EXPECT_EQ(content.substr(0, content.find("q\n")),
            "0.1 g\nBT\n/F1 13 Tf\n36 792.89 Td\n(Refs) Tj\nET\n"
            "0.45 g\nBT\n/F1 8 Tf\n" +
                footer_x +
                " 792.89 Td\n<323032362D30332D30352020B72020706167652031206F662031> Tj\nET\n"
                "0.8 G\n0.5 w\n36 783.89 m\n559.28 783.89 l\nS\n");
  EXPECT_EQ(pdf.object(5),
            "5 0 obj\n<< /Type /Page /MediaBox [0 0 595.28 841.89] /Parent 2 0 R /Contents 6 0 R "
            "/Resources << /Font << /F1 3 0 R >> /XObject << /Im1 7 0 R >> >> >>\n");
  // The comment line with four bytes above 127 tells transfer programs that the file is binary.
  EXPECT_EQ(pdf.pdf.substr(0, 15), "%PDF-1.7\n%\x80\x80\x80\x80\n");
}

TEST_F(ContactSheetTest, ObjectsNumberedAndWrittenInOrder) {
  std::vector<Item> items;
  for (std::uint64_t id = 1; id <= 10; ++id)
    items.push_back(picture(id, 100, 80));
  // Ten pictures at nine to a page leave exactly one for the second page.
  const ReadBack pdf = sheet(items, 3, Paper::Letter);
  // Page one: 5, its content 6, pictures 7 … 15; page two: 16, 17, its picture 18.
  const std::vector<std::uint32_t> order = {3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 6, 5, 18, 17, 16, 2, 1};
  EXPECT_EQ(pdf.file_order(), order);
  EXPECT_EQ(pdf.object(1), "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\n");
  EXPECT_EQ(pdf.object(2), "2 0 obj\n<< /Type /Pages /Kids [5 0 R 16 0 R] /Count 2 >>\n");
  EXPECT_EQ(pdf.object(3),
            "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\n");
  EXPECT_EQ(pdf.object(4), "4 0 obj\n<< /Title (Refs) /Creator (Quiverlen) >>\n");
  EXPECT_NE(pdf.object(5).find("/XObject << /Im1 7 0 R /Im2 8 0 R /Im3 9 0 R /Im4 10 0 R /Im5 11 0 R "
                               "/Im6 12 0 R /Im7 13 0 R /Im8 14 0 R /Im9 15 0 R >>"),
            std::string::npos);
  EXPECT_NE(pdf.object(16).find("/Contents 17 0 R"), std::string::npos);
  // Picture names start again at Im1 on every page, though object numbers run on.
  EXPECT_NE(pdf.object(16).find("/XObject << /Im1 18 0 R >>"), std::string::npos);
  // The second page's one picture in its first cell, and its footer.
  const std::string second = pdf.stream(17);
  EXPECT_NE(second.find("706167652032206F662032> Tj"), std::string::npos);  // "page 2 of 2"
  const SheetLayout l = sheet_layout(3, Paper::Letter);
  // The tighter side sets the scale: 170.67 / 100 is 1.707 and 145.07 / 80 is 1.813, so the width
  // decides and the picture is drawn 170.67 by 136.53.
  const float s = std::min(l.cell_w / 100.0f, l.box_h / 80.0f);
  // PDF measures y upwards from the foot of the page. The first row of boxes starts 66 below the
  // top edge, so its lower edge is at 792 - 66 - 145.07 = 580.93.
  const float bottom = 792.0f - 66.0f - l.box_h;
  EXPECT_NE(second.find("q\n" + pdf_number(s * 100) + " 0 0 " + pdf_number(s * 80) + " " +
                        pdf_number(36.0f + (l.cell_w - s * 100) * 0.5f) + " " +
                        pdf_number(bottom + (l.box_h - s * 80) * 0.5f) + " cm\n/Im1 Do\nQ\n"),
            std::string::npos);
  EXPECT_EQ(second.find("/Im2"), std::string::npos);
  // The stream's /Length is its byte count.
  EXPECT_NE(pdf.object(17).find("<< /Length " + std::to_string(second.size()) + " >>"), std::string::npos);
}

TEST_F(ContactSheetTest, PicturesStoredWithinTheBoxAsBaselineJpegs) {
  Item tall = picture(3, 40, 400);
  const ReadBack pdf = sheet({picture(1, 100, 80), picture(2, 1000, 500), tall}, 3, Paper::Letter);
  // Cuts the dictionary from "/Width" to just before " /ColorSpace", leaving both sides of the
  // stored picture in one string.
  const auto size_of = [&](std::uint32_t n) {
    const std::string dict = pdf.object(n);
    return dict.substr(dict.find("/Width"), dict.find(" /ColorSpace") - dict.find("/Width"));
  };
  EXPECT_EQ(size_of(7), "/Width 100 /Height 80");   // smaller than the box: kept
  EXPECT_EQ(size_of(8), "/Width 427 /Height 214");  // 1000 × 500 × 0.427
  // Here the height is the limit: 363 / 400 is 0.9075, and 40 times that is 36.3, stored as 36.
  EXPECT_EQ(size_of(9), "/Width 36 /Height 363");
  for (std::uint32_t n : {7u, 8u, 9u}) {
    EXPECT_NE(pdf.object(n).find("/Type /XObject /Subtype /Image /Filter /DCTDecode"), std::string::npos);
    const std::string jpeg = pdf.stream(n);
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_NE(jpeg.find("\xFF\xC0"), std::string::npos);  // baseline frame
    // FF C2 would open a progressive frame. Compressed data follows an FF byte with 00 or a
    // restart marker, so pixels cannot produce this pair by chance.
    EXPECT_EQ(jpeg.find("\xFF\xC2"), std::string::npos);
  }
  const Result<Picture> decoded = decode_picture(pdf.stream(7));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->width, 100u);
  // Drawn scaled up to the box: 100 × 80 fills the cell's width.
  const SheetLayout l = sheet_layout(3, Paper::Letter);
  // Dividing and multiplying by 100 repeats the scaling step in float, so that any rounding
  // matches the printed number.
  EXPECT_NE(pdf.stream(6).find("q\n" + pdf_number(l.cell_w / 100.0f * 100.0f) + " 0 0 "), std::string::npos);
  // The tall one is centred across the cell and fills the box's height.
  const float s = l.box_h / 363.0f;
  // The third cell lies two cells and two gaps of 14 to the right of the margin: 36 + 2 * 184.67 =
  // 405.33.
  const float x = 36.0f + 2 * (l.cell_w + 14.0f);
  EXPECT_NE(pdf.stream(6).find(pdf_number(s * 36) + " 0 0 " + pdf_number(s * 363) + " " +
                               pdf_number(x + (l.cell_w - s * 36) * 0.5f) + " " +
                               pdf_number(792.0f - 66.0f - l.box_h) + " cm"),
            std::string::npos);
}

TEST_F(ContactSheetTest, JpegsStoredAtTheFittedSizeInTheirOrder) {
  // Prepared side by side, stored in order: every picture of its own size, some turned.
  std::vector<Item> items;
  std::vector<std::string> expected;
  for (std::uint32_t i = 0; i < 12; ++i) {
    // Runs from 500 x 1400 to 1567 x 729, so the shapes go from tall to wide and no two files
    // share a size.
    const std::uint32_t w = 500 + 97 * i, h = 1400 - 61 * i;
    const std::string name = "j" + std::to_string(i) + ".jpg";
    testing::write_file(images / name, *encode_jpeg(testing::gradient(w, h), 90));
    Item item = item_at(i + 1, Kind::Image{}, {0, 0}, {100, 100}, name);
    item.rotation = static_cast<std::uint8_t>(i % 4);
    const bool turned = i % 2 == 1;
    // Odd quarter turns swap the sides before the fit. Picture 1 is 597 x 1339 in its file but is
    // fitted to 427 x 363 as 1339 x 597.
    const PictureSize size = sheet_picture_size({turned ? h : w, turned ? w : h}, 427, 363);
    expected.push_back("/Width " + std::to_string(size.width) + " /Height " + std::to_string(size.height));
    items.push_back(std::move(item));
  }
  const ReadBack pdf = sheet(items, 3, Paper::Letter);
  // Page one holds pictures 7 … 15, page two (16, its content 17) 18 … 20.
  const std::uint32_t numbers[] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 20};
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The list above skips 16 and 17, the second page and its content, which are not pictures.
    const std::string dict = pdf.object(numbers[i]);
    EXPECT_NE(dict.find(expected[i] + " /ColorSpace"), std::string::npos) << "picture " << i;
  }
}

TEST_F(ContactSheetTest, CaptionsUnderTheirPicturesAndTitlesInAnyScript) {
  // Longer than the 38 characters a line holds in three columns on Letter, so it cannot fit even
  // on a line of its own.
  const std::string long_word(40, 'x');
  const ReadBack pdf = sheet({picture(1, 100, 80, "  Warm light  "), picture(2, 100, 80, "   "),
                              picture(3, 100, 80, long_word + " \u2014 end")},
                             3, Paper::Letter, "中文");
  const std::string content = pdf.stream(6);
  const SheetLayout l = sheet_layout(3, Paper::Letter);
  const float bottom = 792.0f - 66.0f - l.box_h;
  // The baseline is 1 point plus a line of 10.625, which is 8.5 * 1.25, below the box. Leading and
  // trailing blanks of the caption are gone.
  EXPECT_NE(content.find("Q\n0.2 g\nBT\n/F1 8.5 Tf\n36 " + pdf_number(bottom - 1.0f - 10.625f) +
                         " Td\n(Warm light) Tj\nET\nq\n"),
            std::string::npos);
  // The blank caption sets no gray: the second picture's Q is followed by the third's q.
  const std::size_t second = content.find("/Im2 Do\nQ\n");
  ASSERT_NE(second, std::string::npos);
  // "/Im2 Do\nQ\n" is 10 characters long, so this looks at what directly follows it.
  EXPECT_EQ(content.compare(second + 10, 2, "q\n"), 0);
  // The long word stays whole; the second line carries the cut.
  EXPECT_NE(content.find("(" + long_word + ") Tj"), std::string::npos);
  // In WinAnsi 97 is the long dash and 85 the ellipsis; these two bytes put the line in hex. It
  // sits one more line height down.
  EXPECT_NE(content.find(pdf_number(bottom - 1.0f - 10.625f * 2) + " Td\n<9720656E6485> Tj"),
            std::string::npos);
  EXPECT_NE(content.find("(?"
                         "?) Tj"),
            std::string::npos);
  EXPECT_EQ(pdf.object(4), "4 0 obj\n<< /Title <FEFF4E2D6587> /Creator (Quiverlen) >>\n");
}

TEST_F(ContactSheetTest, EachPictureWithItsOwnFilterCropAndTurn) {
  Item item = picture(1, 200, 100);
  item.rotation = 1;
  // Keeps the left half, so 200 x 100 becomes a square of 100 that the quarter turn leaves at the
  // same size. Without the crop the turned picture would be 100 x 200.
  item.crop = {0.0f, 0.0f, 0.5f, 1.0f};
  item.grayscale = true;
  const ReadBack pdf = sheet({item}, 3, Paper::Letter);
  const Result<Picture> decoded = decode_picture(pdf.stream(7));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->width, 100u);
  EXPECT_EQ(decoded->height, 100u);
  // The pixel at row 50, column 50, at four bytes a pixel: offset 5050 * 4 = 20200.
  const std::uint8_t* px = decoded->rgba.data() + (50 * 100 + 50) * 4;
  // JPEG is lossy, so the channels of a gray pixel may differ a little.
  EXPECT_NEAR(px[0], px[1], 3);
  EXPECT_NEAR(px[1], px[2], 3);
}

TEST_F(ContactSheetTest, FailuresWriteNothing) {
  EXPECT_EQ(make_contact_sheet(images, {}, "Refs", "2026-03-05", 3, Paper::A4).error().text,
            "no pictures to put on it");
  Item gone = picture(1, 10, 10);
  // The PNG was written under its usual name; only the item now points to a file that is not
  // there.
  gone.file = "gone.png";
  const fs::path target = dir / "out" / "sheet.pdf";
  fs::create_directories(target.parent_path());
  const auto failed =
      write_contact_sheet(images, {picture(2, 10, 10), gone}, "Refs", "d", 3, Paper::A4, target);
  ASSERT_FALSE(failed.ok());
  // rfind from position 0 can match only at the start, so this asks whether the message begins
  // with the file's name.
  EXPECT_EQ(failed.error().text.rfind("gone.png: ", 0), 0u);
  // Neither the target nor a temporary file may remain, although the first picture was readable.
  EXPECT_TRUE(testing::names_in(target.parent_path()).empty());
  // A target that is a folder: the rename fails and the temporary goes with it.
  fs::create_directories(dir / "out" / "taken.pdf" / "inside");
  const auto renamed =
      write_contact_sheet(images, {picture(2, 10, 10)}, "Refs", "d", 3, Paper::A4, dir / "out" / "taken.pdf");
  ASSERT_FALSE(renamed.ok());
  EXPECT_FALSE(renamed.error().text.empty());
  // Only the folder itself is listed, so the temporary file beside it has been removed.
  EXPECT_EQ(testing::names_in(dir / "out"), std::vector<std::string>{"taken.pdf"});
  // A folder that does not exist.
  EXPECT_FALSE(write_contact_sheet(images, {picture(2, 10, 10)}, "Refs", "d", 3, Paper::A4,
                                   dir / "missing" / "sheet.pdf")
                   .ok());
}

// Runs the command through the shell and returns its output. pclose waits for the end and gives
// the status, 0 for success; if the pipe cannot be opened, status keeps the caller's value.
std::string run(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
    out.append(buffer, n);
  status = ::pclose(pipe);
  return out;
}

// The value of one "Name: value" line of pdfinfo.
std::string info_field(const std::string& info, const std::string& name) {
  // The added newline lets the first line match like the others and ties the name to a line start.
  // It also shifts every position by one, so "at" is exactly where the name begins in info itself.
  const std::size_t at = ("\n" + info).find("\n" + name + ":");
  if (at == std::string::npos) return {};
  const std::size_t from = info.find_first_not_of(' ', at + name.size() + 1);
  return info.substr(from, info.find('\n', from) - from);
}

TEST_F(ContactSheetTest, QpdfAndPdfinfoReadTheWrittenFile) {
  std::vector<Item> items;
  // Thirteen pictures are one more than the twelve an A4 page holds in three columns, hence two
  // pages below.
  for (std::uint64_t id = 1; id <= 13; ++id)
    items.push_back(
        picture(id, id % 2 ? 300 : 90, id % 3 ? 200 : 500, "Caption number " + std::to_string(id)));
  const fs::path target = dir / "Board sheet.pdf";
  // The target already exists, so the write has to replace it; the old text would fail both tools.
  testing::write_file(target, "old");
  const auto pages = write_contact_sheet(images, items, "Mood «board»", "2026-03-05", 3, Paper::A4, target);
  ASSERT_TRUE(pages.ok()) << pages.error().text;
  EXPECT_EQ(*pages, 2u);
  EXPECT_FALSE(fs::exists(dir / "Board sheet.pdf.tmp"));
  // Starts as a failure, so a command that could not be started does not pass for a success.
  int status = -1;
  // The quotes keep the space in the file name from splitting the argument.
  const std::string check = run("qpdf --check '" + target.string() + "' 2>&1", status);
  EXPECT_EQ(status, 0) << check;
  const std::string info = run("pdfinfo '" + target.string() + "' 2>&1", status);
  EXPECT_EQ(status, 0) << info;
  EXPECT_EQ(info_field(info, "Pages"), "2");
  // The quotation marks are not ASCII, so the title passes through the UTF-16 form and must come
  // back unchanged.
  EXPECT_EQ(info_field(info, "Title"), "Mood «board»");
  EXPECT_EQ(info_field(info, "Creator"), "Quiverlen");
  EXPECT_EQ(info_field(info, "Page size"), "595.28 x 841.89 pts (A4)");
}

}  // namespace
}  // namespace qv
