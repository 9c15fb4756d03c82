/*
 * Imports PDF documents into an App and checks the pages, captions, hints and fallback cards that
 * end up on its board. An import is counted as running when it starts, its result comes back
 * through a channel, and polling on the test's thread puts it on the board and lowers the count.
 * The tests therefore poll until the count is zero before they look at the items. One last test
 * runs in a process of its own to see that the PDF reader is never mapped into the process that
 * holds the board.
 */
#include "app/sources/pdfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "pdf/pdf_module.h"
#include "platform/pdf_helper.h"
#include "support/fake_desktop.h"
#include "support/pdfs.h"
#include "support/test_app.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::make_a4_pdf;
using testing::make_pdf;
using testing::PdfPageSpec;
using testing::write_file;

// Small pages draw quickly; what is laid out only depends on their shape.
std::string small_pdf(std::size_t pages) {
  PdfPageSpec page;
  page.media = {0, 0, 21, 29.7};
  return make_pdf(std::vector<PdfPageSpec>(pages, page));
}

// Deriving from the test App as well makes its app, dir and host plain members of each test.
struct PdfImports : ::testing::Test, testing::TestApp {
  const Rect canvas{{0, 0}, {1200, 800}};
  std::shared_ptr<testing::FakeDesktop> desktop = std::make_shared<testing::FakeDesktop>();

  void SetUp() override {
    app->check_updates = false;
    app->desktop = desktop;
  }
  // Polls as the frame loop does until every import has arrived.
  void wait_for_imports() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The deadline ends the loop if an import never arrives; the assertion after it then tells a
    // timeout from success.
    while (app->sources.pdfs_running > 0 && std::chrono::steady_clock::now() < deadline) {
      app->poll_results(canvas);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(app->sources.pdfs_running, 0u) << "the imports did not arrive";
  }
  // The pointers lead into the board's own items, so they hold only until items are added or
  // removed.
  std::vector<const Item*> of_kind(bool pictures) const {
    std::vector<const Item*> found;
    for (const Item& item : app->board.items)
      if (item.kind.is<Kind::Image>() == pictures) found.push_back(&item);
    return found;
  }
};

TEST_F(PdfImports, FortyOfFortyFivePagesFormSevenColumnsAndSixRows) {
  write_file(dir / "book.pdf", small_pdf(45));
  // The import is run here on the test's thread and its result sent by hand, so a single poll is
  // enough to take it in.
  app->pdf_tx.send(import_pdf_pages(*desktop, dir / "book.pdf", app->generation, Vec2{300, 200}));
  // Only an import started by the App is counted by itself; this one has to be entered before the
  // poll that takes its result.
  app->sources.pdfs_running = 1;
  app->poll_results(canvas);

  const auto pages = of_kind(true);
  ASSERT_EQ(pages.size(), 40u);
  std::set<float> columns;
  std::set<float> rows;
  for (const Item* page : pages) {
    columns.insert(page->pos.x);
    rows.insert(page->pos.y);
  }
  // Seven columns and six rows give 42 places: five full rows hold 35 pages and the last row the
  // remaining 5.
  EXPECT_EQ(columns.size(), 7u);
  EXPECT_EQ(rows.size(), 6u);
  EXPECT_EQ(pages.front()->caption, "book.pdf · 1");
  EXPECT_EQ(pages.back()->caption, "book.pdf · 40");
  EXPECT_EQ(app->editing.selection.size(), 40u);
  EXPECT_EQ(app->canvas_state.hint->text, "Added the first 40 of 45 pages from book.pdf");
  // Stored as JPEG files under images/.
  EXPECT_TRUE(pages.front()->file.ends_with(".jpg"));
  EXPECT_TRUE(fs::exists(app->store.path / "images" / pages.front()->file));
}

TEST_F(PdfImports, DroppedFilesAreImportedByTheirContentNotTheirName) {
  write_file(dir / "report.txt", small_pdf(3));
  write_file(dir / "scan.pdf", "a scanner's notes, not a PDF");
  // Only report.txt starts an import, because the contents decide. scan.pdf holds plain text and
  // becomes a card without waiting.
  app->route_dropped_files({dir / "report.txt", dir / "scan.pdf"}, canvas, canvas.center());
  EXPECT_EQ(app->sources.pdfs_running, 1u);
  EXPECT_EQ(app->canvas_state.hint->text, "Opening the PDF…");
  ASSERT_EQ(of_kind(false).size(), 1u);  // scan.pdf is a file card at once
  EXPECT_EQ(of_kind(false)[0]->kind.get<Kind::File>()->path, dir / "scan.pdf");

  wait_for_imports();
  const auto pages = of_kind(true);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[2]->caption, "report.txt · 3");
  EXPECT_EQ(app->canvas_state.hint->text, "Added 3 pages from report.txt");
  // The arriving result must ask for a repaint, or an idle window would not show the pages.
  EXPECT_GE(host.repaint->requests.load(), 1);
}

