/*
 * Checks the folder through which the PDF helper hands back its result: a pages.json plus numbered
 * page files, or a reason for failure. The writer and the reader are first run against each other,
 * then the reader alone meets folders with damaged answers. The result is nested: the outer layer
 * says whether the folder holds an answer, the inner one whether that answer is pages or a reason.
 */
#include "pdf/page_files.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

TEST(PdfAnswer, PagesAndReasonsComeBackAsWritten) {
  TempDir dir;
  PdfPages written{{}, 45};  // the first forty
  // Each page has its own length and ends in 0xFF bytes, so swapped pages or bytes handled as text
  // would show up.
  for (int i = 1; i <= 40; ++i)
    written.jpegs.push_back("page " + std::to_string(i) + std::string(static_cast<std::size_t>(i), '\xff'));
  ASSERT_TRUE(write_pdf_answer(dir.path(), written).ok());
  auto pages = read_pdf_answer(dir.path());
  ASSERT_TRUE(pages.ok()) << pages.error().text;
  ASSERT_TRUE(pages->ok());
  EXPECT_EQ((*pages)->jpegs, written.jpegs);
  EXPECT_EQ((*pages)->page_count, 45u);

  TempDir other;
  ASSERT_TRUE(write_pdf_answer(other.path(), Error{"no se pudo leer \"x\""}).ok());
  auto reason = read_pdf_answer(other.path());
  ASSERT_TRUE(reason.ok()) << reason.error().text;
  ASSERT_FALSE(reason->ok());
  EXPECT_EQ(reason->error().text, "no se pudo leer \"x\"");
}

// What a helper that crashed part way, or something else, leaves: never an answer.
TEST(PdfAnswer, AFolderWithoutAWholeAnswerHoldsNone) {
  // With the 3 written before it, this makes 41 sizes, matching the 41 three-byte files below, so
  // just the page limit is left to refuse the answer.
  std::string forty_more;
  for (int i = 0; i < 40; ++i)
    forty_more += ", 3";
  struct Case {
    const char* name;
    std::string answer;  // pages.json; absent when empty
    std::vector<std::string> pages;
  } cases[] = {
      {"nothing written", "", {"abc"}},
      {"cut short", R"({"page_count": 1, "page_by)", {"abc"}},
      {"a page file shorter", R"({"page_count": 1, "page_bytes": [4]})", {"abc"}},
      {"a page file longer", R"({"page_count": 1, "page_bytes": [2]})", {"abc"}},
      {"a page file missing", R"({"page_count": 2, "page_bytes": [3, 3]})", {"abc"}},
      {"fewer pages than the count", R"({"page_count": 3, "page_bytes": [3]})", {"abc"}},
      {"more than forty", R"({"page_count": 41, "page_bytes": [3)" + forty_more + "]}",
       std::vector<std::string>(41, "abc")},
      {"no pages", R"({"page_count": 0})", {}},
      {"an empty reason", R"({"reason": ""})", {}},
      {"a page too long", R"({"page_count": 1, "page_bytes": [99999999999]})", {"abc"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (!c.answer.empty()) write_file(dir / PDF_ANSWER_FILE, c.answer);
    for (std::size_t i = 0; i < c.pages.size(); ++i)
      write_file(dir / ("page-" + std::to_string(i + 1) + ".jpg"), c.pages[i]);
    EXPECT_FALSE(read_pdf_answer(dir.path()).ok()) << c.name;
  }
}

TEST(PdfAnswer, APageFileThatIsALinkIsNotRead) {
  TempDir dir;
  write_file(dir / "elsewhere.jpg", "abc");
  // The link's target has exactly the three bytes that pages.json declares, so the refusal can
  // come only from the link.
  fs::create_symlink(dir / "elsewhere.jpg", dir / "page-1.jpg");
  write_file(dir / PDF_ANSWER_FILE, R"({"page_count": 1, "page_bytes": [3]})");
  EXPECT_FALSE(read_pdf_answer(dir.path()).ok());
}

// Its files would land in the current folder.
TEST(PdfAnswer, TheHelperRefusesToRunWithoutAFolder) {
  TempDir dir;
  // An empty folder name and a folder that doesn't exist both end with status 2, and the missing
  // folder isn't created either.
  EXPECT_EQ(run_pdf_renderer((dir / "some.pdf").string(), "", "en"), 2);
  EXPECT_EQ(run_pdf_renderer((dir / "some.pdf").string(), (dir / "missing").string(), "en"), 2);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace qv
