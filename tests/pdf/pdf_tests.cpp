/*
 * Checks PDF rendering from the page arithmetic up to finished JPEGs, and the loading of the
 * reader module. The first tests feed page boxes and sizes straight to visible_size and
 * page_scale; the PdfRendering fixture then writes generated PDFs to a temporary folder and
 * inspects what render_pdf_pages returns. The last tests load modules by file path, both the built
 * one and some that must be refused. The encrypted cases need the qpdf program installed.
 */
#include "pdf/pdf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "codec/codec.h"
#include "platform/process.h"
#include "support/pdfs.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::make_a4_pdf;
using testing::make_pdf;
using testing::PdfPageSpec;
using testing::PdfRect;
using testing::TempDir;
using testing::write_file;

TEST(PdfPageSize, VisibleAreaIsTheCropBoxInsideTheMediaBox) {
  struct Case {
    const char* name;
    PdfBox crop, media;
    double width, height;
  } cases[] = {
      {"crop inside", {10, 20, 110, 220}, {0, 0, 595, 842}, 100, 200},
      {"crop overhangs", {-50, -50, 100, 100}, {0, 0, 80, 60}, 80, 60},
      {"corners swapped", {100, 100, 0, 0}, {0, 0, 595, 842}, 100, 100},
      {"crop outside", {700, 900, 800, 1000}, {0, 0, 595, 842}, 0, 0},
      {"empty crop", {0, 0, 0, 0}, {0, 0, 595, 842}, 0, 0},
      {"not a number", {0, 0, std::nan(""), 10}, {0, 0, 595, 842}, 0, 10},
  };
  for (const Case& c : cases) {
    // Width and height come out separately: a NaN in the horizontal corners gives width 0 while
    // the height stays 10. Swapped corners are put in order, and a crop beyond the media box
    // leaves 0 rather than a negative size.
    const PdfPageSize size = visible_size(c.crop, c.media);
    EXPECT_DOUBLE_EQ(size.width, c.width) << c.name;
    EXPECT_DOUBLE_EQ(size.height, c.height) << c.name;
  }
}

TEST(PdfPageSize, LongestSideBecomes1800PixelsAtMostFourTimesEnlarged) {
  // The scale is 1800 over the longer side, which counts as at least one point, capped at 4: 14400
  // gives 0.125, while 0.5 gives 1800 and so 4. A page with no real area takes the scale of A4,
  // about 2.138.
  struct Case {
    PdfPageSize size;
    double scale;
  } cases[] = {
      {{595.28, 841.89}, 1800.0 / 841.89},     // A4
      {{841.89, 595.28}, 1800.0 / 841.89},     // A4 lying
      {{100, 100}, 4.0},                       // small pages are capped
      {{0, 0}, 1800.0 / 841.8898},             // empty: A4's scale
      {{500, 1.0 / 8192}, 1800.0 / 841.8898},  // a hair's height counts as empty
      {{0.5, 0.25}, 4.0},                      // under a point: taken as one
      {{14400, 200}, 0.125},                   // the largest page PDF allows
  };
  for (const auto& c : cases)
    EXPECT_NEAR(page_scale(c.size), c.scale, 1e-9) << c.size.width << " × " << c.size.height;
}

struct PdfRendering : ::testing::Test {
  TempDir dir;

  fs::path write_pdf(const std::string& name, const std::string& bytes) {
    write_file(dir / name, bytes);
    return dir / name;
  }
  // A copy of `plain` encrypted with qpdf (AES-256) under the user password given.
  fs::path encrypted(const fs::path& plain, const std::string& user_password) {
    // The password is part of the name, so copies of one PDF under different passwords don't
    // overwrite each other.
    const fs::path out = dir / ("locked-" + user_password + plain.filename().string());
    auto run = run_and_capture(
        {"qpdf", "--encrypt", user_password, "owner", "256", "--", plain.string(), out.string()});
    // A function that returns a value can't use ASSERT, so a failed qpdf run is recorded here and
    // the path is returned all the same.
    EXPECT_TRUE(run.ok() && run->exit_code == 0) << "qpdf (scripts/install-deps installs it)";
    return out;
  }
};

