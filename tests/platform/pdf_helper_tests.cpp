#include "platform/pdf_helper.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "codec/codec.h"
#include "i18n/i18n.h"
#include "pdf/page_files.h"
#include "platform/process.h"
#include "support/pdfs.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::make_a4_pdf;
using testing::make_pdf;
using testing::TempDir;
using testing::write_file;

// One text for a crash and for running out of time alike.
constexpr const char* UNREAD = "the PDF couldn't be read in time";

struct PdfHelperRuns : ::testing::Test {
  TempDir dir;
  // Must stay below dir: members are initialized in the order they are declared, and this path is
  // built from dir.
  fs::path temp = dir / "tmp";

  void SetUp() override { fs::create_directories(temp); }
  // The language is shared by the whole process, so a test that changed it would otherwise pass it
  // on to the next one.
  void TearDown() override { set_language(ENGLISH); }
  // The build's program, as the board window runs itself.
  PdfHelper program() const {
    auto helper = system_pdf_helper();
    EXPECT_TRUE(helper.ok());
    // Points the helper's working folder at the test's own, where anything left behind can be
    // seen.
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
    // Format and size are read from the returned bytes, so an empty or cut-off page fails here.
    EXPECT_EQ(info->format, PictureFormat::Jpeg);
    EXPECT_EQ(info->height, 1800u);
  }
  EXPECT_TRUE(fs::is_empty(temp)) << "the helper's folder was left behind";
}

TEST_F(PdfHelperRuns, TheHelpersReasonsReadInTheBoardWindowsLanguage) {
  write_file(dir / "none.pdf", make_pdf({}));
  // The language is set in this process while the reason arises in the helper, so it has to be
  // passed along. The file gone.pdf is never written: its reason is the system's own error text.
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
  // The file is an ordinary three-page PDF; what goes wrong is decided by the reader given to
  // standin.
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
    // Checked inside the loop, so a leftover folder is tied to the reader that caused it.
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

// A board window that ends during an import (closed, or killed) takes its helper with it, or a
// PDF that never ends would run on with nobody to stop it.
TEST_F(PdfHelperRuns, AHelperEndsWithTheWindowThatStartedIt) {
  write_file(dir / "hostile.pdf", make_a4_pdf(3));
  // The helper is started by hand here, so the test has to make its answer folder itself.
  fs::create_directories(temp / "answer");
  // The quotes keep spaces in a path from splitting it into several arguments; the paths must not
  // contain a single quote.
  const std::string helper = std::string("'") + QUIVERLEN_STANDIN_PDF_HELPER + "' '" +
                             QUIVERLEN_HANGING_PDF_READER + "' --render-pdf '" +
                             (dir / "hostile.pdf").string() + "' '" + (temp / "answer").string() + "' en";
  // The shell stands for the board window: it starts the helper, then is killed.
  auto run = run_and_capture({"/bin/sh", "-c", helper + " > /dev/null & echo $!; sleep 0.5; kill -KILL $$"});
  // The run counts as ok although the shell kills itself. The helper's output goes to /dev/null,
  // which keeps it from holding the captured pipe, so the pid from echo is the only output. The
  // half second lets the helper start before its parent dies.
  ASSERT_TRUE(run.ok()) << run.error().text;
  const pid_t pid = std::stoi(run->output);
  const fs::path proc = "/proc/" + std::to_string(pid);
  const auto running = [&] {
    const std::string stat = testing::read_file(proc / "stat");
    // The program's name stands in parentheses and may contain some itself, so the state letter is
    // looked for after the last one. A zombie counts as ended: it has stopped running and merely
    // waits to be reaped.
    const auto state = stat.rfind(')');
    return state != std::string::npos && state + 2 < stat.size() && stat[state + 2] != 'Z';
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Asked once more after the loop, which may have ended by the deadline. A helper still alive is
  // killed before the check fails, so that it doesn't outlast the test.
  const bool outlived = running();
  if (outlived) ::kill(pid, SIGKILL);
  EXPECT_FALSE(outlived) << "the helper ran on without its window";
}

}  // namespace
}  // namespace qv