TEST_F(PdfImports, APdfThatCannotBeShownBecomesACardWithTheReason) {
  write_file(dir / "empty.pdf", make_pdf({}));
  // A document without pages still leaves something on the board: a card for the file, with the
  // reason in the hint.
  app->open_pdf(dir / "empty.pdf", canvas, {100, 100});
  wait_for_imports();
  ASSERT_EQ(app->board.items.size(), 1u);
  EXPECT_EQ(app->board.items[0].kind.get<Kind::File>()->path, dir / "empty.pdf");
  EXPECT_EQ(app->canvas_state.hint->text, "Couldn't show the PDF's pages: it has no pages");
}

TEST_F(PdfImports, AResultAfterABoardSwitchAddsNothingAnywhere) {
  write_file(dir / "late.pdf", small_pdf(2));
  const fs::path first = app->store.path;
  app->open_pdf(dir / "late.pdf", canvas, canvas.center());
  // The switch comes before any poll, so the result can only arrive while the other board is open.
  // It must still lower the running count, or the wait below would time out.
  ASSERT_TRUE(app->switch_board(dir / "other"));
  wait_for_imports();
  EXPECT_TRUE(app->board.items.empty());
  // The first board is opened again to show that the late pages weren't saved there either.
  ASSERT_TRUE(app->switch_board(first));
  EXPECT_TRUE(app->board.items.empty());
}

TEST_F(PdfImports, AHelperThatCrashesOrNeverEndsLeavesTheFileCardWithTheReason) {
  write_file(dir / "hostile.pdf", small_pdf(3));
  const fs::path temp = dir / "tmp";
  fs::create_directories(temp);
  const char* readers[] = {QUIVERLEN_CRASHING_PDF_READER, QUIVERLEN_HANGING_PDF_READER};
  for (const char* reader : readers) {
    // The lambda holds the reader and the folder by reference, so each import must have arrived
    // before the loop moves on to the next reader.
    desktop->pdf_pages = [&](const fs::path& pdf) {
      return render_pdf_in_helper(pdf, PdfHelper{{QUIVERLEN_STANDIN_PDF_HELPER, reader}, 1.0, temp});
    };
    app->board.items.clear();
    app->open_pdf(dir / "hostile.pdf", canvas, {100, 100});
    wait_for_imports();
    ASSERT_EQ(app->board.items.size(), 1u) << reader;
    const Kind::File* card = app->board.items[0].kind.get<Kind::File>();
    ASSERT_TRUE(card) << reader;
    EXPECT_EQ(card->path, dir / "hostile.pdf");
    // A crash and a hang are told to the user in the same words.
    EXPECT_EQ(testing::hint_text(*app), "Couldn't show the PDF's pages: the PDF couldn't be read in time")
        << reader;
    EXPECT_TRUE(fs::is_empty(temp)) << "the helper's folder was left behind";
  }
}

bool pdf_reader_mapped() {
  // On Linux this file lists each file mapped into the running process, so a loaded PDF module
  // shows up by its file name.
  const std::string maps = testing::read_file("/proc/self/maps");
  return maps.find(PDF_MODULE_FILE) != std::string::npos;
}

// Imports a PDF into a fresh App: 0 when the pages came and the PDF reader was never mapped
// into this process.
int import_into_a_fresh_app() {
  testing::TestApp t;
  t.app->check_updates = false;
  t.app->desktop = std::make_shared<testing::FakeDesktop>();
  write_file(t.dir / "two.pdf", make_a4_pdf(2));
  const Rect canvas{{0, 0}, {1200, 800}};
  // Looking before the import as well shows that the process started without the reader; otherwise
  // the second look would prove nothing about the import.
  const bool mapped_before = pdf_reader_mapped();
  t.app->open_pdf(t.dir / "two.pdf", canvas, canvas.center());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (t.app->sources.pdfs_running > 0 && std::chrono::steady_clock::now() < deadline) {
    t.app->poll_results(canvas);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const bool pages = t.app->board.items.size() == 2;
  const bool mapped_after = pdf_reader_mapped();
  // The parent process matches this line on stderr, so its wording must stay in step with the
  // expected text in the test below.
  std::fprintf(stderr, "pages %s, reader mapped before %s, after %s\n", pages ? "added" : "missing",
               mapped_before ? "yes" : "no", mapped_after ? "yes" : "no");
  return pages && !mapped_before && !mapped_after ? 0 : 1;
}

// In a process of its own: other tests load the reader into this one.
TEST(PdfImportProcess, ImportedPagesLeaveThePdfReaderOutOfTheBoardWindow) {
  // In this style the child runs the test program afresh instead of going on from a fork, so it
  // doesn't inherit a reader that earlier tests have loaded.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(import_into_a_fresh_app()), ::testing::ExitedWithCode(0),
              "pages added, reader mapped before no, after no");
}

}  // namespace
}  // namespace qv