TEST_F(PdfRendering, PagesBecomeJpegsOfTheirScaledSize) {
  PdfPageSpec a4;
  PdfPageSpec square;
  square.media = {0, 0, 100, 100};
  PdfPageSpec cropped;
  cropped.crop = PdfRect{100, 100, 400, 250};  // 300 × 150 inside A4
  PdfPageSpec empty_crop;
  empty_crop.crop = PdfRect{0, 100, 595.28, 100};  // no height: drawn at A4's scale
  auto pages = render_pdf_pages(write_pdf("mixed.pdf", make_pdf({a4, square, cropped, empty_crop})));
  ASSERT_TRUE(pages.ok()) << pages.error().text;
  EXPECT_EQ(pages->page_count, 4u);
  ASSERT_EQ(pages->jpegs.size(), 4u);

  // A4 is 595.28 × 1800 / 841.89 wide, about 1273. The square and the crop hit the cap of 4,
  // giving 400 a side and 300 × 4 by 150 × 4. The page without height still gets one row of
  // pixels.
  struct Expected {
    double width, height;
  } expected[] = {{1272.8, 1800}, {400, 400}, {1200, 600}, {1272.8, 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    auto info = read_picture_info(pages->jpegs[i]);
    ASSERT_TRUE(info.ok()) << i;
    EXPECT_EQ(info->format, PictureFormat::Jpeg);
    EXPECT_NEAR(info->width, expected[i].width, 1.0) << "page " << i + 1;
    EXPECT_NEAR(info->height, expected[i].height, 1.0) << "page " << i + 1;
  }

  // On white, with the page's shape drawn.
  auto picture = decode_picture(pages->jpegs[1]);
  ASSERT_TRUE(picture.ok());
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    return &picture->rgba[(y * picture->width + x) * 4];
  };
  // JPEG is lossy, so white is checked as nearly 255.
  EXPECT_GE(pixel(2, 2)[0], 250);
  EXPECT_GE(pixel(2, 2)[2], 250);
  // PDF measures from the lower left and the picture from the top: row 300 of 400 lies 25 % up, as
  // column 100 lies 25 % across.
  const std::uint8_t* shape =
      pixel(100, 300);  // inside the rectangle, 10–45 % of the page from its lower left
  EXPECT_LT(shape[1], 120);
}

TEST_F(PdfRendering, OnlyTheFirstFortyPagesAreRendered) {
  PdfPageSpec small;  // quick to draw
  small.media = {0, 0, 10, 10};
  auto pages = render_pdf_pages(write_pdf("long.pdf", make_pdf(std::vector<PdfPageSpec>(45, small))));
  ASSERT_TRUE(pages.ok()) << pages.error().text;
  EXPECT_EQ(pages->page_count, 45u);
  EXPECT_EQ(pages->jpegs.size(), 40u);
}

TEST_F(PdfRendering, ReasonsWhyNoPageCanBeShown) {
  const fs::path plain = write_pdf("plain.pdf", make_a4_pdf(1));
  struct Case {
    const char* name;
    fs::path path;
    std::string reason;
  } cases[] = {
      {"missing", dir / "gone.pdf", "No such file or directory"},
      {"a folder", dir.path(), "it couldn't be read"},
      {"damaged", write_pdf("damaged.pdf", "%PDF-1.4\n1 0 obj << /Type /Cat"), "it couldn't be read"},
      {"not a PDF", write_pdf("text.pdf", "just some text"), "it couldn't be read"},
      {"no pages", write_pdf("none.pdf", make_pdf({})), "it has no pages"},
      {"needs a password", encrypted(plain, "secret"), "it's password-protected"},
  };
  for (const Case& c : cases) {
    auto pages = render_pdf_pages(c.path);
    ASSERT_FALSE(pages.ok()) << c.name;
    EXPECT_EQ(pages.error().text, c.reason) << c.name;
  }
}

// An empty user password means that the file opens without asking; the owner password just guards
// the restrictions.
TEST_F(PdfRendering, RestrictionsWithoutAUserPasswordStillOpen) {
  auto pages = render_pdf_pages(encrypted(write_pdf("plain.pdf", make_a4_pdf(2)), ""));
  ASSERT_TRUE(pages.ok()) << pages.error().text;
  EXPECT_EQ(pages->jpegs.size(), 2u);
}

TEST(PdfReader, TheBuiltReaderLoadsOnceAndIsTheSameAfterwards) {
  auto first = load_pdf_module(QUIVERLEN_PDF_MODULE);
  ASSERT_TRUE(first.ok()) << first.error().text;
  EXPECT_EQ((*first)->version, PDF_MODULE_VERSION);
  auto again = load_pdf_module(QUIVERLEN_PDF_MODULE);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *first);
  EXPECT_EQ(fs::path(QUIVERLEN_PDF_MODULE).filename(), PDF_MODULE_FILE);
}

// The message names the file without its folder, and is the same whether the file is missing,
// isn't a library, lacks the entry function or reports another version.
TEST(PdfReader, AReaderThatCannotServeIsRefusedWithTheReasonShown) {
  TempDir dir;
  write_file(dir / "text.so", "not a library");
  struct Case {
    const char* name;
    fs::path file;
    const char* shown;
  } cases[] = {
      {"missing", dir / "quiverlen-pdf.so", "quiverlen-pdf.so"},
      {"not a library", dir / "text.so", "text.so"},
      {"no entry", QUIVERLEN_PDF_READER_WITHOUT_ENTRY, "pdf_reader_without_entry.so"},
      {"another version", QUIVERLEN_STALE_PDF_READER, "pdf_reader_stale_version.so"},
  };
  for (const Case& c : cases) {
    auto reader = load_pdf_module(c.file);
    ASSERT_FALSE(reader.ok()) << c.name;
    EXPECT_EQ(reader.error().text, std::string("the PDF reader ") + c.shown + " can't be loaded") << c.name;
  }
}

}  // namespace
}  // namespace qv
