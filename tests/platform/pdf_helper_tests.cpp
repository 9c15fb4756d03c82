#include "platform/pdf_helper.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/codec.h"
#include "i18n/i18n.h"
#include "pdf/page_files.h"
#include "support/pdfs.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::make_a4_pdf;
using testing::make_pdf;
using testing::TempDir;
using testing::write_file;

constexpr const char* UNREAD = "the PDF couldn't be read in time";

struct PdfHelperRuns : ::testing::Test {
  TempDir dir;
  fs::path temp = dir / "tmp";

  void SetUp() override { fs::create_directories(temp); }
  void TearDown() override { set_language(ENGLISH); }
  // The build's program, as the board window runs itself.
  PdfHelper program() const {
    auto helper = system_pdf_helper();
    EXPECT_TRUE(helper.ok());
    helper->temp_root = temp;
    return *helper;
  }
  PdfHelper standin(const char* reader, double seconds) const {
    return PdfHelper{{QUIVERLEN_STANDIN_PDF_HELPER, reader}, seconds, temp};
  }
};

TEST_F(PdfHelperRuns, PagesComeBackFromTheProgramRunAsTheHelper) {
  write_file(dir / "three.pdf", make_a4_pdf(3));
  auto pages = render_pdf_in_helper(dir / "three.pdf", program());
  ASSERT_TRUE(pages.ok()) << pages.error().text;
  EXPECT_EQ(pages->page_count, 3u);
  ASSERT_EQ(pages->jpegs.size(), 3u);
  for (const std::string& jpeg : pages->jpegs) {
    auto info = read_picture_info(jpeg);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->format, PictureFormat::Jpeg);
    EXPECT_EQ(info->height, 1800u);
  }
  EXPECT_TRUE(fs::is_empty(temp)) << "the helper's folder was left behind";
}

TEST_F(PdfHelperRuns, TheHelpersReasonsReadInTheBoardWindowsLanguage) {
  write_file(dir / "none.pdf", make_pdf({}));
  struct Case {
    std::uint8_t language;
    fs::path pdf;
    std::string reason;
  } cases[] = {
      {ENGLISH, dir / "none.pdf", "it has no pages"},
      {SPANISH, dir / "none.pdf", "no tiene páginas"},
      {CATALAN, dir / "none.pdf", "no té pàgines"},
      {ENGLISH, dir / "gone.pdf", "No such file or directory"},
  };
  for (const Case& c : cases) {
    set_language(c.language);
    auto pages = render_pdf_in_helper(c.pdf, program());
    ASSERT_FALSE(pages.ok()) << c.reason;
    EXPECT_EQ(pages.error().text, c.reason);
  }
  EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(PdfHelperRuns, AHelperThatCrashesOrNeverEndsGivesTheReasonInTime) {
  write_file(dir / "hostile.pdf", make_a4_pdf(3));
  struct Case {
    const char* reader;
    std::uint8_t language;
    std::string reason;
  } cases[] = {
      {QUIVERLEN_CRASHING_PDF_READER, ENGLISH, UNREAD},
      {QUIVERLEN_HANGING_PDF_READER, ENGLISH, UNREAD},
      {QUIVERLEN_CRASHING_PDF_READER, SPANISH, "no se pudo leer el PDF a tiempo"},
      {QUIVERLEN_HANGING_PDF_READER, CATALAN, "no s'ha pogut llegir el PDF a temps"},
  };
  for (const Case& c : cases) {
    set_language(c.language);
    auto pages = render_pdf_in_helper(dir / "hostile.pdf", standin(c.reader, 0.5));
    ASSERT_FALSE(pages.ok()) << c.reader;
    EXPECT_EQ(pages.error().text, c.reason) << c.reader;
    EXPECT_TRUE(fs::is_empty(temp)) << "the helper's folder was left behind";
  }
}

TEST_F(PdfHelperRuns, AHelperThatCannotStartSaysSo) {
  write_file(dir / "one.pdf", make_a4_pdf(1));
  auto pages =
      render_pdf_in_helper(dir / "one.pdf", PdfHelper{{(dir / "no-such-program").string()}, 5, temp});
  ASSERT_FALSE(pages.ok());
  EXPECT_NE(pages.error().text.find("couldn't start"), std::string::npos) << pages.error().text;
  EXPECT_TRUE(fs::is_empty(temp));
}

}  // namespace
}  // namespace qv
